"""Assembles the portable Linux folder from the executable built with
zig, CPython 3.11 built for Linux and the pinned wheels; the layout is the Windows folder's:

    pdf-docinfo/
      pdf-docinfo                     the tool (finds runtime/ beside itself)
      runtime/libpython3.11.so.1.0    the runtime, and libffi.so.6 for its ctypes
      runtime/python311.zip           the standard library as compiled bytecode
      runtime/*.so                    the extension modules the tool loads
      runtime/Lib/site-packages/      pypdf and pycryptodome, with compiled bytecode
      pdf-docinfo.1, pdf-docinfo.ja.1, pdf-docinfo.desktop, install.sh
      licenses/                       the licences of everything in the folder

Only what the tool loads is shipped: no tkinter, idlelib, test packages, pip, ensurepip, no
_ssl or _hashlib (hashlib uses the runtime's own digests), no extension module it never imports.
Run by tools/build-portable.sh with the runtime's own interpreter, so the bytecode is its own.
"""
import argparse
import shutil
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
# Run isolated (-I) by the runtime's interpreter: the steps it shares with the Windows build come
# from packaging/.
sys.path.insert(0, str(ROOT / "packaging"))
from runtime_folder import licenses, site_packages, standard_library  # noqa: E402

# The extension modules the tool imports, found by running the tool's operations (listing,
# clearing plain and encrypted documents, JPEG images) with every module of the runtime and
# recording the modules loaded: hashlib's own digests (without OpenSSL's _hashlib), ctypes for
# the crypto provider, decimal, the XML parser, unicodedata, and what shutil, secrets, uuid and
# subprocess import.
EXTENSIONS = ["_bisect", "_blake2", "_bz2", "_contextvars", "_ctypes", "_datetime", "_decimal", "_md5",
              "_opcode", "_posixsubprocess", "_random", "_sha1", "_sha256", "_sha3", "_sha512", "_struct",
              "_typing", "_uuid", "binascii", "fcntl", "math", "pyexpat", "select", "unicodedata", "zlib"]
# Those a runtime may lack, whose importers do without: the arm64 runtime was built without
# libuuid, and uuid then makes its identifiers itself.
OPTIONAL = {"_uuid"}

def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--exe", type=Path, required=True, help="the executable built with zig")
    parser.add_argument("--cpython", type=Path, required=True, help="the unpacked Linux CPython")
    parser.add_argument("--wheels", type=Path, required=True, help="the pinned wheels")
    parser.add_argument("--licenses", type=Path, required=True, help="the folder of licence texts")
    parser.add_argument("--out", type=Path, required=True, help="the folder to make")
    args = parser.parse_args()

    folder = args.out
    if folder.exists():
        shutil.rmtree(folder)
    runtime = folder / "runtime"
    (runtime / "Lib" / "site-packages").mkdir(parents=True)

    shutil.copy2(args.exe, folder / "pdf-docinfo")
    for library in ("libpython3.11.so.1.0", "libffi.so.6"):
        shutil.copy2(args.cpython / library, runtime / library)
    lib = args.cpython / "lib" / "python3.11"
    for name in EXTENSIONS:
        found = list((lib / "lib-dynload").glob(f"{name}.cpython-311-*.so"))
        if not found and name in OPTIONAL:
            continue
        (module,) = found
        shutil.copy2(module, runtime / module.name)
    standard_library(lib, runtime / "python311.zip")
    site_packages(args.wheels, runtime / "Lib" / "site-packages")
    for name in ("pdf-docinfo.1", "pdf-docinfo.ja.1", "pdf-docinfo.desktop"):
        shutil.copyfile(ROOT / "packaging" / name, folder / name)
    shutil.copy2(ROOT / "packaging" / "portable" / "install.sh", folder / "install.sh")
    licenses(runtime / "Lib" / "site-packages", folder / "licenses")
    for text in sorted(p for p in args.licenses.iterdir() if p.is_file()):
        shutil.copyfile(text, folder / "licenses" / text.name)
    print(folder)


if __name__ == "__main__":
    sys.exit(main())
