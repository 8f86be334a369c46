"""The Windows build in a console window of Wine's: the pause after a failure where the window
is its own, Japanese through the wide console API, the sign of work on a long clearing, and
Ctrl+C while the copy is written."""

import os
import shutil
import signal

import pexpect
import pytest

from tool import CLOSING, lasting_document, pdf_bytes, stopped_while_writing
from wine import FOLDER, run, runtime_names, wine_env, windows_path


def console(tmp_path, *command, env=None):
    """The tool in a console window of Wine's (a terminal stands for the window), in the
    suite's prefix or as `env` says."""
    return pexpect.spawn("wine", list(command), cwd=str(tmp_path), env=dict(env or wine_env(), LANG="C.UTF-8"),
                         timeout=60, encoding="utf-8", dimensions=(50, 300))


def waits_then_ends(child):
    """Expects the closing line with the tool still running, presses Enter; returns the tool's
    status."""
    child.expect_exact(CLOSING.strip())
    assert child.isalive()
    child.send("\r")
    child.expect(pexpect.EOF)
    child.close()
    return child.exitstatus


def broken_document(tmp_path):
    return FOLDER, ["x"], "pypdf.errors."


def runtime_missing(tmp_path):
    # A partial unpack: the standard library is missing.
    folder = tmp_path / "pdf-docinfo"
    shutil.copytree(FOLDER, folder)
    (folder / "runtime" / runtime_names()["zip"]).unlink()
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
        child.close()
        assert child.exitstatus == 1
    else:
        assert waits_then_ends(child) == 1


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
    # Three seconds at least under this Wine: the sign shows after one.
    lasting_document(tmp_path, 3.0, run)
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
    # Through a pipe no sign of work: only the line of what the clearing removed.
    assert piped.returncode == 0
    assert [line for line in piped.stderr.decode().splitlines() if not line.startswith("Removed from the copy: ")] == []


def test_ctrl_c_while_the_copy_is_written_leaves_the_earlier_copy_and_no_partial_file(tmp_path):
    document = lasting_document(tmp_path, 3.0, run).read_bytes()
    copy = tmp_path / "long_output.pdf"
    copy.write_bytes(b"an earlier copy")
    child = console(tmp_path, windows_path(FOLDER / "pdf-docinfo.exe"), "long.pdf")
    child.expect_exact("display metadata):")
    child.send("d\r")

    def read_the_console():
        try:
            child.read_nonblocking(65536, timeout=0)
        except pexpect.TIMEOUT:
            pass
    # Wine runs the tool in this process: stopped while the temporary copy stands, it is
    # interrupted as a user at the console would.
    assert stopped_while_writing(child.pid, child.isalive, copy, between=read_the_console)
    child.sendintr()
    os.kill(child.pid, signal.SIGCONT)
    child.expect_exact("KeyboardInterrupt", timeout=120)
    child.expect(pexpect.EOF, timeout=60)
    child.close()
    assert child.exitstatus == 1
    assert sorted(p.name for p in tmp_path.iterdir()) == ["long.pdf", "long_output.pdf"]
    assert copy.read_bytes() == b"an earlier copy"
    assert (tmp_path / "long.pdf").read_bytes() == document
