"""Broken and hostile input, failing resources, signals: the tool fails cleanly or works, and
never loses data.

For every case: status 0 or 1 (never a signal), status 1 with the failure report, the input's
bytes unchanged, no temporary or partial file left, and no hang (the run's time limit); each
damaged document's outcome pinned, and a copy of one judged against it."""

import os
import random
import re
import shlex
import signal
import subprocess
import time

import pytest
from pypdf import PdfReader

from judges import assert_sound_copy, rendered
from pdf_writer import PdfFile, object_stream, stream
from targets import Native
from tool import (CLOSING, DELETING, FAILURE_LINE, TOOL, encrypted_pdf_bytes, hand_encrypted_pdf_bytes, pdf_bytes, run,
                  signalled_at_prompt, stopped_while_writing)

GOOD = pdf_bytes(pages=2)


def flipped(data, seed, count=12):
    rng = random.Random(seed)
    data = bytearray(data)
    for _ in range(count):
        data[rng.randrange(len(data))] ^= 1 << rng.randrange(8)
    return bytes(data)


def damaged(data, pattern, replacement):
    """`data` with every match of the pattern `pattern` replaced by `replacement`; fails when
    nothing matches, so that a damage pin always damages its document."""
    changed, count = re.subn(pattern, replacement, data, flags=re.S)
    assert count > 0, pattern
    return changed


def startxref_to(data, value):
    return damaged(data, rb"startxref\n\d+", b"startxref\n" + value)


def packed_bytes(bodies):
    """A PDF 1.5 file of `bodies` (objects 1, 2, ...: the catalog, the page tree, the document
    information ...), all in one object stream, ended by a cross-reference stream."""
    pdf = PdfFile(b"%PDF-1.5")
    stream_number = len(bodies) + 1
    pdf.add(stream_number, object_stream(list(enumerate(bodies, start=1))))
    pdf.stream_table(stream_number + 1, b"/Root 1 0 R /Info 3 0 R",
                     {number: (stream_number, i) for i, number in enumerate(range(1, len(bodies) + 1))})
    return pdf.bytes()


def ring(count, body):
    """`count` objects from 4 on, each `body(n)` of the number n of the next, the last of 4."""
    return [body(5 + i if i + 1 < count else 4) for i in range(count)]


