"""The Windows build keeps a document's promises as the Linux one does: conforming documents
give copies that veraPDF passes, signed ones give unsigned copies and say so, a document opened
only as its owner is refused, and every copy starts with a header."""

import os
import shutil

import pytest

from judges import CONFORMING, FIXTURES, SIGNED, assert_conforming_copies, assert_unsigned_copy, signed_note
from test_faithful_copy import HEADERS, OWNER_ONLY, encrypted
from tool import CLOSING, DELETING, PROMPT, SHOWING, pdf_bytes
from wine import crlf, echo, run


def test_conforming_documents_give_conforming_copies(tmp_path):
    for name in CONFORMING:
        shutil.copy(FIXTURES / name, tmp_path / name)
        result = run(name, cwd=tmp_path, input="d\n\n")
        assert result.returncode == 0, (name, result.stderr)
    assert_conforming_copies(tmp_path)


@pytest.mark.parametrize("name", SIGNED)
def test_copy_of_a_signed_document_keeps_no_signature(tmp_path, name):
    shutil.copy(FIXTURES / name, tmp_path / name)
    result = run(name, cwd=tmp_path, input="d\n\n")
    assert result.returncode == 0, result.stderr
    stdout = result.stdout.decode()
    assert stdout.startswith(echo(tmp_path / name) + PROMPT + crlf(DELETING + SHOWING))
    assert stdout.endswith(crlf(CLOSING))
    assert result.stderr.decode().splitlines().count(signed_note(SIGNED[name])) == 1
    assert_unsigned_copy(tmp_path / name, tmp_path / name.replace(".pdf", "_output.pdf"), SIGNED[name])


@pytest.mark.parametrize("qpdf_arguments", OWNER_ONLY)
def test_document_that_asks_for_a_password_is_not_copied_without_it(tmp_path, qpdf_arguments):
    encrypted(tmp_path, qpdf_arguments)
    result = run("in.pdf", cwd=tmp_path, input="d\n\n")
    assert result.returncode == 1
    assert result.stdout.decode().endswith(crlf(DELETING.split("\n")[0] + "\n"))
    assert "only as its owner" in result.stderr.decode().splitlines()[-1]
    assert os.listdir(tmp_path) == ["in.pdf"]


@pytest.mark.parametrize("before, header, expected", HEADERS)
def test_copy_always_starts_with_a_header(tmp_path, before, header, expected):
    (tmp_path / "in.pdf").write_bytes(before + pdf_bytes(header=header, pages=1))
    result = run("in.pdf", cwd=tmp_path, input="d\n\n")
    assert result.returncode == 0, result.stderr
    assert (tmp_path / "in_output.pdf").read_bytes().startswith(expected)
