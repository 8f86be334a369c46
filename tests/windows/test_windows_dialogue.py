"""The dialogue of the Windows build under Wine: gates and echo in Windows path form, replies,
end of input, listing, isolation, and the pause after a failure in a console of its own."""

import os
import shutil

import pexpect
import pytest

from test_listing import LISTING_CASES
from tool import (CLOSING, DELETING, NO_ARGUMENT, NOT_PDF, PROMPT, SHOWING, listing, pdf_bytes)
from wine import FOLDER, crlf, echo, run, wine_env, windows_path

SOMEONE = listing([("/Author", "Someone"), ("/Title", "T")])
CLEARED = listing([("/Author", "e"), ("/Title", "")])


def test_no_argument_says_how_to_use_and_ends():
    result = run(input="never read\n")
    assert (result.returncode, result.stdout.decode(), result.stderr) == (0, crlf(NO_ARGUMENT), b"")


@pytest.mark.parametrize("name, ext", [
    ("REPORT.PDF", ".PDF"),
    ("report.pdf.bak", ".bak"),
    ("report", ""),
    ("report.Pdf", ".Pdf"),
])
def test_format_gate_rejects_anything_but_dot_pdf(tmp_path, name, ext):
    (tmp_path / name).write_bytes(pdf_bytes())
    result = run(name, cwd=tmp_path, input="x\n\n")
    assert result.returncode == 0
    assert result.stdout.decode() == echo(tmp_path / name, ext) + crlf(NOT_PDF)
    assert result.stderr == b""


NAME = "отчёт 📄 報告.pdf"


@pytest.mark.parametrize("args, shown", [
    pytest.param(["report.pdf"], "report.pdf", id="relative"),
    pytest.param(["{dir}\\report.pdf"], "report.pdf", id="drive-letter"),
    pytest.param(["sub\\..\\report.pdf"], "report.pdf", id="parent-step"),
    pytest.param(["sub/../report.pdf"], "report.pdf", id="forward-slashes"),
    # Windows drops trailing dots and spaces from a name.
    pytest.param(["report.pdf."], "report.pdf", id="trailing-dot"),
    pytest.param(["report.pdf  "], "report.pdf", id="trailing-spaces"),
    pytest.param(["report.pdf", "second.pdf"], "report.pdf", id="two-arguments"),
    pytest.param([NAME], NAME, id="cyrillic-emoji-japanese"),
])
def test_path_is_echoed_in_windows_form_and_listed(tmp_path, args, shown):
    (tmp_path / "sub").mkdir()
    (tmp_path / shown).write_bytes(pdf_bytes())
    args = [a.format(dir=windows_path(tmp_path)) for a in args]
    result = run(*args, cwd=tmp_path, input="x\n\n")
    assert result.returncode == 0, result.stderr
    assert result.stdout.decode() == (
        echo(tmp_path / shown) + PROMPT + crlf(SHOWING + SOMEONE + CLOSING))
    assert b"second" not in result.stdout + result.stderr


def test_name_outside_the_ansi_code_page_is_opened_and_named_for_the_copy(tmp_path):
    (tmp_path / NAME).write_bytes(pdf_bytes())
    result = run(NAME, cwd=tmp_path, input="d\n\n")
    assert result.returncode == 0, result.stderr
    assert result.stdout.decode() == (
        echo(tmp_path / NAME) + PROMPT + crlf(DELETING + SHOWING + CLEARED + CLOSING))
    assert sorted(os.listdir(tmp_path)) == sorted([NAME, "отчёт 📄 報告_output.pdf"])


@pytest.mark.parametrize("reply, clears", [
    ("d", True), ("D", False), (" d", False), ("d ", False), ("", False), ("x", False),
])
def test_only_d_exactly_clears(tmp_path, reply, clears):
    (tmp_path / "report.pdf").write_bytes(pdf_bytes())
    result = run("report.pdf", cwd=tmp_path, input=f"{reply}\nbye\n")
    assert result.returncode == 0, result.stderr
    body = DELETING + SHOWING + CLEARED if clears else SHOWING + SOMEONE
    assert result.stdout.decode() == echo(tmp_path / "report.pdf") + PROMPT + crlf(body + CLOSING)
    assert (tmp_path / "report_output.pdf").exists() == clears


@pytest.mark.parametrize("typed, shown, copy_exists", [
    ("", "", False),
    ("x\n", SHOWING + SOMEONE + CLOSING, False),
    ("d\n", DELETING + SHOWING + CLEARED + CLOSING, True),
])
def test_end_of_input_at_a_prompt_is_a_failure(tmp_path, typed, shown, copy_exists):
    (tmp_path / "report.pdf").write_bytes(pdf_bytes())
    result = run("report.pdf", cwd=tmp_path, input=typed)
    assert result.returncode == 1
    assert result.stdout.decode() == echo(tmp_path / "report.pdf") + PROMPT + crlf(shown)
    assert result.stderr.decode().endswith(crlf("EOFError: EOF when reading a line\n"))
    assert (tmp_path / "report_output.pdf").exists() == copy_exists


@pytest.mark.parametrize("info, has_info, lines", LISTING_CASES)
def test_listing_shows_each_entry_as_pypdf_renders_it(tmp_path, info, has_info, lines):
    (tmp_path / "in.pdf").write_bytes(
        pdf_bytes(info=info, has_info=has_info, objects=["(via reference)"]))
    result = run("in.pdf", cwd=tmp_path, input="x\n\n")
    assert result.returncode == 0, result.stderr
    assert result.stdout.decode() == (
        echo(tmp_path / "in.pdf") + PROMPT + crlf(SHOWING + listing(lines) + CLOSING))


