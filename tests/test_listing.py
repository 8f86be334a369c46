"""Listing the document information of the input (any reply but "d")."""

import pytest
from pypdf import PdfReader

from tool import CLOSING, NOTHING_DESCRIBING, PROMPT, SHOWING, listing, pdf_bytes


# Documents and the listing lines they give; None: each entry as pypdf renders its value (a
# name, number, date, boolean, hexadecimal, indirect or UTF-16 string), whatever a release of
# pypdf makes its text.
LISTING_CASES = [
    pytest.param("", False, [], id="no-info"),
    pytest.param("", True, [], id="empty-info"),
    pytest.param(
        "/Trapped /True /Count 3 /Real 1.50 /CreationDate (D:20240102030405+09'00') "
        "/Flag true /Empty () /Hex <48656C6C6F> /Ref 4 0 R /Japanese <FEFF65E5672C8A9E>",
        True, None, id="value-types"),
    pytest.param(
        # UTF-16 so that LF, CR, ESC, NUL, DEL and a C1 control all reach the listing.
        "/Title <FEFF0061000A002F0046006F0072006700650064000D001B005B0032004A0000007F009B005C>"
        " /Evil#0A#1B#5B1mKey (v)",
        True,
        [("/Title", "a\\n/Forged\\r\\x1b[2J\\x00\\x7f\\x9b\\"), ("/Evil\\n\\x1b[1mKey", "v")],
        id="control-characters"),
]


@pytest.mark.parametrize("info, has_info, lines", LISTING_CASES)
def test_listing_shows_each_entry_as_pypdf_renders_it(target, tmp_path, info, has_info, lines):
    (tmp_path / "in.pdf").write_bytes(
        pdf_bytes(info=info, has_info=has_info, objects=["(via reference)"]))
    if lines is None:
        lines = [(k, str(v)) for k, v in PdfReader(tmp_path / "in.pdf").metadata.items()]
        assert ("/Ref", "via reference") in lines and ("/Japanese", "日本語") in lines and len(lines) == 9
    result = target.run("in.pdf", cwd=tmp_path, input="x\n\n")
    assert (result.returncode, result.stderr.decode()) == (0, target.text(NOTHING_DESCRIBING))
    assert result.stdout.decode() == target.echo(tmp_path / "in.pdf") + target.text(
        PROMPT + SHOWING + listing(lines) + CLOSING)


def test_info_that_is_not_a_dictionary_is_a_failure_after_the_heading(target, tmp_path):
    document = pdf_bytes(objects=["(just a string)"]).replace(b"/Info 3 0 R", b"/Info 4 0 R")
    (tmp_path / "in.pdf").write_bytes(document)
    result = target.run("in.pdf", cwd=tmp_path, input="x\n\n")
    assert result.returncode == 1
    assert result.stdout.decode().endswith(target.text(SHOWING))
    assert "document information dictionary" in result.stderr.decode()
