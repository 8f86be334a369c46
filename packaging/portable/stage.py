"""Stages the portable Linux folder's runtime and licences, from CPython built for Linux,
the pinned wheels and the licence texts the build gathered, for the build's install rules:

    runtime/libpython3.N.so.1.0     the runtime, and libffi.so.6 for its ctypes
    runtime/python3N.zip            the standard library as compiled bytecode
    runtime/*.so                    the extension modules the tool loads
    runtime/Lib/site-packages/      pypdf and pycryptodome, with compiled bytecode
    licenses/                       the licences of everything in the folder
    copyright                       the Debian package's copyright file (DEP-5), made of those
                                    texts (packaging/copyright.py)

Only what the tool loads is shipped: no tkinter, idlelib, test packages, pip, ensurepip, no
_ssl or _hashlib (hashlib uses the runtime's own digests), no extension module it never imports.
Run by the build with the x86-64 runtime's own interpreter, so the bytecode is the runtime's
(one CPython release makes the same bytecode on every architecture).
"""
import argparse
import shutil
import sys
from pathlib import Path

# Run isolated (-I) by the runtime's interpreter: the steps it shares with the Windows build come
# from packaging/.
sys.path.insert(0, str(Path(__file__).resolve().parent.parent))
from copyright import portable as copyright_file  # noqa: E402
from runtime_folder import TAG, VERSION, stage  # noqa: E402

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
    parser.add_argument("--cpython", type=Path, required=True, help="the unpacked Linux CPython")
    parser.add_argument("--wheels", type=Path, required=True, help="the pinned wheels")
    parser.add_argument("--licenses", type=Path, required=True, help="the folder of licence texts")
    parser.add_argument("--out", type=Path, required=True, help="the staging folder to make")
    args = parser.parse_args()

    lib = args.cpython / "lib" / f"python{VERSION}"
    runtime = stage(lib, args.wheels, args.out)
    for library in (f"libpython{VERSION}.so.1.0", "libffi.so.6"):
        shutil.copy2(args.cpython / library, runtime / library)
    for name in EXTENSIONS:
        found = list((lib / "lib-dynload").glob(f"{name}.cpython-{TAG}-*.so"))
        if not found and name in OPTIONAL:
            continue
        (module,) = found
        shutil.copy2(module, runtime / module.name)
    for text in sorted(p for p in args.licenses.iterdir() if p.is_file()):
        shutil.copyfile(text, args.out / "licenses" / text.name)
    site_packages = runtime / "Lib" / "site-packages"
    (args.out / "copyright").write_text(
        copyright_file(args.out / "licenses", site_packages, "usr/lib/pdf-docinfo/runtime/Lib/site-packages"),
        encoding="utf-8")


if __name__ == "__main__":
    sys.exit(main())
