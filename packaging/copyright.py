"""The Debian packages' machine-readable copyright files (DEP-5), one format for both, from the
licence texts that the components carry themselves. Nothing is retyped: every text is copied,
and the copyright holders are read from the texts and the packages' metadata.

Run as a program, it writes the development package's: the project's LICENSE, the dist-info of
each package in the runtime environment, CPython's LICENSE.txt as Debian installs it, the
LICENSE of the pybind11 whose headers the build compiles in, and GCC's runtime library exception
from GCC's copyright file (its startup files and libgcc are linked into every executable). The
portable package's comes from `portable()`, over the licence texts its folder ships."""
import argparse
import email.parser
import re
import sys
from pathlib import Path

# Run by the Python the tool embeds: the interpreter the texts name is this one.
PYTHON = f"{sys.version_info.major}.{sys.version_info.minor}"
PACKAGES = ("pypdf", "pycryptodome")
# The libraries the portable runtime builds in from Debian's sources (cmake/cpython/build.sh).
DEBIAN_LIBRARIES = ("expat", "zlib", "libffi")
# GCC's startup files and libgcc, linked into every executable, are under this licence.
GCC_LICENCE = "GPL-3+ with GCC-exception-3.1 exception"


def format_header(name):
    """The header paragraph's fields for the product `name`."""
    return ("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
            f"Upstream-Name: {name}\n")


def field(text):
    """A text as a DEP-5 continuation: one space in front of each line, "." for empty ones."""
    return "\n".join(" " + line if line.strip() else " ." for line in text.rstrip().splitlines())


def holders(text):
    """The holders that "Copyright (c) ..." lines of `text` name, in order, once each."""
    found = re.findall(r"^\s*(?:Some contributions )?copyright\s+(?:\(c\)\s*)?(.*\S)\s*$",
                       text, re.I | re.M)
    # Notices, not the templates of licences that show how to write one ("[yyyy] [name]").
    notices = (h for h in found if re.match(r"(\d{4}|The \S+ project authors)", h))
    return list(dict.fromkeys(notices))


def psf_holder(text):
    """The PSF's notice in CPython's licence, its years joined onto one line."""
    years = re.search(r"Copyright \(c\) ((?:\d{4},\s*)*\d{4})\s+Python Software Foundation", text)
    return " ".join(years.group(1).split()) + " Python Software Foundation"


def gcc_exception(text):
    """The GCC Runtime Library Exception as GCC's copyright file quotes it."""
    start = text.index("GCC RUNTIME LIBRARY EXCEPTION")
    end = text.index("requirements of the license of GCC.", start) + len("requirements of the license of GCC.")
    return text[start:end]


def pybind11_holder(text):
    return holders(text)[0].removesuffix(", All rights reserved.")


def shared_paragraphs(ours, gcc):
    """What both packages' files say alike: everything is the project's unless a paragraph says
    otherwise, and the texts of the project's licence and of GCC's runtime library exception."""
    return (f"Files: *\nCopyright: {holders(ours)[0]}\nLicense: BSD-3-Clause",
            f"License: BSD-3-Clause\n{field(ours)}",
            f"License: {GCC_LICENCE}\n"
            + field("On Debian systems, the full text of the GNU General Public License version 3 is in\n"
                    "/usr/share/common-licenses/GPL-3.\n\n" + gcc))


def package(site_packages, installed, project):
    """A Files paragraph for the installed package `project`, with its own licence texts."""
    (info,) = site_packages.glob(f"{project}-*.dist-info")
    metadata = email.parser.Parser().parsestr((info / "METADATA").read_text())
    texts = [(info / "licenses" / name).read_text() for name in metadata.get_all("License-File", [])]
    text = "\n\n".join(texts)
    top_level = info / "top_level.txt"
    modules = top_level.read_text().split() if top_level.exists() else [project]
    # Its author, when the texts name nobody by that name (each piece of pycryptodome belongs to
    # its author, its licence says), then whoever the texts name.
    author = metadata.get("Author") or metadata.get("Author-email")
    names = holders(text)
    if not any(author.split("<")[0].strip() in name for name in names):
        names.insert(0, author)
    licence = (metadata.get("License-Expression") or metadata["License"]).replace(" AND ", " and ")
    files = [f"{installed}/{m}/*" for m in modules] + [f"{installed}/{info.name}/*"]
    return ("Files: " + "\n ".join(files) + "\n"
            "Copyright: " + "\n ".join(names) + "\n"
            f"License: {licence}\n{field(text)}")


