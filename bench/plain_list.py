"""Listing as a plain script: the dictionary read once (or, with --literal, once per entry),
one print per entry."""
import sys

import pypdf

pdf = pypdf.PdfReader(sys.argv[1])
if "--literal" in sys.argv:
    for k in pdf.metadata.keys():
        print(k, ":", pdf.metadata[k])
else:
    info = pdf.metadata
    for k in info.keys():
        print(k, ":", info[k])
