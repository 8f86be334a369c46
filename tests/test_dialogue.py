"""The dialogue: gates, echo, replies, end of input, start-up of the runtime."""

import os
import shutil
import subprocess

import pytest

from tool import (CLOSING, DELETING, NO_ARGUMENT, NOT_PDF, PROMPT, SHOWING, TOOL, echo,
                  listing, pdf_bytes, run)

SOMEONE = listing([("/Author", "Someone"), ("/Title", "T")])


def test_no_argument_says_how_to_use_and_ends():
    result = run(input="never read\n")
    assert (result.returncode, result.stdout.decode(), result.stderr) == (0, NO_ARGUMENT, b"")


@pytest.mark.parametrize("name, ext", [
    ("REPORT.PDF", ".PDF"),
    ("report.pdf.bak", ".bak"),
    ("report", ""),
    ("report.pdf ", ".pdf "),
    ("report.Pdf", ".Pdf"),
    # Arguments the interpreter would take as its own options are paths like any other.
    ("-c", ""),
    ("--version", ""),
    ("-m.pdf.x", ".x"),
])
def test_format_gate_rejects_anything_but_dot_pdf(tmp_path, name, ext):
    (tmp_path / name).write_bytes(pdf_bytes())
    result = run(name, cwd=tmp_path, input="x\n\n")
    assert result.returncode == 0
    assert result.stdout.decode() == echo(tmp_path / name, ext) + NOT_PDF
    assert result.stderr == b""


@pytest.mark.parametrize("args, shown", [
    (["report.pdf"], "report.pdf"),
    (["./sub/../report.pdf"], "report.pdf"),
    (["report.pdf", "second.pdf"], "report.pdf"),
    (["my report 日本語.pdf"], "my report 日本語.pdf"),
])
def test_path_is_echoed_absolute_and_listed(tmp_path, args, shown):
    (tmp_path / "sub").mkdir()
    (tmp_path / shown).write_bytes(pdf_bytes())
    result = run(*args, cwd=tmp_path, input="x\n\n")
    assert result.returncode == 0, result.stderr
    assert result.stdout.decode() == echo(tmp_path / shown) + PROMPT + SHOWING + SOMEONE + CLOSING
    assert b"second" not in result.stdout + result.stderr


def test_name_that_is_not_utf8_is_opened_and_echoed_as_its_bytes(tmp_path):
    name = b"caf\xe9 \xff.pdf"
    (tmp_path / os.fsdecode(name)).write_bytes(pdf_bytes())
    result = run(name, cwd=tmp_path, input="d\n\n")
    assert result.returncode == 0, result.stderr
    assert result.stdout.startswith(b"file path: " + os.fsencode(tmp_path) + b"/" + name + b"\n")
    assert (tmp_path / os.fsdecode(b"caf\xe9 \xff_output.pdf")).exists()


def test_control_characters_in_the_path_are_escaped(tmp_path):
    name = "a\nfile path: forged\x1b[2J\x7f.pdf"
    (tmp_path / name).write_bytes(pdf_bytes())
    result = run(name, cwd=tmp_path, input="x\n\n")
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
def test_only_d_exactly_clears(tmp_path, reply, clears):
    (tmp_path / "report.pdf").write_bytes(pdf_bytes())
    result = run("report.pdf", cwd=tmp_path, input=f"{reply}\nbye\n")
    assert result.returncode == 0, result.stderr
    body = (DELETING + SHOWING + listing([("/Author", "e"), ("/Title", "")])) if clears else (
        SHOWING + SOMEONE)
    assert result.stdout.decode() == echo(tmp_path / "report.pdf") + PROMPT + body + CLOSING
    assert (tmp_path / "report_output.pdf").exists() == clears


