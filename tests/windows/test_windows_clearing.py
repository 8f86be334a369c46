"""Clearing with the Windows build under Wine: the copy, its name, what it replaces and what
it refuses, encrypted, misread and damaged documents."""

import io
import os
import subprocess

import pytest
from pypdf import PdfReader

from test_clearing import CLEARING_CASES
from test_describing_data import DESCRIBED
from test_faithful_copy import PROTECTIONS, protected, show_encryption
from test_hostile import DAMAGED
from tool import (CLOSING, DELETING, FAILURE_LINE, MISREAD, PROMPT, SHOWING, encrypted_pdf_bytes, listing,
                  pdf_bytes)
from wine import PYTHON, crlf, echo, run, wine_env, windows_path

CLEARED = listing([("/Author", "e"), ("/Title", "")])


def clear(directory, name="report.pdf"):
    return run(name, cwd=directory, input="d\n\n")


def others(directory, *expected):
    """Names in `directory` other than `expected`: stray or temporary files."""
    return sorted(set(os.listdir(directory)) - set(expected))


@pytest.mark.parametrize("info, has_info, lines", CLEARING_CASES)
def test_copy_has_every_entry_emptied_and_author_e(tmp_path, info, has_info, lines):
    document = pdf_bytes(info=info, has_info=has_info, pages=2)
    (tmp_path / "report.pdf").write_bytes(document)
    result = clear(tmp_path)
    assert result.returncode == 0, result.stderr
    assert result.stdout.decode() == (
        echo(tmp_path / "report.pdf") + PROMPT + crlf(DELETING + SHOWING + listing(lines) + CLOSING))
    copy = PdfReader(tmp_path / "report_output.pdf")
    assert dict(copy.metadata) == dict(lines)
    assert len(copy.pages) == 2
    assert (tmp_path / "report.pdf").read_bytes() == document
    assert others(tmp_path, "report.pdf", "report_output.pdf") == []


def test_copy_of_a_copy_is_named_after_it(tmp_path):
    (tmp_path / "report_output.pdf").write_bytes(pdf_bytes())
    assert clear(tmp_path, "report_output.pdf").returncode == 0
    assert others(tmp_path, "report_output.pdf") == ["report_output_output.pdf"]


def test_earlier_copy_is_replaced(tmp_path):
    (tmp_path / "report.pdf").write_bytes(pdf_bytes())
    (tmp_path / "report_output.pdf").write_bytes(b"an earlier copy")
    assert clear(tmp_path).returncode == 0
    assert PdfReader(tmp_path / "report_output.pdf").metadata["/Author"] == "e"
    assert others(tmp_path, "report.pdf", "report_output.pdf") == []


def test_read_only_earlier_copy_is_refused(tmp_path):
    # No write permission is Windows' read-only attribute under Wine.
    (tmp_path / "report.pdf").write_bytes(pdf_bytes())
    (tmp_path / "report_output.pdf").write_bytes(b"kept by its owner")
    os.chmod(tmp_path / "report_output.pdf", 0o444)
    result = clear(tmp_path)
    assert result.returncode == 1
    assert result.stdout.decode().endswith(crlf(DELETING))
    assert "PermissionError" in result.stderr.decode()
    assert (tmp_path / "report_output.pdf").read_bytes() == b"kept by its owner"
    assert others(tmp_path, "report.pdf", "report_output.pdf") == []


def test_earlier_copy_open_in_another_program_is_kept_and_nothing_is_left(tmp_path):
    # Another Windows program (here Python's own open()) holds the earlier copy open without
    # letting it be deleted or replaced. (Wine, like Windows, needs pipes for its handles.)
    (tmp_path / "report.pdf").write_bytes(pdf_bytes())
    (tmp_path / "report_output.pdf").write_bytes(b"open elsewhere")
    holder = subprocess.Popen(
        ["wine", str(PYTHON), "-I", "-c",
         "import sys; f = open(sys.argv[1], 'rb'); print('open', flush=True); sys.stdin.read()",
         windows_path(tmp_path / "report_output.pdf")],
        stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
        # Its VC runtime is not beside it: Wine's own stands in.
        env=wine_env(WINEDLLOVERRIDES=""))
    try:
        assert holder.stdout.readline().strip() == b"open"
        result = clear(tmp_path)
    finally:
        holder.communicate(b"", timeout=60)
    assert result.returncode == 1
    assert result.stdout.decode().endswith(crlf(DELETING))
    assert "PermissionError" in result.stderr.decode()
    assert (tmp_path / "report_output.pdf").read_bytes() == b"open elsewhere"
    assert others(tmp_path, "report.pdf", "report_output.pdf") == []


