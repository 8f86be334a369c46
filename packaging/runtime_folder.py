"""Assembles the portable Windows application folder, and the zip of it, from the cross-built
executable, the official CPython 3.11 runtime for Windows and the pinned wheels:

    pdf-docinfo/
      pdf-docinfo.exe                 the tool
      python311.dll                   the runtime, and the VC runtime it needs
      vcruntime140.dll
      runtime/python311.zip           the standard library as compiled bytecode
      runtime/*.pyd, libffi-8.dll     the extension modules the tool loads
      runtime/Lib/site-packages/      pypdf and pycryptodome, with compiled bytecode
      licenses/                       the licences of everything in the folder

Only what the tool loads is shipped: no Tcl/Tk, tkinter, idlelib, test packages, pip,
ensurepip or installers; no extension module it never imports. Run by tools/build-windows.sh
with Debian's Python 3.11, whose bytecode is the Windows runtime's (one magic number for 3.11).
"""
import argparse
import importlib.util
import shutil
import sys
import zipfile
from importlib._bootstrap_external import _code_to_hash_pyc
from pathlib import Path, PurePosixPath

# The extension modules the tool imports, found by running every case of the Windows suite
# with the whole standard library and recording the modules each run loaded: the crypto
# provider's ctypes (with its libffi), decimal, the XML parser, unicodedata, and the
# compression and uuid modules that shutil, tempfile and pypdf import. hashlib uses the
# runtime's built-in digests without _hashlib, which would need OpenSSL.
EXTENSIONS = ["_bz2.pyd", "_ctypes.pyd", "_decimal.pyd", "_lzma.pyd", "_uuid.pyd", "pyexpat.pyd",
              "unicodedata.pyd", "libffi-8.dll"]

# Parts of the standard library the tool never loads.
STDLIB_EXCLUDED = {
    "__phello__", "_distutils_hack", "asyncio", "concurrent", "curses", "dbm", "distutils",
    "ensurepip", "idlelib", "lib2to3", "msilib", "multiprocessing", "pip", "pkg_resources",
    "pydoc_data", "setuptools", "site-packages", "sqlite3", "test", "tkinter", "turtledemo",
    "unittest", "venv", "wsgiref", "xmlrpc",
    "antigravity.py", "idlelib.py", "pydoc.py", "this.py", "turtle.py",
}

# Test packages inside other packages (ctypes/test, idlelib/idle_test ...).
TEST_PACKAGES = {"test", "tests", "idle_test"}

# Parts of the packages the tool never loads: pycryptodome's self-tests and type stubs.
PACKAGE_EXCLUDED = {"SelfTest", "py.typed"}
PACKAGE_EXCLUDED_SUFFIXES = {".pyi"}

# Fixed times in the zips, so that the same inputs give the same bytes.
ZIP_TIME = (2026, 1, 1, 0, 0, 0)


def pyc(source, display_name):
    """Bytecode for `source`, checked against nothing (the folder is never edited in place)."""
    code = compile(source, display_name, "exec", dont_inherit=True)
    return bytes(_code_to_hash_pyc(code, importlib.util.source_hash(source), checked=False))


def add(archive, name, data):
    info = zipfile.ZipInfo(name, ZIP_TIME)
    info.compress_type = zipfile.ZIP_DEFLATED
    info.external_attr = 0o644 << 16
    archive.writestr(info, data)


def standard_library(lib, out):
    """python311.zip: every module of the runtime's lib/ but the excluded, as bytecode only."""
    with zipfile.ZipFile(out, "w") as archive:
        for source in sorted(lib.rglob("*.py")):
            relative = source.relative_to(lib)
            if relative.parts[0] in STDLIB_EXCLUDED or relative.parts[0].startswith("config-3.11") \
                    or TEST_PACKAGES & set(relative.parts[:-1]):
                continue
            name = PurePosixPath(*relative.parts)
            add(archive, str(name.with_suffix(".pyc")), pyc(source.read_bytes(), str(relative)))


def site_packages(wheels, out):
    """The wheels unpacked as pip would, less what is never loaded, with bytecode beside."""
    for wheel in sorted(wheels.glob("*.whl")):
        with zipfile.ZipFile(wheel) as archive:
            for member in archive.infolist():
                path = PurePosixPath(member.filename)
                if member.is_dir() or PACKAGE_EXCLUDED & set(path.parts) \
                        or path.suffix in PACKAGE_EXCLUDED_SUFFIXES:
                    continue
                target = out.joinpath(*path.parts)
                target.parent.mkdir(parents=True, exist_ok=True)
                target.write_bytes(archive.read(member))
    for source in sorted(out.rglob("*.py")):
        cache = source.parent / "__pycache__" / f"{source.stem}.{sys.implementation.cache_tag}.pyc"
        cache.parent.mkdir(exist_ok=True)
        cache.write_bytes(pyc(source.read_bytes(), str(source.relative_to(out))))


def licenses(sources, packages, out):
    """The given licence texts, and those the packages' wheels carry (their dist-info)."""
    out.mkdir()
    for source in sources:
        shutil.copyfile(source, out / source.name)
    for info in sorted(packages.glob("*.dist-info")):
        project = info.name.split("-")[0]
        for text in sorted((info / "licenses").rglob("*")):
            if text.is_file():
                relative = text.relative_to(info / "licenses")
                shutil.copyfile(text, out / "-".join((project, *relative.parts)))


def pack(folder, out):
    with zipfile.ZipFile(out, "w") as archive:
        for path in sorted(folder.rglob("*")):
            if path.is_file():
                add(archive, str(PurePosixPath(folder.name, *path.relative_to(folder).parts)),
                    path.read_bytes())


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--exe", type=Path, required=True, help="the cross-built pdf-docinfo.exe")
    parser.add_argument("--cpython", type=Path, required=True, help="the unpacked Windows CPython")
    parser.add_argument("--wheels", type=Path, required=True, help="the pinned Windows wheels")
    parser.add_argument("--licenses", type=Path, required=True,
                        help="the folder of licence texts to ship")
    parser.add_argument("--out", type=Path, required=True, help="the folder to make")
    parser.add_argument("--zip", type=Path, required=True, help="the zip to make of it")
    args = parser.parse_args()

    folder = args.out
    if folder.exists():
        shutil.rmtree(folder)
    runtime = folder / "runtime"
    (runtime / "Lib" / "site-packages").mkdir(parents=True)

    shutil.copyfile(args.exe, folder / "pdf-docinfo.exe")
    shutil.copyfile(args.cpython / "python311.dll", folder / "python311.dll")
    # The runtime and its modules import vcruntime140.dll only (not vcruntime140_1.dll).
    shutil.copyfile(args.cpython / "lib" / "vcruntime140.dll", folder / "vcruntime140.dll")
    for name in EXTENSIONS:
        shutil.copyfile(args.cpython / "lib" / name, runtime / name)
    standard_library(args.cpython / "lib", runtime / "python311.zip")
    site_packages(args.wheels, runtime / "Lib" / "site-packages")
    licenses(sorted(p for p in args.licenses.iterdir() if p.is_file()),
             runtime / "Lib" / "site-packages", folder / "licenses")

    args.zip.unlink(missing_ok=True)
    pack(folder, args.zip)
    print(f"{folder}\n{args.zip}")


if __name__ == "__main__":
    main()