def portable(texts, site_packages, name, lib):
    """The portable package's copyright file for the product `name`, from the licence texts its
    folder ships (`texts`, named as the build gathers them) and the packages in `site_packages`,
    which it installs with the tool and its runtime in `lib` (relative to the root)."""
    installed = f"{lib}/runtime/Lib/site-packages"
    def read(name):
        return (texts / name).read_text(encoding="utf-8")

    ours, cpython, bundled = read(f"{name}.txt"), read("CPython.txt"), read("CPython-bundled-libraries.rst")
    pybind11, zig = read("pybind11.txt"), read("zig-runtime.txt")
    llvm = {name: read(f"llvm-{name}.txt") for name in ("libcxx", "libcxxabi", "libunwind")}
    gcc = gcc_exception(read("GCC-runtime-libraries.txt"))
    llvm_names = {name: f"Apache-2.0-with-LLVM-exception-{name}" for name in llvm}
    # The libraries built into the runtime from Debian's sources, under their Debian copyright files.
    debian = {name: read(f"{name}-copyright.txt") for name in DEBIAN_LIBRARIES}
    debian_names = {name: f"Debian-copyright-{name}" for name in debian}
    everything, ours_text, gcc_text = shared_paragraphs(ours, gcc)
    paragraphs = [
        format_header(name)
        + "Comment: The tool, with the Python runtime and the libraries it carries under\n"
        f" /{lib}: its executable compiles in pybind11's headers and links LLVM's\n"
        " libc++, libc++abi and libunwind, zig's runtime and GCC's startup files and libgcc\n"
        " helpers; the runtime is CPython with the libraries built into it, and the\n"
        " packages pypdf and pycryptodome. Every licence text below is the component's own.",
        everything,
        f"Files: {lib}/{name}\n"
        f"Copyright: {holders(ours)[0]}\n"
        f" {pybind11_holder(pybind11)}\n"
        f" {holders(llvm['libcxx'])[0]}\n"
        f" {(holders(zig) or ['Zig contributors'])[0]}\n"
        f" {holders(gcc)[0]}\n"
        "License: BSD-3-Clause and BSD-3-Clause-pybind11 and " + " and ".join(llvm_names.values())
        + f" and Expat and {GCC_LICENCE}\n"
        "Comment: The tool's own code, with pybind11 (a header-only library, compiled in), LLVM's\n"
        " C++ runtime libraries and zig's runtime, which zig links in, and GCC's runtime library\n"
        " files, which the GCC Runtime Library Exception lets any program carry.",
        f"Files: {lib}/runtime/*\n"
        f"Copyright: {psf_holder(cpython)}\n"
        + "".join(f" {h}\n" for h in holders(bundled))
        + f" {(holders(zig) or ['Zig contributors'])[0]}\n"
        f" {holders(gcc)[0]}\n"
        "License: PSF-2.0 and CPython-bundled-libraries and " + " and ".join(debian_names.values())
        + f" and Expat and {GCC_LICENCE}\n"
        "Comment: CPython's interpreter, standard library and extension modules, built from the\n"
        " source of Debian's python3.11 package, with the libraries built into them: those\n"
        " CPython's documentation lists with their licences (CPython-bundled-libraries), expat,\n"
        " zlib and libffi from Debian's sources (each under its Debian copyright file); compiled\n"
        " and linked by zig, with its runtime and GCC's runtime library files.",
        *(package(site_packages, installed, p) for p in PACKAGES),
        ours_text,
        f"License: BSD-3-Clause-pybind11\n{field(pybind11)}",
        *(f"License: {llvm_names[name]}\n{field(text)}" for name, text in llvm.items()),
        f"License: Expat\n{field(zig)}",
        gcc_text,
        f"License: PSF-2.0\n{field(cpython)}",
        f"License: CPython-bundled-libraries\n{field(bundled)}",
        *(f"License: {debian_names[name]}\n{field(text)}" for name, text in debian.items()),
    ]
    return "\n\n".join(paragraphs) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--name", required=True, help="the product's name")
    parser.add_argument("--project", type=Path, required=True, help="the project's LICENSE")
    parser.add_argument("--cpython", type=Path, required=True, help="CPython's LICENSE.txt")
    parser.add_argument("--site-packages", type=Path, required=True)
    parser.add_argument("--installed-site-packages", required=True,
                        help="where the package installs them, relative to the root")
    parser.add_argument("--installed-lib", required=True,
                        help="the folder of the private environment, relative to the root")
    parser.add_argument("--pybind11", type=Path, required=True, help="pybind11's LICENSE")
    parser.add_argument("--gcc", type=Path, required=True, help="GCC's Debian copyright file")
    parser.add_argument("--out", type=Path, required=True)
    args = parser.parse_args()

    ours = args.project.read_text()
    cpython = args.cpython.read_text()
    pybind11 = args.pybind11.read_text()
    gcc = gcc_exception(args.gcc.read_text())
    everything, ours_text, gcc_text = shared_paragraphs(ours, gcc)
    paragraphs = [
        format_header(args.name)
        + f"Comment: The executable links the CPython {PYTHON} interpreter (Debian's static\n"
        f" libpython{PYTHON}), compiles in pybind11's headers, and carries GCC's startup files and\n"
        f" libgcc helpers; the private environment under /{args.installed_lib} carries the\n"
        " packages pypdf and pycryptodome. Every licence text below is the component's own.",
        everything,
        f"Files: usr/bin/{args.name}\n"
        f"Copyright: {holders(ours)[0]}\n"
        f" {psf_holder(cpython)}\n"
        f" {pybind11_holder(pybind11)}\n"
        f" {holders(gcc)[0]}\n"
        f"License: BSD-3-Clause and PSF-2.0 and BSD-3-Clause-pybind11 and {GCC_LICENCE}\n"
        f"Comment: The tool's own code, linked with the CPython {PYTHON} interpreter, pybind11 (a\n"
        " header-only library, compiled in) and GCC's runtime library files, which the GCC\n"
        " Runtime Library Exception lets any program carry.",
        *(package(args.site_packages, args.installed_site_packages, p) for p in PACKAGES),
        ours_text,
        f"License: PSF-2.0\n{field(cpython)}",
        f"License: BSD-3-Clause-pybind11\n{field(pybind11)}",
        gcc_text,
    ]
    args.out.parent.mkdir(parents=True, exist_ok=True)
    args.out.write_text("\n\n".join(paragraphs) + "\n")


if __name__ == "__main__":
    main()
