"""What a build carries, found in the shipped binaries themselves, and the words by which each
component's licence text is known: for the tests that every component has its licence."""

import re
import subprocess

# Bytes that a binary holds when the component is compiled or linked into it.
MARKERS = {
    "CPython": b"Fatal Python error",
    "pybind11": b"pybind11::error_already_set",
    "GCC runtime libraries": b"GCC: (",
    "mingw-w64 runtime": b"Mingw-w64 runtime failure",
    "winpthreads": b"winpthreads",
    "libc++": b"libc++abi",
}

# Shipped libraries (lower-case file names) and what each is or carries; the runtime's own DLL
# (CPython) is named by the Windows test from the build's Python version.
LIBRARIES = {
    "vcruntime140.dll": ["Visual C++ runtime"],
    "libffi-8.dll": ["libffi"],
    "_bz2.pyd": ["CPython", "bzip2"],
    "_lzma.pyd": ["CPython", "xz"],
    "pyexpat.pyd": ["CPython", "expat"],
    "_decimal.pyd": ["CPython", "libmpdec"],
    "_ctypes.pyd": ["CPython"],
    "_uuid.pyd": ["CPython"],
    "unicodedata.pyd": ["CPython"],
}

# Words of each component's licence text (its notice or the licence's own title).
LICENCE_WORDS = {
    "pdf-docinfo": "pdf-docinfo maintainers",
    "CPython": "PYTHON SOFTWARE FOUNDATION LICENSE VERSION 2",
    "pybind11": "Copyright (c) 2016 Wenzel Jakob",
    "GCC runtime libraries": "GCC RUNTIME LIBRARY EXCEPTION",
    "mingw-w64 runtime": "Files: mingw-w64-crt/",
    "winpthreads": "Files: mingw-w64-libraries/winpthreads/",
    "libc++": "LLVM Exceptions to the Apache 2.0 License",
    "Visual C++ runtime": "Microsoft Distributable Code",
    "libffi": "an included copy of the libffi",
    "bzip2": "Upstream-Name: bzip2",
    "xz": "Upstream-Name: XZ Utils",
    "expat": "an included copy of the expat",
    "zlib": "Upstream-Name: zlib",
    "libmpdec": "an included copy of the libmpdec",
    "pypdf": "Mathieu Fenniak",
    "pycryptodome": "The source code in PyCryptodome is partially in the public domain",
}


def carried(data):
    """The components whose markers the binary `data` holds."""
    return {name for name, marker in MARKERS.items() if marker in data}


def pe_imports(path):
    """The DLLs (lower case) that the PE file at `path` imports."""
    dump = subprocess.run(["x86_64-w64-mingw32-objdump", "-p", path], capture_output=True, text=True,
                          check=True).stdout
    return {name.lower() for name in re.findall(r"DLL Name: (\S+)", dump)}


def packages(names):
    """The Python packages of the dist-info folders among the path `names`."""
    return {re.sub(r"-[^-]*\.dist-info$", "", part) for name in names for part in name.split("/")
            if part.endswith(".dist-info")}


def unlicensed(components, licence_text):
    """The components whose licence text is missing from `licence_text`, or not known here."""
    return sorted(c for c in components if c not in LICENCE_WORDS or LICENCE_WORDS[c] not in licence_text)
