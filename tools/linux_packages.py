"""Makes the Linux packages of the portable folder: a .deb (with dpkg-deb) and an .rpm (with
rpmbuild) for one architecture, that install

    /usr/lib/pdf-docinfo/                 the folder: the tool and its runtime
    /usr/bin/pdf-docinfo                  a link to the tool
    /usr/share/applications/              the desktop entry
    /usr/share/man/man1/pdf-docinfo.1.gz  the manual page
    /usr/share/man/ja/man1/pdf-docinfo.1.gz  the manual page in Japanese
    /usr/share/doc/pdf-docinfo/           the licences (.deb: copyright; .rpm: licenses/) and the
                                          changelog

and depend on nothing but glibc and the three libraries every distribution has (libz, libbz2
and, on x86-64, libuuid): the runtime is the folder's own. Run by tools/build-portable.sh:

    python3 tools/linux_packages.py --folder build-portable/x86_64/dist/pdf-docinfo \\
        --arch x86_64 --version 0.1.0 --out build-portable
"""
import argparse
import gzip
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
PACKAGING = ROOT / "packaging"
RELEASE = "1"
MAINTAINER = "pdf-docinfo maintainers <maintainers@pdf-docinfo.invalid>"
SUMMARY = "show or clear the document information of a PDF file"
DESCRIPTION = """A console tool that lists the document information of a PDF file
(/Author, /Title, /Producer ...) or writes a copy beside it with every entry
emptied and /Author set to e. It carries its own Python 3.11 runtime and its
own pinned pypdf, and uses nothing of the system's Python."""
# The licences of what the package holds, as SPDX names them: the tool; CPython; pypdf;
# pycryptodome with the sources it bundles; pybind11; LLVM's libc++, libc++abi and libunwind
# and zig's runtime; GCC's runtime library files; libffi.
LICENSE = ("BSD-3-Clause AND PSF-2.0 AND BSD-2-Clause AND Unlicense AND (Apache-2.0 OR ISC OR MIT)"
           " AND Apache-2.0 WITH LLVM-exception AND MIT AND GPL-3.0-or-later WITH GCC-exception-3.1")
# Per architecture: Debian's and RPM's names of it, and the libraries the folder's binaries
# load besides the C library's own, as Debian's packages name them.
ARCHITECTURES = {
    "x86_64": ("amd64", "x86_64", "2.17", ["libbz2-1.0", "libuuid1", "zlib1g"]),
    "aarch64": ("arm64", "aarch64", "2.27", ["libbz2-1.0", "zlib1g"]),
}
# GNU strip for each architecture (Debian's binutils and binutils-aarch64-linux-gnu).
STRIP = {"x86_64": "x86_64-linux-gnu-strip", "aarch64": "aarch64-linux-gnu-strip"}
# What the folder holds for installing it by hand, which the package installs in its own
# places or not at all.
NOT_IN_LIB = ("install.sh", "pdf-docinfo.1", "pdf-docinfo.ja.1", "pdf-docinfo.desktop", "licenses")
# Fixed times, so that the same folder gives the same package.
EPOCH = 1767225600


def gzipped(source, target):
    with open(source, "rb") as f, open(target, "wb") as out:
        with gzip.GzipFile(filename="", mode="wb", compresslevel=9, fileobj=out, mtime=0) as z:
            z.write(f.read())


def copyright_text(licenses):
    """Debian's copyright file: every licence text of the folder as its component ships it, but
    the GPL's, which every Debian system has in /usr/share/common-licenses."""
    parts = ["pdf-docinfo, with the runtime and libraries it carries under /usr/lib/pdf-docinfo.\n"
             "pdf-docinfo itself: BSD-3-Clause (pdf-docinfo.txt below). What it carries comes under\n"
             "the licences that follow, each as the component ships it. The GNU General Public\n"
             "License version 3, which GCC's runtime library exception refers to, is in\n"
             "/usr/share/common-licenses/GPL-3.\n"]
    for text in sorted(licenses.iterdir()):
        if text.name == "GPL-3.txt":
            continue
        parts.append(f"\n==> {text.name} <==\n\n" + text.read_text(encoding="utf-8", errors="replace"))
    return "".join(parts)


