"""Makes the runtime part of a portable folder (Windows, portable Linux) from the unpacked
CPython runtime's standard library (its sources, or the zip of bytecode a distribution ships)
and the pinned wheels, into a staging folder that the build's install rules take it from:

    runtime/python3N.zip            the standard library as compiled bytecode
    runtime/Lib/site-packages/      pypdf and pycryptodome, with compiled bytecode
    licenses/                       the licences the packages' wheels carry

Only what the tool loads is shipped: no Tcl/Tk, tkinter, idlelib, test packages, pip,
ensurepip or installers. Run by the build with an interpreter of the runtime's release, whose
bytecode is the runtime's (one magic number for a minor version), and whose version names the
runtime's files.
"""
import argparse
import importlib.util
import os
import shutil
import sys
import time
import zipfile
from importlib._bootstrap_external import _code_to_hash_pyc
from pathlib import Path, PurePosixPath

# The runtime's minor version, as its files spell it: this interpreter's.
VERSION = f"{sys.version_info.major}.{sys.version_info.minor}"
TAG = f"{sys.version_info.major}{sys.version_info.minor}"
STDLIB_ZIP = f"python{TAG}.zip"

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

# One time for every member of the zips, so that the same inputs give the same bytes: the build's
# (SOURCE_DATE_EPOCH, which the build sets from its commit), else 2026-01-01; zip stores none
# before 1980.
ZIP_TIME = time.gmtime(max(int(os.environ.get("SOURCE_DATE_EPOCH", "1767225600")), 315532800))[:6]


def pyc(source, display_name):
    """Bytecode for `source`, checked against nothing (the folder is never edited in place)."""
    code = compile(source, display_name, "exec", dont_inherit=True)
    return bytes(_code_to_hash_pyc(code, importlib.util.source_hash(source), checked=False))


def add(archive, name, data, compress_type=zipfile.ZIP_DEFLATED):
    info = zipfile.ZipInfo(name, ZIP_TIME)
    info.compress_type = compress_type
    info.external_attr = 0o644 << 16
    archive.writestr(info, data)


def shipped(parts):
    """Whether the module at the path `parts` (in the standard library) ships."""
    return not (parts[0] in STDLIB_EXCLUDED or parts[0].startswith(f"config-{VERSION}")
                or TEST_PACKAGES & set(parts[:-1]))


def standard_library(lib, out, stored=frozenset()):
    """python3N.zip: every module of the runtime's lib/ but the excluded, as bytecode only; those
    named in `stored` (paths in the zip) uncompressed, the others compressed."""
    with zipfile.ZipFile(out, "w") as archive:
        for source in sorted(lib.rglob("*.py")):
            relative = source.relative_to(lib)
            if not shipped(relative.parts):
                continue
            name = PurePosixPath(*relative.parts)
            member = str(name.with_suffix(".pyc"))
            add(archive, member, pyc(source.read_bytes(), str(relative)),
                zipfile.ZIP_STORED if member in stored else zipfile.ZIP_DEFLATED)
        missing = stored - set(archive.namelist())
        if missing:
            raise SystemExit(f"not in the standard library: {', '.join(sorted(missing))}")


def standard_library_from_zip(distributed, out):
    """python3N.zip from the zip of bytecode a distribution ships (`distributed`): its modules
    but the excluded, as they are, compressed; like the zip made from sources, no data files."""
    with zipfile.ZipFile(distributed) as source, zipfile.ZipFile(out, "w") as archive:
        for member in sorted(source.infolist(), key=lambda m: m.filename):
            path = PurePosixPath(member.filename)
            if path.suffix == ".pyc" and shipped(path.parts):
                add(archive, member.filename, source.read(member))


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


def licenses(packages, out):
    """The licence texts the packages' wheels carry (their dist-info)."""
    out.mkdir(parents=True)
    for info in sorted(packages.glob("*.dist-info")):
        project = info.name.split("-")[0]
        for text in sorted((info / "licenses").rglob("*")):
            if text.is_file():
                relative = text.relative_to(info / "licenses")
                shutil.copyfile(text, out / "-".join((project, *relative.parts)))


def stage(lib, wheels, out, stored=frozenset(), stdlib_zip=None):
    """Makes the staging folder `out` afresh: the standard library `lib` (or the zip of bytecode
    `stdlib_zip`) as runtime/python3N.zip (the members `stored` names uncompressed), the wheels
    in runtime/Lib/site-packages/, their licences in licenses/. Returns runtime/."""
    if out.exists():
        shutil.rmtree(out)
    runtime = out / "runtime"
    (runtime / "Lib" / "site-packages").mkdir(parents=True)
    if stdlib_zip is None:
        standard_library(lib, runtime / STDLIB_ZIP, stored)
    else:
        standard_library_from_zip(stdlib_zip, runtime / STDLIB_ZIP)
    site_packages(wheels, runtime / "Lib" / "site-packages")
    licenses(runtime / "Lib" / "site-packages", out / "licenses")
    return runtime


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    library = parser.add_mutually_exclusive_group(required=True)
    library.add_argument("--lib", type=Path, help="the runtime's standard library")
    library.add_argument("--stdlib-zip", type=Path, help="the zip of bytecode the distribution ships")
    parser.add_argument("--wheels", type=Path, required=True, help="the pinned wheels")
    parser.add_argument("--out", type=Path, required=True, help="the staging folder to make")
    args = parser.parse_args()
    stage(args.lib, args.wheels, args.out, stdlib_zip=args.stdlib_zip)


if __name__ == "__main__":
    main()
