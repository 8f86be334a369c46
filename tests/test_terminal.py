"""The dialogue on a real terminal: Ctrl+C at the prompts, text under any locale."""

import os

import pexpect
import pytest

from tool import CLOSING, PROMPT, SHOWING, TOOL, pdf_bytes, run


def spawn(tmp_path, *args, **env):
    child = pexpect.spawn(str(TOOL), list(args), cwd=str(tmp_path), env=dict(os.environ, **env),
                          timeout=30, encoding="utf-8")
    return child


def finish(child):
    child.expect(pexpect.EOF)
    child.close()
    return child.exitstatus, child.signalstatus


@pytest.mark.parametrize("answers", [[], ["x"]], ids=["operation-prompt", "closing-pause"])
def test_ctrl_c_at_a_prompt_is_a_failure_with_a_report(tmp_path, answers):
    (tmp_path / "report.pdf").write_bytes(pdf_bytes())
    child = spawn(tmp_path, "report.pdf")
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
