"""What the tool's work imports: the modules its own code imports as it starts, then listing
(with the XMP read) and clearing each document given, with what the portable runtime has (no
OpenSSL: hashlib's own digests). Run isolated by an interpreter of the runtime's release, with
the tool's packages in SITE_PACKAGES; prints the modules of the standard library it loaded, one a
line: "extension NAME" for the built-in and extension modules, "library PATH" for the others
(their bytecode's path in the standard library's zip).

    python -I tool_imports.py SITE_PACKAGES DOCUMENTS
"""
import importlib
import io
import sys
from pathlib import Path

import site  # noqa: E402,F401 - the tool imports it first

# Nothing of the machine's: the standard library and the tool's packages only.
stdlib = Path(importlib.__file__).parent.parent
sys.modules["_hashlib"] = None
sys.path[:] = [sys.argv[1], *(p for p in sys.path if p and Path(p).is_relative_to(stdlib))]

# The modules the tool's own code imports (app/, pdfbridge/).
for name in ("os", "io", "gc", "_signal", "zlib", "secrets", "shutil", "stat", "pypdf",
             "pypdf._encryption", "pypdf.errors", "pypdf.generic", "pypdf.xmp"):
    importlib.import_module(name)
import pypdf  # noqa: E402

for document in sorted(Path(sys.argv[2]).glob("*.pdf")):
    reader = pypdf.PdfReader(document)
    if reader.is_encrypted:
        reader.decrypt("")
    dict(reader.metadata or {})
    if reader.xmp_metadata is not None:
        reader.xmp_metadata.dc_creator
    writer = pypdf.PdfWriter(clone_from=reader)
    writer.add_metadata({"/Author": "e"})
    writer.write(io.BytesIO())

for name, module in sorted(sys.modules.items()):
    if name in ("sitecustomize", "usercustomize"):
        continue  # the machine's own, which site imports where there is one
    path = Path(getattr(module, "__file__", None) or "/")
    if name in sys.builtin_module_names or path.parent == stdlib / "lib-dynload":
        print("extension", name)
    elif path.suffix == ".py" and path.is_relative_to(stdlib) and not {"site-packages", "dist-packages"} & set(path.parts):
        print("library", path.relative_to(stdlib).with_suffix(".pyc").as_posix())