@pytest.mark.parametrize("algorithm", ["RC4-40", "RC4-128", "AES-128", "AES-256"])
def test_encrypted_with_empty_user_password_lists_and_clears(tmp_path, algorithm):
    document = encrypted_pdf_bytes(algorithm)
    (tmp_path / "in.pdf").write_bytes(document)
    shown = run("in.pdf", cwd=tmp_path, input="x\n\n")
    assert shown.returncode == 0, shown.stderr
    assert crlf("/Title : secret title\n") in shown.stdout.decode()

    cleared = run("in.pdf", cwd=tmp_path, input="d\n\n")
    assert cleared.returncode == 0, cleared.stderr
    assert cleared.stdout.decode().endswith(crlf("/Author : e\n/Title : \n" + CLOSING))
    assert (tmp_path / "in.pdf").read_bytes() == document


@pytest.mark.parametrize("reply", ["x", "d"])
def test_encrypted_with_a_user_password_fails_and_writes_nothing(tmp_path, reply):
    document = encrypted_pdf_bytes("AES-256", user_password="user")
    (tmp_path / "in.pdf").write_bytes(document)
    result = run("in.pdf", cwd=tmp_path, input=f"{reply}\n\n")
    assert result.returncode == 1
    assert "FileNotDecryptedError" in result.stderr.decode()
    assert (tmp_path / "in.pdf").read_bytes() == document
    assert os.listdir(tmp_path) == ["in.pdf"]


@pytest.mark.parametrize("name", DAMAGED)
def test_damaged_document_fails_cleanly_or_works(tmp_path, name):
    (tmp_path / "in.pdf").write_bytes(DAMAGED[name])
    result = run("in.pdf", cwd=tmp_path, input="d\n\n")
    assert result.returncode in (0, 1), result
    if result.returncode == 1:
        last = result.stderr.decode(errors="replace").strip().splitlines()[-1]
        assert FAILURE_LINE.match(last.strip()), result.stderr
        assert not result.stdout.decode().endswith(crlf(CLOSING))
        assert not (tmp_path / "in_output.pdf").exists()
    else:
        assert PdfReader(tmp_path / "in_output.pdf").metadata["/Author"] == "e"
    assert (tmp_path / "in.pdf").read_bytes() == DAMAGED[name]
    assert others(tmp_path, "in.pdf", "in_output.pdf") == []


def test_copy_holds_nothing_that_only_describes_the_document(tmp_path):
    (tmp_path / "in.pdf").write_bytes(DESCRIBED)
    result = run("in.pdf", cwd=tmp_path, input="d\n\n")
    assert result.returncode == 0, result.stderr
    copy = (tmp_path / "in_output.pdf").read_bytes()
    for gone in (b"/Metadata", b"/PieceInfo", b"/PTEX.FileName", b"ILLUSTRATOR-USER", b"FIGURE-AUTHOR"):
        assert gone not in copy, gone
    assert len(PdfReader(io.BytesIO(copy)).pages) == 1


@pytest.mark.parametrize("qpdf_arguments, revision, key_bits", PROTECTIONS)
def test_copy_keeps_the_inputs_protection(tmp_path, qpdf_arguments, revision, key_bits):
    source = protected(tmp_path, qpdf_arguments, "generate")
    result = run("in.pdf", cwd=tmp_path, input="d\n\n")
    assert result.returncode == 0, result.stderr
    copy = tmp_path / "in_output.pdf"
    assert show_encryption(copy) == show_encryption(source)
    encrypt = PdfReader(copy).trailer["/Encrypt"]
    assert (encrypt["/R"], encrypt.get("/Length", 40)) == (revision, key_bits)


@pytest.mark.parametrize("name", MISREAD)
def test_misread_document_is_refused_and_nothing_written(tmp_path, name):
    build, loss = MISREAD[name]
    (tmp_path / "in.pdf").write_bytes(build())
    result = run("in.pdf", cwd=tmp_path, input="d\n\n")
    assert result.returncode == 1
    assert result.stdout.decode().endswith(crlf(DELETING.split("\n")[0] + "\n"))
    last = result.stderr.decode(errors="replace").strip().splitlines()[-1]
    assert last.startswith("pypdf.errors.PdfReadError: ") and loss in last
    assert others(tmp_path, "in.pdf") == []
