"""The portable Linux tool, unpacked from its tarball, in other distributions (Debian 11 and 13
roots) and, for a short set, on arm64 under qemu: the dialogue, listing, clearing, protection,
refusals, the output copy, isolation from the machine's Python, and the closing pauses."""

import os
import resource
import subprocess

import pexpect
import pytest
from pypdf import PdfReader

from test_clearing import CLEARING_CASES
from test_dialogue import PLANTED
from test_faithful_copy import PROTECTIONS, protected, show_encryption
from test_listing import LISTING_CASES
from tool import (CLOSING, DELETING, FAILURE_LINE, MISREAD, NO_ARGUMENT, NOT_PDF, PROMPT, SHOWING, echo,
                  encrypted_pdf_bytes, listing, pdf_bytes)

CLEARED = listing([("/Author", "e"), ("/Title", "")])


def others(directory, *expected):
    return sorted(set(os.listdir(directory)) - set(expected))


def test_no_argument_says_how_to_use_and_ends(target, anywhere, tmp_path):
    result = target.run(cwd=tmp_path)
    assert (result.returncode, result.stdout, result.stderr) == (0, NO_ARGUMENT.encode(), b"")


@pytest.mark.parametrize("name, ext", [("REPORT.PDF", ".PDF"), ("report.pdf.bak", ".bak"), ("report", "")])
def test_format_gate_rejects_anything_but_dot_pdf(target, tmp_path, name, ext):
    (tmp_path / name).write_bytes(pdf_bytes())
    result = target.run(name, cwd=tmp_path, input="d\n\n")
    assert (result.returncode, result.stderr) == (0, b"")
    assert result.stdout.decode() == echo(tmp_path / name, ext) + NOT_PDF


@pytest.mark.parametrize("info, has_info, lines", LISTING_CASES)
def test_listing_shows_each_entry_as_pypdf_renders_it(target, tmp_path, info, has_info, lines):
    (tmp_path / "report.pdf").write_bytes(pdf_bytes(info=info, has_info=has_info, objects=["(via reference)"]))
    result = target.run("report.pdf", cwd=tmp_path, input="x\n\n")
    assert (result.returncode, result.stderr) == (0, b"")
    assert result.stdout.decode() == echo(tmp_path / "report.pdf") + PROMPT + SHOWING + listing(lines) + CLOSING


@pytest.mark.parametrize("info, has_info, lines", CLEARING_CASES)
def test_copy_has_every_entry_emptied_and_author_e(target, anywhere, tmp_path, info, has_info, lines):
    document = pdf_bytes(info=info, has_info=has_info, pages=2)
    (tmp_path / "report.pdf").write_bytes(document)
    result = target.run("report.pdf", cwd=tmp_path, input="d\n\n")
    assert (result.returncode, result.stderr) == (0, b"")
    assert result.stdout.decode() == (
        echo(tmp_path / "report.pdf") + PROMPT + DELETING + SHOWING + listing(lines) + CLOSING)
    assert dict(PdfReader(tmp_path / "report_output.pdf").metadata) == dict(lines)
    assert (tmp_path / "report.pdf").read_bytes() == document
    assert others(tmp_path, "report.pdf", "report_output.pdf") == []


def test_encrypted_document_is_listed_and_cleared(target, anywhere, tmp_path):
    (tmp_path / "in.pdf").write_bytes(encrypted_pdf_bytes("AES-256"))
    shown = target.run("in.pdf", cwd=tmp_path, input="x\n\n")
    assert shown.returncode == 0, shown.stderr
    assert "/Title : secret title\n" in shown.stdout.decode()
    cleared = target.run("in.pdf", cwd=tmp_path, input="d\n\n")
    assert cleared.returncode == 0, cleared.stderr
    assert cleared.stdout.decode().endswith(CLEARED + CLOSING)
    assert PdfReader(tmp_path / "in_output.pdf").is_encrypted


@pytest.mark.parametrize("qpdf_arguments, revision, key_bits", PROTECTIONS)
def test_copy_keeps_the_inputs_protection(target, tmp_path, qpdf_arguments, revision, key_bits):
    source = protected(tmp_path, qpdf_arguments, "generate")
    result = target.run("in.pdf", cwd=tmp_path, input="d\n\n")
    assert result.returncode == 0, result.stderr
    assert show_encryption(tmp_path / "in_output.pdf") == show_encryption(source)
    encrypt = PdfReader(tmp_path / "in_output.pdf").trailer["/Encrypt"]
    assert (encrypt["/R"], encrypt.get("/Length", 40)) == (revision, key_bits)


@pytest.mark.parametrize("name", MISREAD)
def test_misread_document_is_refused_and_nothing_written(target, tmp_path, name):
    build, loss = MISREAD[name]
    (tmp_path / "in.pdf").write_bytes(build())
    result = target.run("in.pdf", cwd=tmp_path, input="d\n\n")
    assert result.returncode == 1
    last = result.stderr.decode().splitlines()[-1]
    assert FAILURE_LINE.match(last) and loss in last
    assert others(tmp_path, "in.pdf") == []