PLANTED = """
import pathlib
pathlib.Path({marker!r}).write_text(__name__)
raise SystemExit("planted module ran")
"""


def test_user_python_setup_changes_nothing(tmp_path):
    # A copy of the folder, so that files can be planted beside the executable.
    folder, docs, work = tmp_path / "pdf-docinfo", tmp_path / "docs", tmp_path / "work"
    shutil.copytree(FOLDER, folder)
    docs.mkdir()
    work.mkdir()
    marker = windows_path(tmp_path / "planted-ran")
    for where in (folder, docs, work):
        for module in ("pypdf", "sitecustomize", "usercustomize", "site", "encodings", "io"):
            (where / f"{module}.py").write_text(PLANTED.format(marker=marker))
        for pth in ("python311._pth", "pdf-docinfo._pth"):
            (where / pth).write_text(f"{windows_path(work)}\nimport pypdf\n")
    (docs / "report.pdf").write_bytes(pdf_bytes())
    hostile = wine_env(PYTHONPATH=f"{windows_path(docs)};{windows_path(work)}",
                       PYTHONHOME=windows_path(work), PYTHONSTARTUP=windows_path(work / "site.py"),
                       PYTHONIOENCODING="latin-1", PYTHONUTF8="0", PYTHONINSPECT="1",
                       PYTHONVERBOSE="1", PYTHONUSERBASE=windows_path(work), PYTHONWARNINGS="error")
    result = run("..\\docs\\report.pdf", cwd=work, env=hostile, input="x\n\n",
                 tool=folder / "pdf-docinfo.exe")
    assert (result.returncode, result.stderr) == (0, b"")
    assert result.stdout.decode() == (
        echo(docs / "report.pdf") + PROMPT + crlf(SHOWING + SOMEONE + CLOSING))
    assert not (tmp_path / "planted-ran").exists()


def console(tmp_path, *command, env=None):
    """The tool in a console window of Wine's (a terminal stands for the window), in the
    suite's prefix or as `env` says."""
    return pexpect.spawn("wine", list(command), cwd=str(tmp_path), env=dict(env or wine_env(), LANG="C.UTF-8"),
                         timeout=60, encoding="utf-8", dimensions=(50, 300))


def broken_document(tmp_path):
    return FOLDER, ["x"], "pypdf.errors."


def runtime_missing(tmp_path):
    # A partial unpack: the standard library is missing.
    folder = tmp_path / "pdf-docinfo"
    shutil.copytree(FOLDER, folder)
    (folder / "runtime" / "python311.zip").unlink()
    return folder, [], "pdf-docinfo: the Python runtime is missing"


@pytest.mark.parametrize("failure", [broken_document, runtime_missing])
@pytest.mark.parametrize("shared", [False, True], ids=["window-of-its-own", "shared-with-cmd"])
def test_failure_in_a_console_window_of_its_own_waits_before_it_closes(tmp_path, failure, shared):
    # Started alone in its window (as by a drop), the failure report stays until Enter; started
    # from cmd, which keeps the window, the run ends at once as everywhere else.
    folder, answers, report = failure(tmp_path)
    (tmp_path / "broken.pdf").write_bytes(b"%PDF-1.4\nthis is not a document\n")
    tool = windows_path(folder / "pdf-docinfo.exe")
    child = console(tmp_path, *(["cmd", "/c", tool] if shared else [tool]), "broken.pdf")
    for answer in answers:
        child.expect_exact("display metadata):")
        child.send(answer + "\r")
    child.expect_exact(report)
    if shared:
        child.expect(pexpect.EOF)
        assert CLOSING.strip() not in child.before
    else:
        child.expect_exact(CLOSING.strip())
        assert child.isalive()
        child.send("\r")
        child.expect(pexpect.EOF)
    child.close()
    assert child.exitstatus == 1


def test_console_shows_japanese_through_the_wide_console_api(tmp_path):
    (tmp_path / "report.pdf").write_bytes(pdf_bytes(info="/Title <FEFF65E5672C8A9E>"))
    child = console(tmp_path, windows_path(FOLDER / "pdf-docinfo.exe"), "report.pdf")
    child.expect_exact("display metadata):")
    child.send("x\r")
    child.expect_exact("メタデータを表示します↓")
    child.expect_exact("/Title : 日本語")
    child.expect_exact(CLOSING.strip())
    child.send("\r")
    child.expect(pexpect.EOF)
    child.close()
    assert child.exitstatus == 0


def test_long_clearing_shows_a_working_sign_in_the_console(tmp_path):
    (tmp_path / "long.pdf").write_bytes(pdf_bytes(pages=12000))
    child = console(tmp_path, windows_path(FOLDER / "pdf-docinfo.exe"), "long.pdf")
    child.expect_exact("display metadata):")
    child.send("d\r")
    child.expect(r"(copying the document|clearing the copy|writing the copy)[^\r\n]* \.\.\.", timeout=120)
    child.expect_exact(CLOSING.strip(), timeout=120)
    child.send("\r")
    child.expect(pexpect.EOF)
    child.close()
    assert child.exitstatus == 0
    piped = run("long.pdf", cwd=tmp_path, input="d\n\n")
    assert (piped.returncode, piped.stderr) == (0, b"")
