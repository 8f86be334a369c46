"""The portable tarballs: what they hold, the glibc each shipped ELF file needs, the licences of
everything in them, and install.sh."""

import re
import subprocess
import tarfile

import pytest

from components import carried, packages, unlicensed
from targets import PORTABLE as BUILD, facts
from runtime_modules import INTERPRETER, listed

ARCHITECTURES = ("x86_64", "aarch64")
NEVER_SHIPPED = ("tkinter", "idlelib", "/test/", "/tests/", "pip/", "ensurepip", "setuptools",
                 "selftest", ".pyi", "_ssl.", "_hashlib.", "_sqlite3", "_tkinter")


def tarball(arch):
    (found,) = BUILD.glob(f"pdf-docinfo-*-linux-{arch}.tar.xz")
    return found


def folder(arch):
    return BUILD / arch / "dist" / "pdf-docinfo"


@pytest.mark.parametrize("arch", ARCHITECTURES)
def test_tarball_holds_the_tool_its_runtime_and_licences_only(arch):
    with tarfile.open(tarball(arch)) as archive:
        members = archive.getmembers()
    names = [m.name for m in members]
    assert {n.split("/")[1] for n in names if "/" in n} == {
        "pdf-docinfo", "runtime", "licenses", "pdf-docinfo.1", "pdf-docinfo.ja.1", "pdf-docinfo.desktop", "install.sh"}
    assert all(n == "pdf-docinfo" or n.startswith("pdf-docinfo/") for n in names)
    modes = {m.name: m.mode for m in members}
    assert modes["pdf-docinfo/pdf-docinfo"] == modes["pdf-docinfo/install.sh"] == 0o755
    for name in names:
        assert not any(part in name.lower() for part in NEVER_SHIPPED), name
    runtime = {n.split("/", 2)[2] for n in names if n.startswith("pdf-docinfo/runtime/") and n.count("/") == 2}
    python = facts(BUILD / arch)["python"]
    assert runtime == {python["zip"], f"lib{python['name']}.so.1.0", "Lib"}
    assert all(m.uid == 0 and m.mtime == members[0].mtime for m in members)


def built_in_modules(library):
    """The modules whose initialisation functions the shared library at `library` exports."""
    dump = subprocess.run(["readelf", "--dyn-syms", "-W", library], capture_output=True, text=True, check=True).stdout
    return set(re.findall(r" GLOBAL +DEFAULT +\d+ PyInit_(\w+)$", dump, re.M))


@pytest.mark.parametrize("arch", ARCHITECTURES)
def test_runtime_has_the_modules_the_tool_imports_built_in_and_no_other_extension_module(arch):
    runtime = folder(arch) / "runtime"
    python = facts(BUILD / arch)["python"]
    extensions = [str(p.relative_to(runtime)) for p in runtime.rglob("*.so*") if "/Crypto/" not in f"/{p.relative_to(runtime)}"]
    assert extensions == [f"lib{python['name']}.so.1.0"]
    modules = built_in_modules(runtime / extensions[0]) - INTERPRETER
    assert sorted(modules ^ listed()) == []


def needed_glibc(path):
    """The newest GLIBC_x.y version that the ELF file at `path` asks for."""
    dump = subprocess.run(["readelf", "-V", "-W", path], capture_output=True, text=True, check=True).stdout
    versions = {tuple(map(int, v.split("."))) for v in re.findall(r"Name: GLIBC_(\d+\.\d+(?:\.\d+)?)", dump)}
    return max(versions, default=(0,))


@pytest.mark.parametrize("arch", ARCHITECTURES)
def test_no_shipped_elf_file_needs_a_newer_glibc_than_the_floor(arch):
    floor = facts(BUILD / arch)["glibc_floors"][arch]
    elf = [p for p in folder(arch).rglob("*") if p.is_file() and p.read_bytes()[:4] == b"\x7fELF"]
    assert len(elf) > 20
    limit = tuple(map(int, floor.split(".")))
    too_new = {str(p.relative_to(folder(arch))): needed_glibc(p) for p in elf if needed_glibc(p) > limit}
    assert too_new == {}


@pytest.mark.parametrize("arch", ARCHITECTURES)
def test_every_component_of_the_folder_has_its_licence(arch):
    root = folder(arch)
    # The runtime: libpython with the modules built into it, and the libraries they carry.
    components = {"pdf-docinfo", "CPython", "libffi", "expat", "libmpdec", "zlib"}
    components |= packages(str(p.relative_to(root)) for p in root.rglob("*"))
    for binary in (p for p in root.rglob("*") if p.is_file() and p.read_bytes()[:4] == b"\x7fELF"):
        components |= carried(binary.read_bytes())
    assert {"pybind11", "libc++", "CPython", "pypdf", "pycryptodome"} <= components
    texts = "\n".join(p.read_text(errors="replace") for p in (root / "licenses").iterdir())
    assert unlicensed(components, texts) == []


def test_install_links_the_tool_launcher_and_manual_page_and_uninstall_removes_exactly_that(tmp_path):
    home = tmp_path / "home"
    (home / ".local/share/applications").mkdir(parents=True)
    (home / ".local/share/applications/other.desktop").write_text("[Desktop Entry]\n")
    env = {"HOME": str(home), "PATH": "/usr/bin:/bin"}
    unpacked = tmp_path / "unpacked dir"
    unpacked.mkdir()
    with tarfile.open(tarball("x86_64")) as archive:
        archive.extractall(unpacked)
    script = unpacked / "pdf-docinfo" / "install.sh"
    done = subprocess.run([script], env=env, capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    command = home / ".local/bin/pdf-docinfo"
    assert command.resolve() == (unpacked / "pdf-docinfo" / "pdf-docinfo").resolve()
    assert (home / ".local/share/man/man1/pdf-docinfo.1").resolve() == unpacked / "pdf-docinfo" / "pdf-docinfo.1"
    assert (home / ".local/share/man/ja/man1/pdf-docinfo.1").resolve() == unpacked / "pdf-docinfo" / "pdf-docinfo.ja.1"
    entry = home / ".local/share/applications/pdf-docinfo.desktop"
    checked = subprocess.run(["desktop-file-validate", entry], capture_output=True, text=True)
    assert (checked.returncode, checked.stdout) == (0, "")
    assert f'Exec="{unpacked}/pdf-docinfo/pdf-docinfo" %f' in entry.read_text().splitlines()
    assert subprocess.run([command], capture_output=True).stdout.startswith("pdfファイル".encode())

    done = subprocess.run([script, "--uninstall"], env=env, capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    left = sorted(str(p.relative_to(home)) for p in home.rglob("*") if not p.is_dir())
    assert left == [".local/share/applications/other.desktop"]