def stage(folder, arch, root, licenses_into):
    """Lays the package's files out under `root`; the licence texts go to `licenses_into`
    ("copyright" for Debian's file, "licenses" for the texts themselves)."""
    lib = root / "usr/lib/pdf-docinfo"
    shutil.copytree(folder, lib, symlinks=True, ignore=lambda d, names: NOT_IN_LIB if Path(d) == folder else [])
    # pycryptodome's modules come with their symbols and debugging data, which packages leave out.
    modules = sorted(str(p) for p in (lib / "runtime/Lib/site-packages").rglob("*.so"))
    subprocess.run([STRIP[arch], "--strip-unneeded", "--remove-section=.comment", "--remove-section=.note",
                    *modules], check=True)
    (root / "usr/bin").mkdir(parents=True)
    os.symlink("../lib/pdf-docinfo/pdf-docinfo", root / "usr/bin/pdf-docinfo")
    (root / "usr/share/applications").mkdir(parents=True)
    shutil.copyfile(PACKAGING / "pdf-docinfo.desktop", root / "usr/share/applications/pdf-docinfo.desktop")
    for source, section in (("pdf-docinfo.1", "man/man1"), ("pdf-docinfo.ja.1", "man/ja/man1")):
        (root / "usr/share" / section).mkdir(parents=True)
        gzipped(PACKAGING / source, root / "usr/share" / section / "pdf-docinfo.1.gz")
    doc = root / "usr/share/doc/pdf-docinfo"
    doc.mkdir(parents=True)
    if licenses_into == "copyright":
        (doc / "copyright").write_text(copyright_text(folder / "licenses"), encoding="utf-8")
        gzipped(PACKAGING / "changelog", doc / "changelog.Debian.gz")
        overrides = root / "usr/share/lintian/overrides"
        overrides.mkdir(parents=True)
        shutil.copyfile(PACKAGING / "linux" / "lintian-overrides", overrides / "pdf-docinfo")
    else:
        shutil.copytree(folder / "licenses", root / "usr/share/licenses/pdf-docinfo")
        gzipped(PACKAGING / "changelog", doc / "changelog.gz")
    # Modes as packages want them, whatever the build's umask: programs 0755, everything else
    # (shared objects too) 0644, directories 0755.
    for path in [root, *root.rglob("*")]:
        if path.is_symlink():
            continue
        if path.is_dir():
            path.chmod(0o755)
        else:
            program = path.stat().st_mode & 0o111 and ".so" not in path.name
            path.chmod(0o755 if program else 0o644)
        os.utime(path, (EPOCH, EPOCH), follow_symlinks=False)


def deb(folder, arch, version, out):
    debian_arch, _, glibc, libraries = ARCHITECTURES[arch]
    with tempfile.TemporaryDirectory() as work:
        root = Path(work) / "root"
        stage(folder, arch, root, "copyright")
        control = root / "DEBIAN"
        control.mkdir()
        sums = []
        size = 0
        for path in sorted(p for p in root.rglob("*") if p.is_file() and not p.is_symlink()):
            if control in path.parents:
                continue
            sums.append(f"{hashlib.md5(path.read_bytes()).hexdigest()}  {path.relative_to(root)}\n")
            size += (path.stat().st_size + 1023) // 1024
        (control / "md5sums").write_text("".join(sums))
        description = "\n".join(" " + line for line in DESCRIPTION.splitlines())
        (control / "control").write_text(
            f"Package: pdf-docinfo\n"
            f"Version: {version}-{RELEASE}\n"
            f"Architecture: {debian_arch}\n"
            f"Maintainer: {MAINTAINER}\n"
            f"Installed-Size: {size}\n"
            f"Depends: libc6 (>= {glibc}), {', '.join(libraries)}\n"
            f"Section: utils\n"
            f"Priority: optional\n"
            f"Description: {SUMMARY}\n{description}\n")
        for path in control.iterdir():
            path.chmod(0o644)
        target = out / f"pdf-docinfo_{version}-{RELEASE}_{debian_arch}.deb"
        subprocess.run(["dpkg-deb", "--root-owner-group", "-Zxz", "--build", root, target], check=True,
                       stdout=subprocess.DEVNULL, env=dict(os.environ, SOURCE_DATE_EPOCH=str(EPOCH)))
        return target