# Damaged documents, and how a listing ("x") and a clearing ("d") of each ends: None for a
# completed run (status 0), else the kind of failure that its report ends with (status 1). Each
# outcome is what pypdf's recovery makes of the damage: a change to it shows here.
EMPTY, STREAM, READ = "pypdf.errors.EmptyFileError", "pypdf.errors.PdfStreamError", "pypdf.errors.PdfReadError"
DAMAGED = {
    "empty": (b"", EMPTY, EMPTY),
    "plain-text": (b"Dear reader,\nthis is not a PDF.\n", STREAM, STREAM),
    "random-bytes": (random.Random(7).randbytes(4096), STREAM, STREAM),
    "header-only": (b"%PDF-1.7\n", STREAM, STREAM),
    "truncated-quarter": (GOOD[: len(GOOD) // 4], STREAM, STREAM),
    "truncated-half": (GOOD[: len(GOOD) // 2], STREAM, STREAM),
    "truncated-before-eof": (GOOD[:-8], STREAM, STREAM),
    "startxref-past-end": (startxref_to(GOOD, b"99999999"), None, None),
    "startxref-zero": (startxref_to(GOOD, b"0"), None, None),
    "xref-missing": (damaged(GOOD, rb"xref\n.*?trailer", b"trailer"), None, None),
    "xref-garbled": (damaged(GOOD, rb"\d{10} 00000 n", b"abcdefghij 00000 n"), None, None),
    "bit-flips-1": (flipped(GOOD, 1), READ, READ),
    "bit-flips-2": (flipped(GOOD, 2), READ, READ),
    "bit-flips-3": (flipped(GOOD, 3), READ, READ),
    "page-tree-contains-itself": (damaged(pdf_bytes(pages=1), rb"/Kids \[4 0 R\]", b"/Kids [2 0 R 4 0 R]"),
                                  None, READ),
    "info-value-refers-to-info": (pdf_bytes(info="/Title 3 0 R /Author (A)"), None, None),
    "info-value-refers-to-itself": (pdf_bytes(info="/Title 4 0 R", objects=["4 0 R"]),
                                    "AttributeError", READ),
    "object-is-a-reference": (pdf_bytes(catalog_extra="/Named 4 0 R", pages=1, objects=["5 0 R", "<< /K /N >>"]),
                              None, READ),
    # pypdf 7.3.1 fails on an object that is a reference (AttributeError), and in an object stream
    # on every object beside it: a refusal, though qpdf reads the packed one.
    "packed-object-is-a-reference": (packed_bytes([b"<< /Type /Catalog /Pages 2 0 R /Foo 4 0 R >>",
                                                   b"<< /Type /Pages /Kids [] /Count 0 >>", b"<< /Author (A) >>",
                                                   b"5 0 R", b"<< /K /N >>"]), "AttributeError", READ),
    "stream-reaches-itself": (pdf_bytes(catalog_extra="/Names << /Dests 5 0 R >>", pages=1,
                                        objects=[stream(b"/FT << /M [ 4 0 R ] >>", b"0 0 m"),
                                                 "<< /Names [(a) 4 0 R] >>"]), None, None),
    "stream-chained-to-itself": (pdf_bytes(catalog_extra="/OpenAction [4 0 R /Fit]", pages=1, objects=[
        stream(b"/Kids 5 0 R", b"0 0 m"), stream(b"/V 5 0 R /Filter /ASCIIHexDecode", b"30>")]), None, None),
    "ring-of-streams": (pdf_bytes(catalog_extra="/Foo [4 0 R]", pages=1, objects=ring(
        2000, lambda n: stream(b"/X [ [ %d 0 R ] ]" % n, b"0 0 m"))), None, None),
    "ring-of-dictionaries": (pdf_bytes(catalog_extra="/Foo 4 0 R", pages=1, objects=ring(
        5000, lambda n: b"<< /A %d 0 R /B [ %d 0 R ] >>" % (n, n))), None, None),
    "info-not-a-dictionary": (damaged(pdf_bytes(objects=["(a string)"]), rb"/Info 3 0 R", b"/Info 4 0 R"),
                              READ, READ),
    "info-missing-object": (damaged(pdf_bytes(), rb"/Info 3 0 R", b"/Info 99 0 R"), None, None),
    "huge-size": (damaged(pdf_bytes(), rb"/Size 4", b"/Size 999999999999"), None, None),
    "stream-length-too-long": (damaged(pdf_bytes(pages=1), rb"/Length \d+", b"/Length 99999"), None, None),
    "stream-length-too-short": (damaged(pdf_bytes(pages=1), rb"/Length \d+", b"/Length 3"), None, None),
    "stream-length-negative": (damaged(pdf_bytes(pages=1), rb"/Length \d+", b"/Length -5"), None, None),
    "deep-nesting": (pdf_bytes(info=b"/Title " + b"[" * 5000 + b"]" * 5000), None, None),
}


def unchanged_and_clean(directory, name, before, result):
    """The common rules after any run."""
    assert result.returncode in (0, 1), result
    if result.returncode == 1:
        last = result.stderr.decode(errors="replace").strip().splitlines()[-1]
        assert FAILURE_LINE.match(last), result.stderr
    assert (directory / name).read_bytes() == before
    stem = name[:-4]
    assert sorted(set(os.listdir(directory)) - {name, f"{stem}_output.pdf"}) == []


@pytest.mark.parametrize("reply", ["x", "d"])
@pytest.mark.parametrize("name", DAMAGED)
def test_damaged_document_ends_as_pinned(target, tmp_path, name, reply):
    document, listing_ends, clearing_ends = DAMAGED[name]
    (tmp_path / "in.pdf").write_bytes(document)
    result = target.run("in.pdf", cwd=tmp_path, input=f"{reply}\n\n", timeout=120)
    unchanged_and_clean(tmp_path, "in.pdf", document, result)
    failure = listing_ends if reply == "x" else clearing_ends
    if failure is None:
        assert result.returncode == 0, result.stderr
        assert result.stdout.decode().endswith(target.text(CLOSING))
    else:
        assert result.returncode == 1
        last = result.stderr.decode(errors="replace").strip().splitlines()[-1]
        assert last.split(":")[0] == failure, last
    copy = tmp_path / "in_output.pdf"
    assert copy.exists() == (reply == "d" and failure is None)
    if copy.exists():
        # The copy opens where its document opened, and shows what its document showed.
        assert PdfReader(copy).metadata["/Author"] == "e"
        assert_sound_copy(copy, tmp_path / "in.pdf")
        pages = len(PdfReader(copy).pages)
        assert pages == len(PdfReader(tmp_path / "in.pdf").pages)
        if pages:
            # Drawn as the document is once qpdf has read around its damage: poppler alone draws
            # nothing of a content stream whose /Length is wrong, which pypdf, qpdf and MuPDF
            # read whole.
            repaired = tmp_path / "repaired" / "document.pdf"
            repaired.parent.mkdir()
            assert subprocess.run(["qpdf", tmp_path / "in.pdf", repaired], capture_output=True).returncode in (0, 3)
            assert rendered(copy) == rendered(repaired)


# Documents whose catalog or document information is written in the trailer itself (qpdf reads
# them; poppler does not read a catalog there): each clears, its copy drawn as the same document
# with the dictionary an object of its own. Object 4 is a stream that reaches itself; what the
# trailer no longer names stays as an object nothing reaches.
IN_THE_TRAILER = {
    "catalog": (b"", rb"/Root 1 0 R", b"/Root << /Type /Catalog /Pages 2 0 R >>"),
    "catalog-reaching-a-stream-that-reaches-itself": (
        b"/Foo [4 0 R]", rb"/Root 1 0 R", b"/Root << /Type /Catalog /Pages 2 0 R /Foo [4 0 R] >>"),
    "information-reaching-a-stream-that-reaches-itself": (
        b"", rb"/Info 3 0 R", b"/Info << /Author (A) /X [4 0 R] >>"),
}


@pytest.mark.parametrize("name", IN_THE_TRAILER)
def test_dictionary_in_the_trailer_clears(target, tmp_path, name):
    catalog_extra, pattern, replacement = IN_THE_TRAILER[name]
    as_object = pdf_bytes(pages=1, objects=[stream(b"/X [ 4 0 R ]", b"0 0 m")], catalog_extra=catalog_extra.decode())
    document = damaged(as_object, pattern, replacement)
    (tmp_path / "in.pdf").write_bytes(document)
    result = target.run("in.pdf", cwd=tmp_path, input="d\n\n")
    unchanged_and_clean(tmp_path, "in.pdf", document, result)
    assert result.returncode == 0, result.stderr
    (tmp_path / "objects").mkdir()
    (tmp_path / "objects" / "as-object.pdf").write_bytes(as_object)
    copy = tmp_path / "in_output.pdf"
    assert_sound_copy(copy, tmp_path / "in.pdf")
    assert PdfReader(copy).metadata["/Author"] == "e"
    assert rendered(copy) == rendered(tmp_path / "objects" / "as-object.pdf")


@pytest.mark.parametrize("algorithm", ["RC4-40", "RC4-128", "AES-128",
                                       pytest.param("AES-256", marks=pytest.mark.short)])
def test_encrypted_with_empty_user_password_lists_and_clears(target, tmp_path, algorithm):
    document = encrypted_pdf_bytes(algorithm)
    (tmp_path / "in.pdf").write_bytes(document)
    shown = target.run("in.pdf", cwd=tmp_path, input="x\n\n")
    assert shown.returncode == 0, shown.stderr
    assert target.text("/Title : secret title\n") in shown.stdout.decode()

    cleared = target.run("in.pdf", cwd=tmp_path, input="d\n\n")
    assert cleared.returncode == 0, cleared.stderr
    assert cleared.stdout.decode().endswith(target.text("/Author : e\n/Title : \n" + CLOSING))
    assert (tmp_path / "in.pdf").read_bytes() == document
    assert PdfReader(tmp_path / "in_output.pdf").is_encrypted


# /Encrypt dictionaries as pypdf reads them: optional entries left out, numbers written as reals
# (which qpdf does not take for /V and /R).
AES_128 = ["128", "--use-aes=y", "--print=none", "--modify=none"]


@pytest.mark.parametrize("encryption, dictionary", [
    pytest.param(AES_128, "/V 4 /R 4 /Length 128 /CF << /StdCF << /CFM /AESV2 >> >> /StrF /StdCF",
                 id="AES-128 without /StmF"),
    pytest.param(AES_128, "/V 4 /R 4 /Length 128", id="AES-128 without /CF"),
    pytest.param(AES_128, "/V 4.0 /R 4.0 /Length 128.0 /CF << /StdCF << /CFM /AESV2 /Length 16.0 >> >> "
                          "/StmF /StdCF /StrF /StdCF", id="AES-128 in reals"),
    pytest.param(["128", "--use-aes=n", "--print=none"], "/V 2.0 /R 3.0 /Length 128.0", id="RC4-128 in reals"),
    pytest.param(["256", "--print=none"], "/V 5 /R 6 /CF << /StdCF << /CFM /AESV3 >> >> /StmF /StdCF /StrF /StdCF",
                 id="AES-256 without optional entries"),
])
def test_encryption_dictionary_read_as_pypdf_reads_it_is_kept(target, tmp_path, encryption, dictionary):
    (tmp_path / "in.pdf").write_bytes(hand_encrypted_pdf_bytes(tmp_path, encryption, dictionary))
    cleared = target.run("in.pdf", cwd=tmp_path, input="d\n\n")
    assert cleared.returncode == 0, cleared.stderr
    copy = tmp_path / "in_output.pdf"
    # Encrypted, opened with the empty password, with the input's restrictions.
    assert PdfReader(copy).is_encrypted
    assert PdfReader(copy).metadata["/Author"] == "e"
    assert PdfReader(copy).user_access_permissions == PdfReader(tmp_path / "in.pdf").user_access_permissions
    checked = subprocess.run(["qpdf", "--check", "--password=", copy], capture_output=True, text=True)
    assert checked.returncode == 0, checked.stdout + checked.stderr


def test_encryption_dictionary_with_a_fractional_revision_is_refused(target, tmp_path):
    document = hand_encrypted_pdf_bytes(tmp_path, AES_128, "/V 4 /R 4.5 /Length 128 "
                                        "/CF << /StdCF << /CFM /AESV2 >> >> /StmF /StdCF /StrF /StdCF")
    (tmp_path / "in.pdf").write_bytes(document)
    result = target.run("in.pdf", cwd=tmp_path, input="d\n\n")
    assert result.returncode == 1
    last = result.stderr.decode().strip().splitlines()[-1]
    assert last.split(":")[0] == "pypdf.errors.PdfReadError" and last.endswith("no copy was written"), last
    assert not (tmp_path / "in_output.pdf").exists()


@pytest.mark.parametrize("reply", ["x", "d"])
def test_encrypted_with_a_user_password_fails_and_writes_nothing(target, tmp_path, reply):
    document = encrypted_pdf_bytes("AES-256", user_password="user")
    (tmp_path / "in.pdf").write_bytes(document)
    result = target.run("in.pdf", cwd=tmp_path, input=f"{reply}\n\n")
    assert result.returncode == 1
    assert "FileNotDecryptedError" in result.stderr.decode()
    unchanged_and_clean(tmp_path, "in.pdf", document, result)
    assert not (tmp_path / "in_output.pdf").exists()


@pytest.mark.posix
def test_directory_named_like_a_pdf_fails(target, tmp_path):
    (tmp_path / "x.pdf").mkdir()
    for reply in ("x", "d"):
        result = target.run("x.pdf", cwd=tmp_path, input=f"{reply}\n\n")
        assert result.returncode == 1
        assert "IsADirectoryError" in result.stderr.decode()
    assert os.listdir(tmp_path) == ["x.pdf"]


@pytest.mark.posix
def test_dangling_symlink_fails(target, tmp_path):
    os.symlink(tmp_path / "gone.pdf", tmp_path / "link.pdf")
    result = target.run("link.pdf", cwd=tmp_path, input="d\n\n")
    assert result.returncode == 1
    assert "FileNotFoundError" in result.stderr.decode()
    assert sorted(os.listdir(tmp_path)) == ["link.pdf"]


def test_path_longer_than_a_thousand_characters_works(target, tmp_path):
    deep = tmp_path.joinpath(*["d" * 100] * 11)
    deep.mkdir(parents=True)
    (deep / "report.pdf").write_bytes(GOOD)
    relative = os.path.relpath(deep / "report.pdf", tmp_path)
    assert len(str(deep / "report.pdf")) > 1000
    result = target.run(relative, cwd=tmp_path, input="d\n\n")
    assert result.returncode == 0, result.stderr
    assert result.stdout.decode().startswith(target.echo(deep / "report.pdf"))
    assert PdfReader(deep / "report_output.pdf").metadata["/Author"] == "e"


@pytest.mark.posix
@pytest.mark.parametrize("reply", ["x", "d"])
def test_closed_stdout_is_a_failure(target, tmp_path, reply):
    (tmp_path / "in.pdf").write_bytes(GOOD)
    result = subprocess.run(target.command([b"in.pdf"], tmp_path), cwd=tmp_path, env=target.process_env(),
                            input=f"{reply}\n\n".encode(), stderr=subprocess.PIPE, preexec_fn=lambda: os.close(1),
                            timeout=60)
    assert result.returncode == 1
    # Nothing can be written: the runtime has no standard output, and the prompt finds none.
    assert result.stderr.endswith(b"RuntimeError: input(): lost sys.stdout\n"), result.stderr


@pytest.mark.posix
def test_closed_stdin_is_a_failure(target, tmp_path):
    (tmp_path / "in.pdf").write_bytes(GOOD)
    result = subprocess.run(target.command([b"in.pdf"], tmp_path), cwd=tmp_path, env=target.process_env(),
                            capture_output=True, preexec_fn=lambda: os.close(0), timeout=60)
    assert result.returncode == 1
    # Without a standard input the prompt is not even written.
    assert result.stdout.decode() == target.echo(tmp_path / "in.pdf")
    assert result.stderr.endswith(b"RuntimeError: input(): lost sys.stdin\n")


@pytest.mark.posix
def test_broken_pipe_is_a_failure_and_the_copy_is_still_whole(target, tmp_path):
    (tmp_path / "in.pdf").write_bytes(GOOD)
    tool = shlex.join(os.fsdecode(part) for part in target.command([b"in.pdf"], tmp_path))
    pipeline = subprocess.run(f"printf 'd\\n\\n' | {tool} | head -c1 >/dev/null; echo ${{PIPESTATUS[1]}}",
                              shell=True, executable="/bin/bash", cwd=tmp_path, env=target.process_env(),
                              capture_output=True, timeout=60)
    assert pipeline.stdout.strip() == b"1", pipeline.stderr
    assert b"BrokenPipeError" in pipeline.stderr
    assert PdfReader(tmp_path / "in_output.pdf").metadata["/Author"] == "e"
    assert sorted(os.listdir(tmp_path)) == ["in.pdf", "in_output.pdf"]


@pytest.mark.posix
@pytest.mark.parametrize("signum, report", [
    (signal.SIGTERM, b"terminated by signal 15"),
    (signal.SIGHUP, b"terminated by signal 1"),
    # Ctrl+C at a terminal: the runtime's KeyboardInterrupt.
    (signal.SIGINT, b"KeyboardInterrupt"),
])
def test_termination_while_writing_leaves_no_partial_or_temporary_file(target, tmp_path, signum, report):
    # A document whose copy takes some time to write; should one step of the tool ever write it
    # whole, a larger one is tried.
    for pages in (6000, 24000, 96000):
        document = pdf_bytes(pages=pages)
        (tmp_path / "in.pdf").write_bytes(document)
        (tmp_path / "in_output.pdf").write_bytes(b"an earlier copy")
        for made in set(os.listdir(tmp_path)) - {"in.pdf", "in_output.pdf"}:
            os.unlink(tmp_path / made)
        replies = tmp_path.parent / f"{tmp_path.name}-replies"
        replies.write_bytes(b"d\n\n")
        with open(replies, "rb") as stdin:
            # With Ctrl+C's default action, as a terminal starts its programs, even when this
            # suite runs in a background job, whose ignored SIGINT every child would inherit.
            child = subprocess.Popen(target.command([b"in.pdf"], tmp_path), cwd=tmp_path, env=target.process_env(),
                                     stdin=stdin, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                     preexec_fn=lambda: signal.signal(signal.SIGINT, signal.SIG_DFL))
        if stopped_while_writing(child.pid, lambda: child.poll() is None, tmp_path / "in_output.pdf"):
            break
        os.kill(child.pid, signal.SIGCONT)
        child.communicate(timeout=60)
    else:
        raise AssertionError("the copy was always written whole in one step")
    child.send_signal(signum)
    os.kill(child.pid, signal.SIGCONT)
    _, stderr = child.communicate(timeout=60)
    assert child.returncode == 1, stderr
    assert report in stderr
    assert sorted(os.listdir(tmp_path)) == ["in.pdf", "in_output.pdf"]
    assert (tmp_path / "in_output.pdf").read_bytes() == b"an earlier copy"
    assert (tmp_path / "in.pdf").read_bytes() == document


@pytest.fixture
def small_filesystem(tmp_path):
    """A 160 KiB tmpfs, for running out of space; skipped where mounting is not allowed."""
    mountpoint = tmp_path / "small"
    mountpoint.mkdir()
    mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=160k", "tmpfs", mountpoint],
                             capture_output=True)
    if mounted.returncode != 0:
        pytest.skip(f"cannot mount a tmpfs here: {mounted.stderr.decode().strip()}")
    yield mountpoint
    subprocess.run(["umount", mountpoint], check=True)


def test_no_space_left_leaves_nothing_and_keeps_the_earlier_copy(small_filesystem):
    document = pdf_bytes(pages=300)
    assert 80_000 < len(document) < 120_000
    (small_filesystem / "in.pdf").write_bytes(document)
    (small_filesystem / "in_output.pdf").write_bytes(b"an earlier copy")
    result = run("in.pdf", cwd=small_filesystem, input="d\n\n")
    assert result.returncode == 1
    assert result.stdout.decode().endswith(DELETING)
    assert "No space left on device" in result.stderr.decode()
    unchanged_and_clean(small_filesystem, "in.pdf", document, result)
    assert (small_filesystem / "in_output.pdf").read_bytes() == b"an earlier copy"


@pytest.mark.posix
def test_fault_in_native_code_is_reported_with_the_traceback(target, tmp_path):
    (tmp_path / "in.pdf").write_bytes(GOOD)
    status, stdout, stderr = signalled_at_prompt(target.command([b"in.pdf"], tmp_path), tmp_path)
    # In the sanitizers' build AddressSanitizer's handler, which the runtime's passes the signal
    # on to, adds its own report and ends the process with its exit code (tools/check.sh: 99).
    asan = isinstance(target, Native) and TOOL.parent.name == "build-asan"
    assert status == (99 if asan else -signal.SIGSEGV)
    assert stdout.startswith(target.echo(tmp_path / "in.pdf"))
    assert "Fatal Python error: Segmentation fault" in stderr
    assert "most recent call first" in stderr