@pytest.mark.parametrize("typed, shown, copy_exists", [
    ("", "", False),
    ("x\n", SHOWING + SOMEONE + CLOSING, False),
    ("d\n", DELETING + SHOWING + listing([("/Author", "e"), ("/Title", "")]) + CLOSING, True),
])
def test_end_of_input_at_a_prompt_is_a_failure(tmp_path, typed, shown, copy_exists):
    (tmp_path / "report.pdf").write_bytes(pdf_bytes())
    result = run("report.pdf", cwd=tmp_path, input=typed)
    assert result.returncode == 1
    assert result.stdout.decode() == echo(tmp_path / "report.pdf") + PROMPT + shown
    assert result.stderr.decode().endswith("EOFError: EOF when reading a line\n")
    assert (tmp_path / "report_output.pdf").exists() == copy_exists


def test_unreadable_document_is_reported_with_a_traceback(tmp_path):
    (tmp_path / "broken.pdf").write_bytes(b"%PDF-1.4\nthis is not a document\n")
    result = run("broken.pdf", cwd=tmp_path, input="x\n\n")
    assert result.returncode == 1
    assert result.stdout.decode() == echo(tmp_path / "broken.pdf") + PROMPT + SHOWING
    stderr = result.stderr.decode()
    assert "Traceback (most recent call last):\n" in stderr
    assert "pypdf.errors." in stderr


def test_missing_file_is_reported(tmp_path):
    result = run("absent.pdf", cwd=tmp_path, input="x\n\n")
    assert result.returncode == 1
    assert "FileNotFoundError" in result.stderr.decode()
    assert str(tmp_path / "absent.pdf") in result.stderr.decode()


@pytest.fixture(scope="module")
def tool_without_pypdf(tmp_path_factory):
    """A copy of the tool whose runtime environment lacks pypdf."""
    home = tmp_path_factory.mktemp("bare")
    shutil.copy2(TOOL, home / "pdf-docinfo")
    subprocess.run(["/usr/bin/python3.11", "-m", "venv", "--without-pip", home / "runtime"],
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


def test_user_python_setup_changes_nothing(tmp_path):
    docs, work = tmp_path / "docs", tmp_path / "work"
    docs.mkdir()
    work.mkdir()
    marker = tmp_path / "planted-ran"
    for where in (docs, work):
        for module in ("pypdf", "sitecustomize", "usercustomize", "site", "encodings", "io"):
            (where / f"{module}.py").write_text(PLANTED.format(marker=str(marker)))
    (docs / "report.pdf").write_bytes(pdf_bytes())
    hostile = dict(
        os.environ,
        PYTHONPATH=f"{docs}:{work}", PYTHONHOME=str(work), PYTHONSTARTUP=str(work / "site.py"),
        PYTHONIOENCODING="latin-1", PYTHONUTF8="0", PYTHONINSPECT="1", PYTHONVERBOSE="1",
        PYTHONUSERBASE=str(work), PYTHONSAFEPATH="0", PYTHONWARNINGS="error",
        LC_ALL="C", LANG="C",
    )
    result = run("../docs/report.pdf", cwd=work, env=hostile, input="x\n\n")
    assert (result.returncode, result.stderr) == (0, b"")
    assert result.stdout.decode() == (
        echo(docs / "report.pdf") + PROMPT + SHOWING + SOMEONE + CLOSING)
    assert not marker.exists()


def test_bytecode_is_never_written(tmp_path):
    runtime = TOOL.parent / "runtime"
    before = sorted(runtime.rglob("*.pyc"))
    (tmp_path / "report.pdf").write_bytes(pdf_bytes())
    assert run("report.pdf", cwd=tmp_path, input="d\n\n").returncode == 0
    assert sorted(runtime.rglob("*.pyc")) == before
    assert not list(tmp_path.rglob("__pycache__"))


def test_output_before_a_failure_reaches_a_file(tmp_path):
    (tmp_path / "report.pdf").write_bytes(pdf_bytes())
    with open(tmp_path / "out.txt", "wb") as out:
        result = subprocess.run([TOOL, "report.pdf"], cwd=tmp_path, input=b"x\n", stdout=out,
                                stderr=subprocess.PIPE, timeout=60)
    assert result.returncode == 1
    assert (tmp_path / "out.txt").read_text() == (
        echo(tmp_path / "report.pdf") + PROMPT + SHOWING + SOMEONE + CLOSING)
