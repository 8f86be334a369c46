"""Hostile XMP packets neither crash, exhaust nor distort the clearing: a packet that cannot be
read safely, or that states what its schema does not allow, declares nothing, and the copy is
made as for a document without claims; packets in UTF-16 and UTF-32 declare what they say. A
document with a stream longer than pypdf's default limit, but within the file, clears whole."""

import pytest
from pypdf import PdfReader, apply_configuration

from hostile_xmp import (ENCODED, HOSTILE, UA1, bomb_in_object_stream, document, external_entity, large_attachment,
                         with_xmp)
from judges import catalog_xmp, identification, plain
from tool import CLOSING, DELETING, PROMPT, SHOWING, listing


def clear(target, tmp_path, data):
    (tmp_path / "in.pdf").write_bytes(data)
    result = target.run("in.pdf", cwd=tmp_path, input="d\n\n", timeout=120)
    assert result.returncode == 0, result.stderr[-2000:]
    assert result.stdout.decode() == target.echo(tmp_path / "in.pdf") + target.text(
        PROMPT + DELETING + SHOWING + listing([("/Author", "e"), ("/Title", "")]) + CLOSING)
    return catalog_xmp(tmp_path / "in_output.pdf")


# The content model that took a plain pypdf run down on every runtime the tool ships runs on every
# target, the short set's too.
@pytest.mark.parametrize("name", [pytest.param(name, marks=pytest.mark.short) if name.startswith("deep-content-model")
                                  else name for name in [*HOSTILE, *ENCODED]])
def test_copy_claims_only_what_a_packet_safely_and_validly_declares(target, tmp_path, name):
    claims = {**HOSTILE, **ENCODED}[name][1]
    copied = clear(target, tmp_path, document(name))
    if claims is None:
        assert copied is None
        return
    assert len(copied) < 4096
    for namespace, properties in claims.items():
        assert identification(copied, namespace) == properties


def test_external_entity_never_brings_its_file_into_anything(target, tmp_path):
    secret = tmp_path / "secret.txt"
    secret.write_text("SECRET-FILE-BYTES")
    (tmp_path / "in.pdf").write_bytes(with_xmp(external_entity(secret).encode()))
    result = target.run("in.pdf", cwd=tmp_path, input="d\n\n")
    assert result.returncode == 0, result.stderr
    for output in (result.stdout, result.stderr, plain(tmp_path / "in_output.pdf")):
        assert b"SECRET-FILE-BYTES" not in output
    assert catalog_xmp(tmp_path / "in_output.pdf") is None


def test_plain_packet_still_declares(target, tmp_path):
    copied = clear(target, tmp_path, with_xmp(UA1.encode()))
    assert identification(copied, "http://www.aiim.org/pdfua/ns/id/") == {"part": "1"}


def test_attachment_longer_than_pypdfs_default_limit_clears_byte_for_byte(target, tmp_path):
    data = large_attachment(tmp_path / "in.pdf")
    result = target.run("in.pdf", cwd=tmp_path, input="d\n\n", timeout=300)
    assert result.returncode == 0, result.stderr[-2000:]
    with apply_configuration(maximum_declared_stream_length=len(data)):
        (copied,) = PdfReader(tmp_path / "in_output.pdf").attachments["large.bin"]
    assert copied == data


@pytest.mark.parametrize("reply", ["x", "d"])
def test_zlib_bomb_in_an_object_stream_fails_cleanly_within_pypdfs_limit(target, tmp_path, reply):
    (tmp_path / "in.pdf").write_bytes(bomb_in_object_stream())
    result = target.run("in.pdf", cwd=tmp_path, input=f"{reply}\n\n")
    assert result.returncode == 1
    assert result.stderr.decode().splitlines()[-1].startswith("pypdf.errors.LimitReachedError: ")
    assert sorted(p.name for p in tmp_path.iterdir()) == ["in.pdf"]
