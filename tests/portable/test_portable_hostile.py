"""The portable tool (whose runtime carries its own expat) under hostile XMP packets, a stream
longer than pypdf's default limit, and a fault in native code, in other distributions."""

import signal

import pytest
from pypdf import PdfReader, apply_configuration

from distro import BARE_ENV
from hostile_xmp import (ENCODED, HOSTILE, bomb_in_object_stream, document, external_entity, large_attachment,
                         with_xmp)
from judges import catalog_xmp, identification
from tool import CLOSING, DELETING, PROMPT, SHOWING, echo, listing, signalled_at_prompt


@pytest.mark.parametrize("name", [*HOSTILE, *ENCODED])
def test_copy_claims_only_what_a_packet_safely_and_validly_declares(target, tmp_path, name):
    (tmp_path / "in.pdf").write_bytes(document(name))
    result = target.run("in.pdf", cwd=tmp_path, input="d\n\n")
    assert result.returncode == 0, result.stderr[-2000:]
    assert result.stdout.decode() == (echo(tmp_path / "in.pdf") + PROMPT + DELETING + SHOWING
                                      + listing([("/Author", "e"), ("/Title", "")]) + CLOSING)
    copied = catalog_xmp(tmp_path / "in_output.pdf")
    claims = {**HOSTILE, **ENCODED}[name][1]
    if claims is None:
        assert copied is None
        return
    for namespace, properties in claims.items():
        assert identification(copied, namespace) == properties


def test_external_entity_never_brings_its_file_into_anything(target, tmp_path):
    secret = tmp_path / "secret.txt"
    secret.write_text("SECRET-FILE-BYTES")
    (tmp_path / "in.pdf").write_bytes(with_xmp(external_entity(secret).encode()))
    result = target.run("in.pdf", cwd=tmp_path, input="d\n\n")
    assert result.returncode == 0, result.stderr
    for output in (result.stdout, result.stderr, (tmp_path / "in_output.pdf").read_bytes()):
        assert b"SECRET-FILE-BYTES" not in output


def test_attachment_longer_than_pypdfs_default_limit_clears_byte_for_byte(target, tmp_path):
    data = large_attachment(tmp_path / "in.pdf")
    result = target.run("in.pdf", cwd=tmp_path, input="d\n\n", timeout=300)
    assert result.returncode == 0, result.stderr[-2000:]
    with apply_configuration(maximum_declared_stream_length=len(data)):
        (copied,) = PdfReader(tmp_path / "in_output.pdf").attachments["large.bin"]
    assert copied == data


def test_fault_in_native_code_is_reported_with_the_traceback(target, tmp_path):
    (tmp_path / "in.pdf").write_bytes(with_xmp(b""))
    status, stdout, stderr = signalled_at_prompt(target.command(["in.pdf"], tmp_path, BARE_ENV), tmp_path)
    assert status == -signal.SIGSEGV
    assert stdout.startswith(echo(tmp_path / "in.pdf"))
    assert "Fatal Python error: Segmentation fault" in stderr


@pytest.mark.parametrize("reply", ["x", "d"])
def test_zlib_bomb_in_an_object_stream_fails_cleanly_within_pypdfs_limit(target, tmp_path, reply):
    (tmp_path / "in.pdf").write_bytes(bomb_in_object_stream())
    result = target.run("in.pdf", cwd=tmp_path, input=f"{reply}\n\n")
    assert result.returncode == 1
    assert result.stderr.decode().splitlines()[-1].startswith("pypdf.errors.LimitReachedError: ")
    assert sorted(p.name for p in tmp_path.iterdir()) == ["in.pdf"]
