"""The portable folder and its zip: what they hold, what the executable carries and needs, and
the zip unpacked anywhere in a fresh Wine prefix."""

import shutil
import subprocess
import zipfile

import pytest

from components import LIBRARIES, carried, packages, pe_imports, unlicensed
from tool import CLOSING, DELETING, NO_ARGUMENT, PROMPT, SHOWING, listing, pdf_bytes
from wine import BUILD, FOLDER, TOOL, crlf, echo, run, runtime_names, start_wine, stop_wine, wine_env

RUNTIME = runtime_names()
# What each shipped library is or carries, the runtime's DLL among them.
SHIPPED_LIBRARIES = {**LIBRARIES, RUNTIME["dll"]: ["CPython"]}

NEVER_SHIPPED = ("tkinter", "tcl", "tk86", "idlelib", "test/", "tests/", "pip/", "ensurepip",
                 "setuptools", "SelfTest", ".pyi")


def shipped_zip():
    (archive,) = BUILD.glob("pdf-docinfo-*-win64.zip")
    return archive


def test_folder_and_zip_hold_the_tool_its_runtime_and_licences_only():
    names = [n for n in zipfile.ZipFile(shipped_zip()).namelist() if not n.endswith("/")]
    top = {n.split("/")[1] for n in names}
    assert top == {"pdf-docinfo.exe", RUNTIME["dll"], "vcruntime140.dll", "runtime", "licenses"}
    assert sorted(n[len("pdf-docinfo/"):] for n in names) == sorted(
        str(p.relative_to(FOLDER)) for p in FOLDER.rglob("*") if p.is_file())
    stdlib = zipfile.ZipFile(FOLDER / "runtime" / RUNTIME["zip"]).namelist()
    assert "os.pyc" in stdlib and all(n.endswith(".pyc") for n in stdlib)
    for name in names + stdlib:
        assert not any(part in name.lower() for part in map(str.lower, NEVER_SHIPPED)), name
    licences = {p.name for p in (FOLDER / "licenses").iterdir()}
    for expected in ("pdf-docinfo.txt", "CPython.txt", "CPython-VC-runtime.txt", "pypdf-LICENSE",
                     "pycryptodome-LICENSE.rst"):
        assert expected in licences


def test_executable_needs_only_windows_python_and_carries_manifest_and_version():
    imports = subprocess.run(["x86_64-w64-mingw32-objdump", "-p", TOOL], capture_output=True,
                             text=True, check=True).stdout
    dlls = {line.split(":")[1].strip().lower() for line in imports.splitlines() if "DLL Name:" in line}
    assert dlls == {"kernel32.dll", "msvcrt.dll", "shell32.dll", RUNTIME["dll"]}
    data = TOOL.read_bytes()
    for text in (b'level="asInvoker"', b"<longPathAware", b">true</longPathAware>",
                 b"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"):
        assert text in data, text
    for text in ("ProductName", "pdf-docinfo", "FileDescription", "ProductVersion"):
        assert text.encode("utf-16-le") in data, text


def test_folder_without_the_vc_runtime_does_not_start(tmp_path):
    # Windows without the VC++ runtime has none to fall back to; neither has this Wine set-up.
    folder = tmp_path / "pdf-docinfo"
    shutil.copytree(FOLDER, folder)
    # The copied folder starts, with the runtime in it.
    assert run(tool=folder / "pdf-docinfo.exe").stdout == crlf(NO_ARGUMENT).encode()
    (folder / "vcruntime140.dll").unlink()
    result = subprocess.run(["wine", folder / "pdf-docinfo.exe"], env=wine_env(WINEDEBUG="err+module"),
                            stdin=subprocess.DEVNULL, capture_output=True, timeout=120)
    assert result.returncode != 0
    assert result.stdout == b""
    # The loader says why: the DLL that the runtime's DLL needs.
    assert b"Library VCRUNTIME140.dll (which is needed by" in result.stderr, result.stderr


@pytest.fixture(scope="module")
def unpacked(tmp_path_factory):
    """The zip unpacked into a new folder, and a Wine prefix that has never run the tool."""
    base = tmp_path_factory.mktemp("fresh")
    with zipfile.ZipFile(shipped_zip()) as archive:
        archive.extractall(base / "Downloads")
    prefix = base / "wineprefix"
    start_wine(prefix)
    yield base / "Downloads" / "pdf-docinfo" / "pdf-docinfo.exe", prefix
    stop_wine(prefix)


def test_unpacked_zip_runs_from_a_fresh_folder_in_a_fresh_prefix(unpacked, tmp_path):
    tool, prefix = unpacked
    (tmp_path / "report.pdf").write_bytes(pdf_bytes())
    result = run("report.pdf", cwd=tmp_path, input="d\n\n", tool=tool, env=wine_env(prefix))
    assert result.returncode == 0, result.stderr
    assert result.stdout.decode() == echo(tmp_path / "report.pdf") + PROMPT + crlf(
        DELETING + SHOWING + listing([("/Author", "e"), ("/Title", "")]) + CLOSING)


# DLLs that every Windows has.
SYSTEM_DLLS = {"kernel32.dll", "msvcrt.dll", "shell32.dll", "advapi32.dll", "ws2_32.dll", "version.dll",
               "bcrypt.dll", "ole32.dll", "oleaut32.dll", "rpcrt4.dll"}


def test_every_component_of_the_folder_has_its_licence_and_every_dll_is_used():
    binaries = [p for p in FOLDER.rglob("*") if p.suffix.lower() in (".exe", ".dll", ".pyd")]
    shipped = {p.name.lower() for p in binaries}
    components = {"pdf-docinfo"} | packages(str(p.relative_to(FOLDER)) for p in FOLDER.rglob("*"))
    imported = set()
    for binary in binaries:
        components |= carried(binary.read_bytes())
        # The packages' own modules are theirs (their dist-info is counted); the rest is named.
        if binary != TOOL and "site-packages" not in binary.parts:
            components.update(SHIPPED_LIBRARIES.get(binary.name.lower(), [binary.name]))
        imports = pe_imports(binary)
        imported |= imports
        for dll in imports - shipped:
            assert dll in SYSTEM_DLLS or dll.startswith("api-ms-win-"), f"{binary.name} needs {dll}"
    assert {"pybind11", "winpthreads", "GCC runtime libraries", "CPython", "pypdf"} <= components
    texts = "\n".join(p.read_text(errors="replace") for p in (FOLDER / "licenses").rglob("*") if p.is_file())
    assert unlicensed(components, texts) == []
    # A DLL is shipped only when a binary imports it; extension modules are imported by Python.
    assert {name for name in shipped if name.endswith(".dll")} - imported == set()
