"""The same pypdf calls as the tool's clearing, the literal way: clone, blank each key, stamp,
write(path). With --maximum-declared-stream-length N, pypdf reads streams up to N bytes long,
as the tool does up to the file's size."""
import os
import sys

import pypdf

src = sys.argv[1]
if sys.argv[2:3] == ["--maximum-declared-stream-length"]:
    pypdf.overwrite_configuration(maximum_declared_stream_length=int(sys.argv[3]))
pdf_output = pypdf.PdfWriter(clone_from=src)
for k in pdf_output.metadata.keys():
    pdf_output.add_metadata({k: ""})
pdf_output.add_metadata({"/Author": "e"})
pdf_output.write(os.path.splitext(src)[0] + "_output.pdf")
pdf_output.close()