def rpm(folder, arch, version, out):
    _, rpm_arch, _, _ = ARCHITECTURES[arch]
    with tempfile.TemporaryDirectory() as work:
        work = Path(work)
        staged = work / "staged"
        stage(folder, arch, staged, "licenses")
        # rpmbuild's build recipe: the package's fields, the staged files and their list.
        recipe = work / "pdf-docinfo.rpmbuild"
        recipe.write_text(f"""\
Name: pdf-docinfo
Version: {version}
Release: {RELEASE}
Summary: {SUMMARY}
License: {LICENSE}
Group: Applications/Publishing
Packager: {MAINTAINER}
URL: https://pdf-docinfo.invalid/
# The runtime is the package's own: what its libraries provide is not offered to others, and
# what they need of each other is not asked of the system.
%global __provides_exclude_from ^/usr/lib/pdf-docinfo/.*$
%global __requires_exclude ^(libpython3\\\\.11\\\\.so|libffi\\\\.so\\\\.6)
# Built already, for this architecture: nothing to strip, compile or debug here.
%global debug_package %{{nil}}
%global __os_install_post %{{nil}}
%global _build_id_links none

%description
{DESCRIPTION}

%install
cp -a {staged}/. %{{buildroot}}/

%files
%license /usr/share/licenses/pdf-docinfo
%doc /usr/share/doc/pdf-docinfo
/usr/bin/pdf-docinfo
/usr/lib/pdf-docinfo
/usr/share/applications/pdf-docinfo.desktop
/usr/share/man/man1/pdf-docinfo.1.gz
%lang(ja) /usr/share/man/ja/man1/pdf-docinfo.1.gz

%changelog
* Sun Dec 13 2026 {MAINTAINER} - {version}-{RELEASE}
- First release: lists the document information of a PDF file, or writes a copy
  beside it with every entry emptied, /Author set to e, and what only describes
  the document removed.
""")
        # What the package requires of the system (the C library's versions, libz ...) rpmbuild
        # reads from the binaries, as every RPM distribution names them.
        built = subprocess.run(["rpmbuild", "-bb", "--target", rpm_arch, "--define", f"_topdir {work / 'top'}",
                                "--define", "use_source_date_epoch_as_buildtime 1",
                                "--define", "clamp_mtime_to_source_date_epoch 1", recipe],
                               capture_output=True, text=True, env=dict(os.environ, SOURCE_DATE_EPOCH=str(EPOCH)))
        if built.returncode != 0:
            sys.exit(f"rpmbuild failed:\n{built.stdout}{built.stderr}")
        (built,) = (work / "top" / "RPMS").rglob("*.rpm")
        target = out / built.name
        shutil.copyfile(built, target)
        return target


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--folder", type=Path, required=True, help="the portable folder")
    parser.add_argument("--arch", choices=ARCHITECTURES, required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--out", type=Path, required=True, help="where the packages go")
    args = parser.parse_args()
    folder = args.folder.resolve()
    print(deb(folder, args.arch, args.version, args.out))
    print(rpm(folder, args.arch, args.version, args.out))


if __name__ == "__main__":
    sys.exit(main())
