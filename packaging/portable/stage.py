"""Stages the portable Linux folder's runtime and licences, from CPython built for Linux,
the pinned wheels and the licence texts the build gathered, for the build's install rules:

    runtime/libpython3.N.so.1.0     the runtime, with the extension modules the tool loads built in
    runtime/python3N.zip            the standard library as compiled bytecode
    runtime/Lib/site-packages/      pypdf and pycryptodome, with compiled bytecode
    licenses/                       the licences of everything in the folder
    copyright                       the Debian package's copyright file (DEP-5), made of those
                                    texts (packaging/copyright.py)

Only what the tool loads is shipped: no tkinter, idlelib, test packages, pip, ensurepip; the
runtime was built without the extension modules the tool never imports (cmake/cpython/). The
standard library's modules the tool's work imports are stored uncompressed in the zip
(stored-modules.txt).
Run by the build with Debian's interpreter of the source the runtime is built from, so the
bytecode is the runtime's (one CPython release makes the same bytecode on every architecture).
"""
import argparse
import shutil
import sys
from pathlib import Path

# Run isolated (-I) by the runtime's interpreter: the steps it shares with the Windows build come
# from packaging/.
sys.path.insert(0, str(Path(__file__).resolve().parent.parent))
from copyright import portable as copyright_file  # noqa: E402
from runtime_folder import VERSION, stage  # noqa: E402


def stored_modules():
    """The standard library's modules the zip stores uncompressed (stored-modules.txt)."""
    lines = Path(__file__).with_name("stored-modules.txt").read_text(encoding="utf-8").splitlines()
    return frozenset(line for line in lines if line and not line.startswith("#"))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cpython", type=Path, required=True, help="the Linux CPython built for the folder")
    parser.add_argument("--wheels", type=Path, required=True, help="the pinned wheels")
    parser.add_argument("--licenses", type=Path, required=True, help="the folder of licence texts")
    parser.add_argument("--out", type=Path, required=True, help="the staging folder to make")
    parser.add_argument("--name", required=True, help="the product's name")
    parser.add_argument("--installed-lib", required=True,
                        help="where the packages install the tool and its runtime, relative to the root")
    args = parser.parse_args()

    lib = args.cpython / "lib" / f"python{VERSION}"
    runtime = stage(lib, args.wheels, args.out, stored_modules())
    shutil.copy2(args.cpython / f"libpython{VERSION}.so.1.0", runtime / f"libpython{VERSION}.so.1.0")
    for text in sorted(p for p in args.licenses.iterdir() if p.is_file()):
        shutil.copyfile(text, args.out / "licenses" / text.name)
    site_packages = runtime / "Lib" / "site-packages"
    (args.out / "copyright").write_text(
        copyright_file(args.out / "licenses", site_packages, args.name, args.installed_lib),
        encoding="utf-8")


if __name__ == "__main__":
    sys.exit(main())
