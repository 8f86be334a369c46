"""The file system around a run: links, permissions, special files, undecodable names,
termination while the runtime loads."""

import os
import signal
import subprocess

import pytest
from pypdf import PdfReader

from tool import CLOSING, DELETING, PROMPT, SHOWING, listing, output_until, pdf_bytes, processes_holding, run

CLEARED = listing([("/Author", "e"), ("/Title", "")])


@pytest.mark.posix
def test_parent_step_after_a_link_follows_the_link(target, tmp_path):
    # top/link -> ../real/sub: top/link/../a.pdf is real/a.pdf to the system, not top/a.pdf.
    (tmp_path / "top").mkdir()
    (tmp_path / "real/sub").mkdir(parents=True)
    os.symlink("../real/sub", tmp_path / "top/link")
    (tmp_path / "real/a.pdf").write_bytes(pdf_bytes())
    decoy = pdf_bytes(info="/Author (decoy)")
    (tmp_path / "top/a.pdf").write_bytes(decoy)

    result = target.run("top/link/../a.pdf", cwd=tmp_path, input="d\n\n")
    assert result.returncode == 0, result.stderr
    assert result.stdout.decode() == (
        target.echo(tmp_path / "real/a.pdf") + PROMPT + DELETING + SHOWING + CLEARED + CLOSING)
    assert PdfReader(tmp_path / "real/a_output.pdf").metadata["/Author"] == "e"
    assert not (tmp_path / "top/a_output.pdf").exists()
    assert (tmp_path / "top/a.pdf").read_bytes() == decoy


@pytest.mark.posix
@pytest.mark.parametrize("input_mode, umask, copy_mode", [
    (0o600, 0o022, 0o600),
    (0o644, 0o022, 0o644),
    (0o664, 0o027, 0o640),
])
def test_copy_gets_the_inputs_permissions_less_the_umask(target, tmp_path, input_mode, umask, copy_mode):
    (tmp_path / "report.pdf").write_bytes(pdf_bytes())
    os.chmod(tmp_path / "report.pdf", input_mode)
    (tmp_path / "report_output.pdf").write_bytes(b"an earlier copy")
    os.chmod(tmp_path / "report_output.pdf", 0o666)
    result = target.run("report.pdf", cwd=tmp_path, input="d\n\n", preexec_fn=lambda: os.umask(umask))
    assert result.returncode == 0, result.stderr
    assert os.stat(tmp_path / "report_output.pdf").st_mode & 0o7777 == copy_mode


def test_write_protected_earlier_copy_is_refused(nobody):
    work = nobody.directory("protected")
    (work / "report.pdf").write_bytes(pdf_bytes())
    (work / "report_output.pdf").write_bytes(b"kept by its owner")
    for name in ("report.pdf", "report_output.pdf"):
        nobody.own(work / name)
    os.chmod(work / "report_output.pdf", 0o444)
    before = sorted(os.listdir(work))

    result = run("report.pdf", cwd=work, input="d\n\n", tool=nobody.tool, preexec_fn=nobody.become)
    assert result.returncode == 1
    assert result.stdout.decode().endswith(DELETING)
    assert "PermissionError" in result.stderr.decode()
    assert str(work / "report_output.pdf") in result.stderr.decode()
    assert (work / "report_output.pdf").read_bytes() == b"kept by its owner"
    assert os.stat(work / "report_output.pdf").st_mode & 0o777 == 0o444
    assert sorted(os.listdir(work)) == before


def test_directory_that_may_be_written_but_not_read_takes_the_copy(nobody):
    work = nobody.directory("write-only")
    (work / "report.pdf").write_bytes(pdf_bytes())
    nobody.own(work / "report.pdf")
    os.chmod(work, 0o333)

    result = run("report.pdf", cwd=work, input="d\n\n", tool=nobody.tool, preexec_fn=nobody.become)
    assert result.returncode == 0, result.stderr
    assert result.stdout.decode().endswith(DELETING + SHOWING + CLEARED + CLOSING)
    assert sorted(os.listdir(work)) == ["report.pdf", "report_output.pdf"]


@pytest.mark.posix
@pytest.mark.parametrize("reply", ["x", "d"])
@pytest.mark.parametrize("kind", ["fifo", "link-to-dev-zero", "link-to-dev-null"])
def test_input_that_is_not_a_regular_file_fails_before_reading(target, tmp_path, kind, reply):
    if kind == "fifo":
        os.mkfifo(tmp_path / "x.pdf")
    else:
        os.symlink("/dev/" + kind.rsplit("-", 1)[1], tmp_path / "x.pdf")
    result = target.run("x.pdf", cwd=tmp_path, input=f"{reply}\n\n", timeout=30)
    assert result.returncode == 1
    heading = DELETING.splitlines()[0] + "\n" if reply == "d" else SHOWING
    assert result.stdout.decode() == target.echo(tmp_path / "x.pdf") + PROMPT + heading
    assert result.stderr.decode().endswith(f"Not a regular file: '{tmp_path / 'x.pdf'}'\n")
    assert os.listdir(tmp_path) == ["x.pdf"]


@pytest.mark.parametrize("reply", ["x", "d"])
def test_no_file_is_held_open_while_the_tool_waits_to_close(target, tmp_path, reply):
    # While the window stays open its user may move or delete the document or its copy: on
    # Windows a file some process holds open cannot be.
    (tmp_path / "report.pdf").write_bytes(pdf_bytes())
    child = subprocess.Popen(target.command([b"report.pdf"], tmp_path), cwd=tmp_path, env=target.process_env(),
                             stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    try:
        child.stdin.write(f"{reply}\n".encode())
        child.stdin.flush()
        output_until(child, target.text(CLOSING).encode())
        holding = processes_holding(tmp_path / "report.pdf", tmp_path / "report_output.pdf")
        child.communicate(b"\n", timeout=60)
    finally:
        child.kill()
    assert child.returncode == 0
    assert holding == []


@pytest.mark.posix
@pytest.mark.parametrize("signum", [signal.SIGTERM, signal.SIGHUP])
def test_termination_while_the_runtime_loads_is_a_failure(target, tmp_path, signum):
    # Blocked before exec, the signal is pending when the tool starts: it arrives while the
    # runtime and pypdf load, however fast the machine is.
    (tmp_path / "report.pdf").write_bytes(pdf_bytes())
    child = subprocess.Popen(
        target.command([b"report.pdf"], tmp_path), cwd=tmp_path, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
        stderr=subprocess.PIPE, preexec_fn=lambda: signal.pthread_sigmask(signal.SIG_BLOCK, [signum]))
    child.send_signal(signum)
    stdout, stderr = child.communicate(b"x\n\n", timeout=60)
    assert child.returncode == 1, stderr
    assert stdout == b""
    assert stderr.decode().endswith(f"SystemExit: terminated by signal {int(signum)}\n")


@pytest.mark.posix
def test_c1_bytes_of_an_undecodable_name_are_escaped(target, tmp_path):
    name = b"\x9b2J\x80 caf\xe9 \xa0.pdf"
    (tmp_path / os.fsdecode(name)).write_bytes(pdf_bytes())
    result = target.run(name, cwd=tmp_path, input="d\n\n")
    assert result.returncode == 0, result.stderr
    assert result.stdout.startswith(
        b"file path: " + os.fsencode(tmp_path) + b"/\\x9b2J\\x80 caf\xe9 \xa0.pdf\n")
    assert (tmp_path / os.fsdecode(b"\x9b2J\x80 caf\xe9 \xa0_output.pdf")).exists()
