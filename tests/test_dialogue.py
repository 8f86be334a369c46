"""The dialogue: gates, echo, replies, end of input, start-up of the runtime."""

import os
import shutil
import subprocess
import zipfile

import pytest

from tool import CLOSING, DELETING, NO_ARGUMENT, NOT_PDF, PROMPT, SHOWING, TOOL, listing, pdf_bytes, python_names, run

SOMEONE = listing([("/Author", "Someone"), ("/Title", "T")])
CLEARED = listing([("/Author", "e"), ("/Title", "")])


@pytest.mark.short
def test_no_argument_says_how_to_use_and_ends(target, tmp_path):
    result = target.run(cwd=tmp_path, input="never read\n")
    assert (result.returncode, result.stdout.decode(), result.stderr) == (0, target.text(NO_ARGUMENT), b"")


@pytest.mark.parametrize("name, ext", [
    ("REPORT.PDF", ".PDF"),
    ("report.pdf.bak", ".bak"),
    ("report", ""),
    # Windows drops trailing spaces from a name.
    pytest.param("report.pdf ", ".pdf ", marks=pytest.mark.posix),
    ("report.Pdf", ".Pdf"),
    # Arguments the interpreter would take as its own options are paths like any other.
    ("-c", ""),
    ("--version", ""),
    ("-m.pdf.x", ".x"),
])
def test_format_gate_rejects_anything_but_dot_pdf(target, tmp_path, name, ext):
    (tmp_path / name).write_bytes(pdf_bytes())
    result = target.run(name, cwd=tmp_path, input="x\n\n")
    assert result.returncode == 0
    assert result.stdout.decode() == target.echo(tmp_path / name, ext) + target.text(NOT_PDF)
    assert result.stderr == b""


NAME = "отчёт 📄 報告.pdf"


@pytest.mark.parametrize("args, shown", [
    pytest.param(["report.pdf"], "report.pdf", id="relative"),
    pytest.param(["./sub/../report.pdf"], "report.pdf", id="parent-step"),
    pytest.param(["report.pdf", "second.pdf"], "report.pdf", id="two-arguments"),
    pytest.param(["my report 日本語.pdf"], "my report 日本語.pdf", id="space-and-japanese"),
    pytest.param([NAME], NAME, id="cyrillic-emoji-japanese"),
    pytest.param(["{dir}\\report.pdf"], "report.pdf", id="drive-letter", marks=pytest.mark.windows),
    pytest.param(["sub\\..\\report.pdf"], "report.pdf", id="backslashes", marks=pytest.mark.windows),
    # Windows drops trailing dots and spaces from a name.
    pytest.param(["report.pdf."], "report.pdf", id="trailing-dot", marks=pytest.mark.windows),
    pytest.param(["report.pdf  "], "report.pdf", id="trailing-spaces", marks=pytest.mark.windows),
])
def test_path_is_echoed_absolute_and_listed(target, tmp_path, args, shown):
    (tmp_path / "sub").mkdir()
    (tmp_path / shown).write_bytes(pdf_bytes())
    args = [a.format(dir=target.path(tmp_path)) for a in args]
    result = target.run(*args, cwd=tmp_path, input="x\n\n")
    assert result.returncode == 0, result.stderr
    assert result.stdout.decode() == target.echo(tmp_path / shown) + target.text(PROMPT + SHOWING + SOMEONE + CLOSING)
    assert b"second" not in result.stdout + result.stderr


@pytest.mark.parametrize("further, said", [
    (["b.pdf"], b"1 more file was given and is not handled"),
    (["b.pdf", "c.txt"], b"2 more files were given and are not handled"),
])
def test_files_after_the_first_are_said_not_handled(target, tmp_path, further, said):
    for name in ["a.pdf", *further]:
        (tmp_path / name).write_bytes(pdf_bytes())
    result = target.run("a.pdf", *further, cwd=tmp_path, input="d\n\n")
    assert result.returncode == 0, result.stderr
    assert result.stdout.decode() == target.echo(tmp_path / "a.pdf") + target.text(
        PROMPT + DELETING + SHOWING + CLEARED + CLOSING)
    assert result.stderr.replace(b"\r\n", b"\n") == said + b": the tool takes one file a run (README: Many files)\n"
    assert sorted(os.listdir(tmp_path)) == sorted(["a.pdf", "a_output.pdf", *further])


@pytest.mark.short
def test_name_in_other_scripts_is_opened_and_names_the_copy(target, tmp_path):
    (tmp_path / NAME).write_bytes(pdf_bytes())
    result = target.run(NAME, cwd=tmp_path, input="d\n\n")
    assert (result.returncode, result.stderr) == (0, b"")
    assert result.stdout.decode() == target.echo(tmp_path / NAME) + target.text(
        PROMPT + DELETING + SHOWING + CLEARED + CLOSING)
    assert sorted(os.listdir(tmp_path)) == sorted([NAME, "отчёт 📄 報告_output.pdf"])


