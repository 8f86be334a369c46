"""The same pypdf calls as the tool's clearing, written for speed: the cyclic collector off and
the copy written through one large buffer."""
import gc
import os
import sys

gc.disable()
import pypdf  # noqa: E402

src = sys.argv[1]
pdf_output = pypdf.PdfWriter(clone_from=src)
for k in pdf_output.metadata.keys():
    pdf_output.add_metadata({k: ""})
pdf_output.add_metadata({"/Author": "e"})
with open(os.path.splitext(src)[0] + "_output.pdf", "wb", buffering=1 << 20) as out:
    pdf_output.write(out)
pdf_output.close()
