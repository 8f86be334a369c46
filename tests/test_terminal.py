"""The dialogue on a real terminal: Ctrl+C at the prompts, text under any locale, the pause
after a failure where the terminal's window closes with the tool, and the sign of work on a long
clearing."""

import io
import os
import re
import shutil
import signal

import pexpect
import pytest

from targets import Native
from tool import CLOSING, DELETING, PROMPT, SHOWING, TOOL, echo, lasting_document, pdf_bytes, run


def spawn(tmp_path, *args, through_shell=True, target=Native(), **env):
    """Starts the tool on a new pseudo-terminal. Through a shell, as a user at a prompt starts it;
    without, the tool leads the terminal's session as under a terminal program's window, which
    closes when the tool ends."""
    command = [os.fsdecode(part) for part in target.command(list(args), tmp_path, env, shell=through_shell)]
    return pexpect.spawn(command[0], command[1:], cwd=str(tmp_path), env=target.process_env(env),
                         timeout=60, encoding="utf-8", preexec_fn=default_sigint)


def default_sigint():
    # As a terminal program starts its shell: with Ctrl+C's default action, even when this suite
    # runs in a background job, whose ignored SIGINT every child would inherit.
    signal.signal(signal.SIGINT, signal.SIG_DFL)


def finish(child):
    child.expect(pexpect.EOF)
    child.close()
    return child.exitstatus, child.signalstatus


@pytest.mark.posix
@pytest.mark.parametrize("answers", [[], ["x"]], ids=["operation-prompt", "closing-pause"])
@pytest.mark.parametrize("through_shell", [True, False], ids=["shell", "window-of-its-own"])
def test_ctrl_c_at_a_prompt_is_a_failure_with_a_report_and_no_pause(target, tmp_path, answers, through_shell):
    (tmp_path / "report.pdf").write_bytes(pdf_bytes())
    child = spawn(tmp_path, "report.pdf", through_shell=through_shell, target=target)
    child.expect_exact(PROMPT)
    for answer in answers:
        child.sendline(answer)
        child.expect_exact(CLOSING.rstrip("\n"))
    child.sendintr()
    child.expect_exact("KeyboardInterrupt")
    assert finish(child) == (1, None)


def test_terminal_shows_japanese_and_escapes_controls_under_c_locale(tmp_path):
    (tmp_path / "report.pdf").write_bytes(pdf_bytes(info="/Title <FEFF65E5001B005B0032004A000A>"))
    child = spawn(tmp_path, "report.pdf", LC_ALL="C", LANG="C")
    child.expect_exact(PROMPT)
    child.sendline("x")
    child.expect_exact(CLOSING.rstrip("\n"))
    child.sendline("")
    on_terminal = child.before
    assert finish(child) == (0, None)

    expected = SHOWING.replace("\n", "\r\n") + "/Title : 日\\x1b[2J\\n\r\n"
    assert expected in on_terminal
    piped = run("report.pdf", cwd=tmp_path, input="x\n\n", env=dict(os.environ, LC_ALL="C"))
    assert expected.replace("\r\n", "\n") in piped.stdout.decode()


def broken_document(target, tmp_path):
    return target, ["x"], "pypdf.errors."


def runtime_missing(target, tmp_path):
    shutil.copy2(TOOL, tmp_path / "pdf-docinfo")  # without the runtime beside it
    return Native(tool=tmp_path / "pdf-docinfo"), [], "pdf-docinfo: the Python environment is missing"


@pytest.mark.posix
@pytest.mark.parametrize("failure", [broken_document, pytest.param(runtime_missing, marks=pytest.mark.native)])
@pytest.mark.parametrize("through_shell, pauses", [(True, False), (False, True)],
                         ids=["shell", "window-of-its-own"])