@pytest.mark.posix
def test_name_that_is_not_utf8_is_opened_and_echoed_as_its_bytes(target, tmp_path):
    name = b"caf\xe9 \xff.pdf"
    (tmp_path / os.fsdecode(name)).write_bytes(pdf_bytes())
    result = target.run(name, cwd=tmp_path, input="d\n\n")
    assert result.returncode == 0, result.stderr
    assert result.stdout.startswith(b"file path: " + os.fsencode(tmp_path) + b"/" + name + b"\n")
    assert (tmp_path / os.fsdecode(b"caf\xe9 \xff_output.pdf")).exists()


@pytest.mark.posix
def test_control_characters_in_the_path_are_escaped(target, tmp_path):
    name = "a\nfile path: forged\x1b[2J\x7f.pdf"
    (tmp_path / name).write_bytes(pdf_bytes())
    result = target.run(name, cwd=tmp_path, input="x\n\n")
    assert result.stdout.decode().startswith(
        f"file path: {tmp_path}/a\\nfile path: forged\\x1b[2J\\x7f.pdf\nfile extension:.pdf\n")


@pytest.mark.parametrize("reply, clears", [
    ("d", True),
    ("D", False),
    (" d", False),
    ("d ", False),
    ("", False),
    ("delete", False),
    ("x", False),
])
def test_only_d_exactly_clears(target, tmp_path, reply, clears):
    (tmp_path / "report.pdf").write_bytes(pdf_bytes())
    result = target.run("report.pdf", cwd=tmp_path, input=f"{reply}\nbye\n")
    assert result.returncode == 0, result.stderr
    body = DELETING + SHOWING + CLEARED if clears else SHOWING + SOMEONE
    assert result.stdout.decode() == target.echo(tmp_path / "report.pdf") + target.text(PROMPT + body + CLOSING)
    assert (tmp_path / "report_output.pdf").exists() == clears


@pytest.mark.parametrize("typed, shown, copy_exists", [
    ("", "", False),
    ("x\n", SHOWING + SOMEONE + CLOSING, False),
    ("d\n", DELETING + SHOWING + CLEARED + CLOSING, True),
])
def test_end_of_input_at_a_prompt_is_a_failure(target, tmp_path, typed, shown, copy_exists):
    (tmp_path / "report.pdf").write_bytes(pdf_bytes())
    result = target.run("report.pdf", cwd=tmp_path, input=typed)
    assert result.returncode == 1
    assert result.stdout.decode() == target.echo(tmp_path / "report.pdf") + target.text(PROMPT + shown)
    assert result.stderr.decode().endswith(target.text("EOFError: EOF when reading a line\n"))
    assert (tmp_path / "report_output.pdf").exists() == copy_exists


@pytest.mark.short
def test_unreadable_document_is_reported_with_a_traceback(target, tmp_path):
    (tmp_path / "broken.pdf").write_bytes(b"%PDF-1.4\nthis is not a document\n")
    result = target.run("broken.pdf", cwd=tmp_path, input="x\n\n")
    assert result.returncode == 1
    assert result.stdout.decode() == target.echo(tmp_path / "broken.pdf") + target.text(PROMPT + SHOWING)
    stderr = result.stderr.decode()
    assert target.text("Traceback (most recent call last):\n") in stderr
    assert "pypdf.errors." in stderr


def test_missing_file_is_reported(target, tmp_path):
    result = target.run("absent.pdf", cwd=tmp_path, input="x\n\n")
    assert result.returncode == 1
    assert "FileNotFoundError" in result.stderr.decode()
    assert repr(target.path(tmp_path / "absent.pdf")) in result.stderr.decode()


@pytest.fixture(scope="module")
def tool_without_pypdf(tmp_path_factory):
    """A copy of the tool whose runtime environment lacks pypdf."""
    home = tmp_path_factory.mktemp("bare")
    shutil.copy2(TOOL, home / "pdf-docinfo")
    subprocess.run([f"/usr/bin/{python_names()['name']}", "-m", "venv", "--without-pip", home / "runtime"],
                   check=True)
    return home / "pdf-docinfo"


@pytest.mark.parametrize("args", [[], ["report.pdf"]])
def test_missing_pypdf_fails_before_any_output(tool_without_pypdf, tmp_path, args):
    (tmp_path / "report.pdf").write_bytes(pdf_bytes())
    result = run(*args, cwd=tmp_path, tool=tool_without_pypdf, input="x\n\n")
    assert (result.returncode, result.stdout) == (1, b"")
    assert result.stderr.decode().endswith("ModuleNotFoundError: No module named 'pypdf'\n")


def test_missing_runtime_environment_is_reported(tmp_path):
    shutil.copy2(TOOL, tmp_path / "pdf-docinfo")
    result = run(tool=tmp_path / "pdf-docinfo")
    assert (result.returncode, result.stdout) == (1, b"")
    assert b"Python environment is missing" in result.stderr


