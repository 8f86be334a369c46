"""The same pypdf calls as the tool's clearing, the literal way: clone, blank each key, stamp,
write(path)."""
import os
import sys

import pypdf

src = sys.argv[1]
pdf_output = pypdf.PdfWriter(clone_from=src)
for k in pdf_output.metadata.keys():
    pdf_output.add_metadata({k: ""})
pdf_output.add_metadata({"/Author": "e"})
pdf_output.write(os.path.splitext(src)[0] + "_output.pdf")
pdf_output.close()
