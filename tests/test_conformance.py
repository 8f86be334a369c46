"""A copy keeps its document's promises: PDF/A and PDF/UA documents made by real producers give
copies that veraPDF passes, whose XMP holds only identification; a Factur-X invoice's copy
still names its invoice."""

import shutil

import pytest
from pypdf import PdfReader

import verapdf
from judges import (CONFORMING, FACTUR_X, FIXTURES, INVOICE_IDENTIFICATION, PDFA1_DATES, attachment, catalog_xmp,
                    describing_statements, identification, residues)
from tool import CLOSING, DELETING, PROMPT, SHOWING, listing, packed_by_qpdf, pdf_bytes


# The conforming fixtures of PDF/A-2, PDF/A-3 and PDF/UA, which allow object streams, packed
# into them by qpdf as producers of PDF 1.5 and later pack: their copies are packed too.
PACKED = {"packed-" + name: flavours for name, flavours in CONFORMING.items()
          if "1a" not in flavours and not name.startswith("signed-")}
EVERY = {**CONFORMING, **PACKED}


@pytest.fixture(scope="module")
def cleared(target, tmp_path_factory):
    """Every conforming fixture, packed or not, and its copy, in one directory, with veraPDF's
    verdicts on both for each flavour (validated in one run: the validator starts slowly)."""
    directory = tmp_path_factory.mktemp("conforming")
    for name in EVERY:
        if name in PACKED:
            packed_by_qpdf(FIXTURES / name[len("packed-"):], directory / name)
        else:
            shutil.copy(FIXTURES / name, directory / name)
        result = target.run(name, cwd=directory, input="d\n\n")
        assert result.returncode == 0, result.stderr
    files = [(flavour, directory / name.replace(".pdf", suffix))
             for name, flavours in EVERY.items() for flavour in flavours for suffix in (".pdf", "_output.pdf")]
    return directory, dict(zip(files, verapdf.validate(files)))


@pytest.mark.short
@pytest.mark.parametrize("name", EVERY)
def test_conforming_document_gives_a_conforming_copy(cleared, name):
    directory, verdicts = cleared
    for flavour in EVERY[name]:
        assert verdicts[(flavour, directory / name)] == "ok", "the fixture itself fails"
        assert verdicts[(flavour, directory / name.replace(".pdf", "_output.pdf"))] == "ok", flavour


@pytest.mark.parametrize("name", EVERY)
def test_copy_xmp_holds_only_identification(cleared, name):
    directory, _ = cleared
    packet = catalog_xmp(directory / name.replace(".pdf", "_output.pdf"))
    assert describing_statements(packet) == []
    original = catalog_xmp(directory / name)
    for namespace in ("http://www.aiim.org/pdfa/ns/id/", "http://www.aiim.org/pdfua/ns/id/"):
        assert identification(packet, namespace) == identification(original, namespace)


def test_invoice_copy_still_names_its_invoice(cleared):
    directory, _ = cleared
    copy = directory / "factur-x_output.pdf"
    assert identification(catalog_xmp(copy), FACTUR_X) == INVOICE_IDENTIFICATION
    assert attachment(copy, "factur-x.xml") == (FIXTURES / "invoice.xml").read_bytes()


def test_pdfa1_copy_leaves_out_its_dates(target, cleared):
    directory, _ = cleared
    assert "/CreationDate" in PdfReader(directory / "libreoffice-pdfa-1a.pdf").metadata
    result = target.run("libreoffice-pdfa-1a.pdf", cwd=directory, input="d\n\n")
    assert result.returncode == 0, result.stderr
    # The document's entries, as pypdf reads them, emptied in their order, but the dates.
    names = [k for k in PdfReader(directory / "libreoffice-pdfa-1a.pdf").metadata if k not in PDFA1_DATES]
    entries = [(k, "e" if k == "/Author" else "") for k in names] + ([] if "/Author" in names else [("/Author", "e")])
    assert len(entries) > 1
    assert result.stdout.decode() == (
        target.echo(directory / "libreoffice-pdfa-1a.pdf") + target.text(PROMPT + DELETING + SHOWING
        + listing(entries) + CLOSING))


def xmp_stream(packet):
    return b"<< /Type /Metadata /Subtype /XML /Length %d >>\nstream\n" % len(packet) + packet + b"\nendstream"


PDFA4_UA2 = (b"<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
             b"<rdf:Description rdf:about='' xmlns:pdfaid='http://www.aiim.org/pdfa/ns/id/' "
             b"xmlns:pdfuaid='http://www.aiim.org/pdfua/ns/id/' xmlns:xmp='http://ns.adobe.com/xap/1.0/' "
             b"pdfaid:part='4' pdfaid:rev='2020' pdfuaid:part='2' pdfuaid:rev='2024' xmp:CreatorTool='Secret tool'/>"
             b"</rdf:RDF></x:xmpmeta>")


@pytest.mark.parametrize("packet, kept", [
    pytest.param(PDFA4_UA2, {"http://www.aiim.org/pdfua/ns/id/": {"part": "2", "rev": "2024"}}, id="pdfa4-pdfua2"),
    pytest.param(PDFA4_UA2.replace(b"pdfuaid:part='2' ", b""), None, id="pdfa4-only"),
    pytest.param(b"<x:xmpmeta pdfaid:part='1'", None, id="not-xml"),
])
def test_claims_a_copy_cannot_meet_are_not_kept(target, tmp_path, packet, kept):
    (tmp_path / "in.pdf").write_bytes(pdf_bytes(catalog_extra="/Metadata 4 0 R", objects=[xmp_stream(packet)]))
    assert target.run("in.pdf", cwd=tmp_path, input="d\n\n").returncode == 0
    copied = catalog_xmp(tmp_path / "in_output.pdf")
    if kept is None:
        assert copied is None
        return
    for namespace, properties in kept.items():
        assert identification(copied, namespace) == properties
    assert identification(copied, "http://www.aiim.org/pdfa/ns/id/") == {}
    assert residues(tmp_path / "in_output.pdf", [b"Secret tool"]) == []