PLANTED = """
import pathlib
pathlib.Path({marker!r}).write_text(__name__)
raise SystemExit("planted module ran")
"""
# Modules a Python program may find first: a search path's, the standard library's, start-up's.
PLANTED_MODULES = ("pypdf", "sitecustomize", "usercustomize", "site", "encodings", "io")


def files_and_times(folder):
    return sorted((p, p.stat().st_mtime_ns) for p in folder.rglob("*"))


@pytest.mark.short
def test_python_setup_of_the_user_and_machine_changes_nothing_and_nothing_is_written_into_the_folder(
        target, tmp_path):
    docs, work, home = tmp_path / "docs", tmp_path / "work", tmp_path / "home"
    user_site = home / ".local/lib" / python_names()["name"] / "site-packages"
    for directory in (docs, work, user_site):
        directory.mkdir(parents=True)
    marker = tmp_path / "planted-ran"
    for where in (docs, work, user_site):
        for module in PLANTED_MODULES:
            (where / f"{module}.py").write_text(PLANTED.format(marker=target.path(marker)))
    (docs / "report.pdf").write_bytes(pdf_bytes())
    hostile = dict(
        HOME=str(home), PYTHONPATH=target.paths(docs, work), PYTHONHOME=target.path(work),
        PYTHONSTARTUP=target.path(work / "site.py"), PYTHONIOENCODING="latin-1", PYTHONUTF8="0", PYTHONINSPECT="1",
        PYTHONVERBOSE="1", PYTHONUSERBASE=target.path(work), PYTHONSAFEPATH="0", PYTHONWARNINGS="error",
        LC_ALL="C", LANG="C",
    )
    before = files_and_times(target.folder)
    result = target.run("../docs/report.pdf", cwd=work, env=hostile, input="d\n\n")
    assert (result.returncode, result.stderr) == (0, b"")
    assert result.stdout.decode() == target.echo(docs / "report.pdf") + target.text(
        PROMPT + DELETING + SHOWING + CLEARED + CLOSING)
    assert not marker.exists()
    assert files_and_times(target.folder) == before
    assert not list(tmp_path.rglob("__pycache__"))


def plant_landmarks(place, planted, marker_text):
    """Plants in `place` what an embedded CPython may take for its prefix, its standard library
    or its search path: Lib/os.py and lib/python3.N/os.py, Modules/Setup.local, a pyvenv.cfg and a
    python3N._pth naming `planted`, a python3N.zip of planted modules."""
    names = python_names()
    for library in (place / "Lib", place / "lib" / names["name"]):
        library.mkdir(parents=True)
        (library / "os.py").write_text(marker_text)
    (place / "Modules").mkdir()
    (place / "Modules" / "Setup.local").write_text("*shared*\n")
    (place / "pyvenv.cfg").write_text(f"home = {planted}\ninclude-system-site-packages = true\n")
    (place / f"python{names['tag']}._pth").write_text(f"{planted}\nimport site\n")
    with zipfile.ZipFile(place / names["zip"], "w") as archive:
        for module in ("os.py", "site.py", "encodings/__init__.py", "pypdf/__init__.py"):
            archive.writestr(module, marker_text)


def test_landmarks_beside_and_above_the_install_folder_are_never_used(target, tmp_path):
    above = tmp_path / "above"
    moved = target.relocated(above / "tool")
    if moved is None:
        pytest.skip("this target's tool is where its package put it")
    marker = tmp_path / "planted-ran"
    planted = tmp_path / "planted"
    planted.mkdir()
    text = PLANTED.format(marker=target.path(marker))
    for module in PLANTED_MODULES + ("os",):
        (planted / f"{module}.py").write_text(text)
    # Beside the executable, in the install folder, and in the folder that holds it.
    for place in (above / "tool", above):
        plant_landmarks(place, target.path(planted), text)
    (tmp_path / "report.pdf").write_bytes(pdf_bytes())
    result = moved.run("report.pdf", cwd=tmp_path, input="d\n\n")
    assert (result.returncode, result.stderr) == (0, b"")
    assert result.stdout.decode() == target.echo(tmp_path / "report.pdf") + target.text(
        PROMPT + DELETING + SHOWING + CLEARED + CLOSING)
    assert not marker.exists()


# Not tried on the Windows build: under Wine a program whose standard output is a file of the
# host gets an invalid handle for it and cannot start (Python's own python.exe as well).
@pytest.mark.posix
def test_output_before_a_failure_reaches_a_file(target, tmp_path):
    (tmp_path / "report.pdf").write_bytes(pdf_bytes())
    with open(tmp_path / "out.txt", "wb") as out:
        result = subprocess.run(target.command([b"report.pdf"], tmp_path), cwd=tmp_path, env=target.process_env(),
                                input=b"x\n", stdout=out, stderr=subprocess.PIPE, timeout=120)
    assert result.returncode == 1
    assert (tmp_path / "out.txt").read_bytes().decode() == target.echo(tmp_path / "report.pdf") + target.text(
        PROMPT + SHOWING + SOMEONE + CLOSING)