def test_failure_pauses_only_where_the_window_closes_with_the_tool(target, tmp_path, failure, through_shell,
                                                                   pauses):
    started, answers, report = failure(target, tmp_path)
    (tmp_path / "broken.pdf").write_bytes(b"not a PDF")
    child = spawn(tmp_path, "broken.pdf", through_shell=through_shell, target=started)
    for answer in answers:
        child.expect_exact(PROMPT)
        child.sendline(answer)
    child.expect_exact(report)
    if pauses:
        child.expect_exact(CLOSING.rstrip("\n"))
        assert child.isalive()
        child.sendline("")
    else:
        assert CLOSING.rstrip("\n") not in child.read()
    assert finish(child) == (1, None)


def screen_lines(raw):
    """The lines a terminal shows for `raw` output: a carriage return goes back to the start of
    the line, and what follows overwrites it."""
    lines = []
    for raw_line in raw.replace("\r\n", "\n").split("\n"):
        line = []
        column = 0
        for c in raw_line:
            if c == "\r":
                column = 0
                continue
            line[column:column + 1] = [c]
            column += 1
        lines.append("".join(line).rstrip(" "))
    return lines


@pytest.fixture(scope="module")
def long_document(tmp_path_factory):
    """A document whose clearing takes three seconds at least on this machine: the sign shows
    after one."""
    return lasting_document(tmp_path_factory.mktemp("long"), 3.0, run)


def cleared_on_a_terminal(document):
    """What the terminal was sent while the tool cleared `document` on it, answered as a user
    answers; the run must complete."""
    child = spawn(document.parent, document.name)
    child.logfile_read = shown = io.StringIO()
    child.expect_exact(PROMPT)
    child.sendline("d")
    child.expect_exact(CLOSING.rstrip("\n"))
    child.sendline("")
    assert finish(child) == (0, None)
    return shown.getvalue()


def test_long_clearing_shows_a_working_sign_and_leaves_only_the_dialogue(long_document):
    raw = cleared_on_a_terminal(long_document)
    assert re.search(r"\r(copying the document|clearing the copy|writing the copy)[^\r\n]* \.\.\.", raw)
    dialogue = (echo(long_document).replace("\n", "\r\n") + PROMPT + "d\r\n"
                + (DELETING + SHOWING + "/Author : e\n/Title : \n" + CLOSING).replace("\n", "\r\n"))
    assert screen_lines(raw) == screen_lines(dialogue) + [""]


@pytest.fixture(scope="module")
def warned_document(tmp_path_factory):
    """A document too large to be read whole, so that its objects are read as they are copied,
    whose copying lasts past the second after which the sign shows; its trailer counts fewer
    objects than it has, which pypdf says once it has copied them."""
    pad = b"<< /Length %d >>\nstream\n" % (17 << 20) + b"\0" * (17 << 20) + b"\nendstream"
    document = lasting_document(tmp_path_factory.mktemp("warned"), 3.0, run, catalog_extra="/Pad 4 0 R",
                                objects=[pad])
    document.write_bytes(re.sub(rb"/Size \d+", b"/Size 3", document.read_bytes()))
    return document


def test_warnings_during_a_long_clearing_stand_on_lines_of_their_own(warned_document):
    raw = cleared_on_a_terminal(warned_document)
    assert re.search(r"\rcopying the document[^\r\n]* \.\.\.\r +\rObject count", raw)
    dialogue = screen_lines(echo(warned_document) + PROMPT + "d\n" + DELETING + SHOWING
                            + "/Author : e\n/Title : \n" + CLOSING)
    screen = screen_lines(raw)
    warnings = [line for line in screen if line not in dialogue]
    assert len(warnings) == 1 and re.fullmatch(r"Object count \d+ exceeds defined trailer size 3", warnings[0]), \
        warnings
    assert [line for line in screen if line in dialogue] == dialogue + [""]


def test_long_clearing_through_pipes_adds_nothing(long_document):
    result = run("long.pdf", cwd=long_document.parent, input="d\n\n", timeout=120)
    assert (result.returncode, result.stderr) == (0, b"")
    assert result.stdout.decode() == (echo(long_document) + PROMPT + DELETING + SHOWING
                                      + "/Author : e\n/Title : \n" + CLOSING)