def test_earlier_copy_and_links_are_replaced_never_written_through(target, tmp_path):
    (tmp_path / "report.pdf").write_bytes(pdf_bytes())
    (tmp_path / "other.pdf").write_bytes(b"another file")
    os.symlink("other.pdf", tmp_path / "report_output.pdf")
    assert target.run("report.pdf", cwd=tmp_path, input="d\n\n").returncode == 0
    assert (tmp_path / "other.pdf").read_bytes() == b"another file"
    assert PdfReader(tmp_path / "report_output.pdf").metadata["/Author"] == "e"


def test_output_name_that_is_the_input_is_refused(target, tmp_path):
    (tmp_path / "report.pdf").write_bytes(pdf_bytes())
    os.link(tmp_path / "report.pdf", tmp_path / "report_output.pdf")
    result = target.run("report.pdf", cwd=tmp_path, input="d\n\n")
    assert result.returncode == 1
    assert "SameFileError" in result.stderr.decode()


def test_failed_write_leaves_nothing_and_keeps_the_earlier_copy(target, tmp_path):
    (tmp_path / "report.pdf").write_bytes(pdf_bytes(pages=200))
    (tmp_path / "report_output.pdf").write_bytes(b"an earlier copy")
    result = target.run("report.pdf", cwd=tmp_path, input="d\n\n",
                        preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_FSIZE, (4096, 4096)))
    assert result.returncode == 1
    assert "File too large" in result.stderr.decode()
    assert (tmp_path / "report_output.pdf").read_bytes() == b"an earlier copy"
    assert others(tmp_path, "report.pdf", "report_output.pdf") == []


def test_machines_python_setup_changes_nothing_and_nothing_is_written_into_the_folder(target, tmp_path):
    folder = target.host_path(os.path.dirname(target.tool))
    before = sorted((p, p.stat().st_mtime_ns) for p in folder.rglob("*"))
    docs, work, home = tmp_path / "docs", tmp_path / "work", tmp_path / "home"
    for directory in (docs, work, home / ".local/lib/python3.11/site-packages"):
        directory.mkdir(parents=True)
    marker = tmp_path / "planted-ran"
    for where in (docs, work, home / ".local/lib/python3.11/site-packages"):
        for module in ("pypdf", "sitecustomize", "usercustomize", "site", "encodings", "io"):
            (where / f"{module}.py").write_text(PLANTED.format(marker=str(marker)))
    (docs / "report.pdf").write_bytes(pdf_bytes())
    hostile = dict(HOME=str(home), PYTHONPATH=f"{docs}:{work}", PYTHONHOME=str(work),
                   PYTHONSTARTUP=str(work / "site.py"), PYTHONIOENCODING="latin-1", PYTHONUTF8="0",
                   PYTHONINSPECT="1", PYTHONVERBOSE="1", PYTHONUSERBASE=str(work), PYTHONWARNINGS="error")
    result = target.run("../docs/report.pdf", cwd=work, env=hostile, input="d\n\n")
    assert (result.returncode, result.stderr) == (0, b"")
    assert result.stdout.decode() == (echo(docs / "report.pdf") + PROMPT + DELETING + SHOWING + CLEARED + CLOSING)
    assert not marker.exists()
    assert sorted((p, p.stat().st_mtime_ns) for p in folder.rglob("*")) == before


@pytest.mark.parametrize("through_shell, pauses", [(True, False), (False, True)],
                         ids=["shell", "window-of-its-own"])
def test_failure_pauses_only_where_the_window_closes_with_the_tool(target, tmp_path, through_shell, pauses):
    (tmp_path / "broken.pdf").write_bytes(b"not a PDF")
    command = target.command(["broken.pdf"], tmp_path, {"PATH": "/usr/bin:/bin"})
    if through_shell:
        # chroot runs bash inside the root, which starts the tool.
        tool = command.index(target.tool)
        command[tool:] = ["/bin/bash", "-c", '"$@"; exit $?', "bash", *command[tool:]]
    child = pexpect.spawn(command[0], command[1:], timeout=60, encoding="utf-8")
    child.expect_exact(PROMPT)
    child.sendline("x")
    child.expect_exact("pypdf.errors.")
    if pauses:
        child.expect_exact(CLOSING.rstrip("\n"))
        assert child.isalive()
        child.sendline("")
    else:
        assert CLOSING.rstrip("\n") not in child.read()
    child.expect(pexpect.EOF)
    child.close()
    assert child.exitstatus == 1


def test_copy_keeps_every_page_and_is_sound(target, anywhere, tmp_path):
    document = pdf_bytes(info="/Author (A) /Title (T)", pages=3)
    (tmp_path / "report.pdf").write_bytes(document)
    assert target.run("report.pdf", cwd=tmp_path, input="d\n\n").returncode == 0
    ours = PdfReader(tmp_path / "report_output.pdf")
    assert [p.extract_text() for p in ours.pages] == ["Page 1", "Page 2", "Page 3"]
    assert subprocess.run(["qpdf", "--check", tmp_path / "report_output.pdf"], capture_output=True).returncode == 0
