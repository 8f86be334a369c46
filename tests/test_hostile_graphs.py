"""Valid documents whose objects reach one another where the clearing's passes look: threads
and beads that reach back to what holds them, a /Usage, an /XFA or a /Perms that names the
object being read or a part of the document, the document information reached from elsewhere,
file references without their type, identifiers held indirectly, objects an update frees, and
streams that reach themselves. Each is cleared as a user clears it, and its copy judged: status
0, sound under qpdf, as many pages, each with its contents, resources and media box, drawn
alike, and nothing left of what the clearing removes nor of the document information's values.
A property test makes such documents from object graphs over the names the passes read."""

import re
import shutil
import subprocess
import tempfile
import zlib
from pathlib import Path

import pytest
from hypothesis import HealthCheck, Phase, given, note, settings
from hypothesis import strategies as st
from hypothesis.configuration import set_hypothesis_home_dir
from pypdf import PdfReader
from pypdf.generic import ArrayObject, DictionaryObject, IndirectObject, StreamObject

from judges import assert_sound_copy, qpdf_check, rendered, residues, signed_note
from pdf_writer import PdfFile, stream
from targets import Native
from tool import FAILURE_LINE, pdf_bytes

# Every document's information: values found nowhere else, so that any trace of them in a copy is
# one the clearing left.
INFO_VALUES = [b"INFO-AUTHOR-VALUE", b"INFO-TITLE-VALUE", b"INFO-SUBJECT-VALUE", b"INFO-PRODUCER-VALUE"]
INFO = "/Author (INFO-AUTHOR-VALUE) /Title (INFO-TITLE-VALUE) /Subject (INFO-SUBJECT-VALUE) " \
       "/Producer (INFO-PRODUCER-VALUE)"

# Names the clearing removes from every dictionary but the document information.
REMOVED_EVERYWHERE = [b"/Metadata", b"/PieceInfo"]
# Entries of the catalog that go with the signatures.
SIGNATURE_ENTRIES = ("/Perms", "/DSS", "/Legal")
# Kinds of exception that only a fault of the tool raises: a refusal names a pypdf error instead.
INTERNAL = re.compile(r"\b(AttributeError|RuntimeError|TypeError|RecursionError|KeyError|IndexError|ValueError|"
                      r"SystemError|UnicodeDecodeError|OverflowError)\b")


def integers(count):
    """An array's items: the integers from 0 up to `count`, apart."""
    return " ".join(map(str, range(count)))


def thread_information(reach_back):
    """A thread's direct information dictionary whose /Zzz entry is `reach_back` (a dictionary
    that leads back to the thread), with an /Author array beside it."""
    return f"<< /Author [ (x) (y) << /K [1 2 3] >> ] /Zzz {reach_back} >>"


BEAD_BACK = thread_information("<< /Type /Bead /T 4 0 R /Q << /Deep [ (a) (b) ] >> >>")
ACTION_BACK = thread_information("<< /S /Thread /D 4 0 R /Q << /Deep [ (a) (b) ] >> >>")
GENERATOR = b"SECRET-GENERATOR-NAME"
XFA_XML = (b'<?xml version="1.0" encoding="UTF-8"?>\n<?xfa generator="' + GENERATOR + b'" APIVersion="3.3"?>\n'
           b'<xdp:xdp xmlns:xdp="http://ns.adobe.com/xdp/">'
           b'<template xmlns="http://www.xfa.org/schema/xfa-template/3.3/"/>'
           b'</xdp:xdp>')
SIGNATURE_FIELD = b"<< /FT /Sig /T (Signature1) /V 5 0 R /Rect [0 0 0 0] >>"
SIGNATURE = (b"<< /Type /Sig /Filter /Adobe.PPKLite /SubFilter /adbe.pkcs7.detached /Name (SIGNER-NAME) "
             b"/ByteRange [0 0 0 0] /Contents <00> >>")


def updated(data, freed, cross_reference_stream=False):
    """`data` (a file of one cross-reference table whose trailer names /Root 1 0 R and /Info 3 0
    R) with an update appended that frees the objects `freed`: a table of their free entries, or
    a cross-reference stream of every object, those freed free."""
    pdf = PdfFile(data=data)
    offsets = {int(m.group(1)): m.start() for m in re.finditer(rb"(?m)^(\d+) 0 obj", data)}
    previous = int(re.findall(rb"startxref\s+(\d+)", data)[-1])
    trailer = b"/Root 1 0 R /Info 3 0 R /Prev %d" % previous
    if cross_reference_stream:
        pdf.offsets = {n: at for n, at in offsets.items() if n not in freed}
        pdf.stream_table(max(offsets) + 1, trailer)
    else:
        pdf.table(trailer, numbers=[], size=max(offsets) + 1, freed=freed)
    return pdf.bytes()


def freed_annotation(cross_reference_stream=False):
    """A document whose update (a table, or a cross-reference stream) frees the page's
    annotation, 4, which the page still names."""
    document = pdf_bytes(info=INFO, header="%PDF-1.5", pages=1, page_extra="/Annots [4 0 R]", objects=[
        "<< /Type /Annot /Subtype /Text /Rect [10 10 30 30] /T (FREED-ANNOTATION-AUTHOR) "
        "/Contents (FREED-ANNOTATION-TEXT) >>"])
    return updated(document, [4], cross_reference_stream)


def shape(gone=(), signatures=0, **document):
    """A row: the document pdf_bytes makes of `document` (with INFO and a page unless it says),
    what its copy may hold nowhere (bytes) and how many signatures the tool reports."""
    document = {"info": INFO, "pages": 1, **document}
    return (lambda: pdf_bytes(**document)), tuple(gone), signatures


def built(build, gone=(), signatures=0):
    """A row of a document that `build` makes."""
    return build, tuple(gone), signatures


# Each shape: (the document's bytes, what the copy holds nowhere, the signatures the tool reports).
# Objects from 4 on; the pages follow them. Where a pass frees what the walk still holds, which of
# these ends in a fault and which reads freed memory differs between builds and runs.
SHAPES = {
    # A bead, or a thread action, in a thread's own information reaches back to the thread.
    "bead-back-to-its-thread": shape([b"/Bead", b"/Deep", b"/Zzz"], catalog_extra="/Foo 4 0 R",
                                     objects=[f"<< /I {BEAD_BACK} >>"]),
    "bead-back-to-its-thread-through-a-name-tree": shape(
        [b"/Bead", b"/Deep"], catalog_extra="/Names << /Dests 5 0 R >>",
        objects=[f"<< /I {BEAD_BACK} >>", "<< /Kids [6 0 R] >>",
                 "<< /Limits [(here) (here)] /Names [(here) 4 0 R] >>"]),
    "thread-action-inside-its-thread-information": shape([b"/Deep", b"/Zzz"], catalog_extra="/Foo 4 0 R",
                                                         objects=[f"<< /I {ACTION_BACK} >>"]),
    "thread-action-opening-the-document-reaches-back": shape(
        [b"/Deep", b"/Zzz"], catalog_extra="/OpenAction << /S /Thread /D 4 0 R >>",
        objects=[f"<< /I {ACTION_BACK} >>"]),
    "bead-in-an-array-of-the-threads-information": shape(
        [b"THREAD-SUBJECT", b"/More"], catalog_extra="/Threads [4 0 R]", page_extra="/B [5 0 R]",
        objects=["<< /Type /Thread /F 5 0 R /I << /Title (Kept title) /Subject (THREAD-SUBJECT) "
                 "/More [ [ << /Up 5 0 R >> ] ] >> >>",
                 "<< /Type /Bead /T 4 0 R /N 5 0 R /V 5 0 R /P 6 0 R /R [0 0 100 100] >>"]),
    # A /Usage names the dictionary that holds it, its /CreatorInfo a long array.
    "usage-names-its-holder": shape([b"/CreatorInfo"], catalog_extra="/Foo 4 0 R",
                                    objects=[f"<< /CreatorInfo [ {integers(30000)} ] /Zzz << /Usage 4 0 R >> >>"]),
    "usage-names-its-holder-through-arrays": shape(
        [b"/CreatorInfo", b"LAYER-APPLICATION"], catalog_extra="/Foo 4 0 R",
        objects=["<< /CreatorInfo << /Creator (LAYER-APPLICATION) /Subtype /Artwork >> "
                 "/Zzz [ [ << /Usage 4 0 R >> ] ] >>"]),
    "usage-names-a-page": shape(catalog_extra="/OCProperties << /OCGs [4 0 R] /D << /Order [4 0 R] >> >>",
                                objects=["<< /Type /OCG /Name (Layer) /Usage 5 0 R >>"],
                                page_extra="/CreatorInfo << /Creator (Page maker) /Subtype /Artwork >>"),
    "usage-names-the-catalog": shape(
        catalog_extra="/OCProperties << /OCGs [4 0 R] /D << /Order [4 0 R] >> >> "
                      "/CreatorInfo << /Creator (Catalog maker) >>",
        objects=["<< /Type /OCG /Name (Layer) /Usage 1 0 R >>"]),
    # An /XFA array, or stream, that reaches itself while its packets change.
    "xfa-array-reaching-itself": shape([b"(xmpmeta)"], catalog_extra="/Foo 4 0 R",
                                       objects=[f"[ (xmpmeta) [ {integers(30000)} ] (template) << /XFA 4 0 R >> ]"]),
    "xfa-array-of-the-form-reaching-itself": shape(
        [b"(xmpmeta)"], catalog_extra="/AcroForm << /Fields [] /XFA 4 0 R >>",
        objects=[f"[ (xmpmeta) [ {integers(30000)} ] (template) << /XFA 4 0 R >> ]"]),
    "xfa-array-reaching-itself-deeper": shape(
        [b"(xmpmeta)"], catalog_extra="/AcroForm << /Fields [] /XFA 4 0 R >>",
        objects=["[ (xmpmeta) [ 1 2 3 ] (template) [ << /Deeper << /XFA 4 0 R >> >> ] ]"]),
    "xfa-stream-reaching-itself": shape(
        [GENERATOR], catalog_extra="/Foo 4 0 R",
        objects=[stream(b"/Filter [/FlateDecode] /DecodeParms << /Predictor 1 >> /X << /XFA 4 0 R >>",
                        zlib.compress(XFA_XML))]),
    "xfa-stream-of-the-form-reaching-itself": shape(
        [GENERATOR], catalog_extra="/AcroForm << /Fields [] /XFA 4 0 R >>",
        objects=[stream(b"/Filter [/FlateDecode] /DecodeParms << /Predictor 1 >> /X << /XFA 4 0 R >>",
                        zlib.compress(XFA_XML))]),
    "xfa-stream-of-two-filters-reaching-itself-through-an-array": shape(
        [GENERATOR], catalog_extra="/Foo 4 0 R",
        objects=[stream(b"/Filter [/ASCIIHexDecode /FlateDecode] /DecodeParms [null << /Predictor 1 >>] "
                        b"/X [ << /XFA 4 0 R >> ]", zlib.compress(XFA_XML).hex().encode() + b">")]),
    # The catalog is read as a thread's information while its /Perms, long, is held.
    "long-perms-and-the-catalog-as-thread-information": shape(
        [b"/Perms"], catalog_extra="/Perms << " + " ".join(f"/P{i} {i}" for i in range(20000)) + " >> /Threads [4 0 R]",
        objects=["<< /Type /Thread /I 1 0 R >>"]),
    # Parts of the document named where the passes expect thread information or permissions.
    "thread-information-is-a-page": shape(catalog_extra="/Threads [4 0 R]", pages=2,
                                          objects=["<< /Type /Thread /I 5 0 R >>"]),
    "thread-information-is-the-page-tree": shape(catalog_extra="/Threads [4 0 R]", pages=2,
                                                 objects=["<< /Type /Thread /I 2 0 R >>"]),
    "thread-information-is-the-catalog": shape(catalog_extra="/Threads [4 0 R]",
                                               objects=["<< /Type /Thread /I 1 0 R >>"]),
    "bead-of-a-thread-whose-information-is-a-page": shape(
        page_extra="/B [4 0 R]", objects=["<< /Type /Bead /T 5 0 R /N 4 0 R /V 4 0 R /P 6 0 R /R [0 0 9 9] >>",
                                          "<< /I 6 0 R >>"]),
    "thread-action-whose-thread-information-is-the-page-tree": shape(
        catalog_extra="/OpenAction << /S /Thread /D << /I 2 0 R >> >>"),
    "thread-action-whose-thread-is-the-catalog": shape(catalog_extra="/OpenAction << /S /Thread /D 1 0 R >> "
                                                                     "/I << /Title (Thread) >>"),
    "thread-information-is-the-document-information": shape(catalog_extra="/Threads [4 0 R]",
                                                            objects=["<< /Type /Thread /I 3 0 R >>"]),
    "perms-names-the-catalog": shape([b"/Perms"], catalog_extra="/Perms 1 0 R"),
    "perms-names-the-catalog-beside-one-signature": shape(
        [b"/Perms", b"SIGNER-NAME"], signatures=1,
        catalog_extra="/Perms 1 0 R /AcroForm << /Fields [4 0 R] /SigFlags 3 >>", objects=[SIGNATURE_FIELD, SIGNATURE]),
    # The document information reached from other objects than the trailer.
    "information-referenced-by-an-annotation": shape(
        page_extra="/Annots [4 0 R]",
        objects=["<< /Type /Annot /Subtype /Text /Rect [10 10 30 30] /Contents (a note) /Ref 3 0 R >>"]),
    "information-in-an-array-of-the-catalog": shape(catalog_extra="/Foo [ 1 (x) 3 0 R ]"),
    "information-named-by-a-stream-and-a-page": shape(page_extra="/Bar 4 0 R",
                                                      objects=[stream(b"/Ref 3 0 R /Again [3 0 R]", b"data")]),
    # File references known by where they stand, without /Type.
    "launch-action-file-without-type": shape(
        [b"/Unix", b"/DOS", b"SECRET-UNIX-PATH", b"SECRET-DOS-PATH"],
        catalog_extra="/OpenAction << /S /Launch /F << /F (report.pdf) /Unix (/home/someone/SECRET-UNIX-PATH.pdf) "
                      "/DOS (SECRET-DOS-PATH.PDF) >> >>"),
    "launch-action-file-without-type-held-indirectly": shape(
        [b"/Unix", b"SECRET-UNIX-PATH"], catalog_extra="/OpenAction << /S /Launch /F 4 0 R >>",
        objects=["<< /UF (report.pdf) /Unix (/home/someone/SECRET-UNIX-PATH.pdf) >>"]),
    "remote-go-to-file-without-type": shape(
        [b"/Mac", b"SECRET-MAC-PATH"], page_extra="/Annots [4 0 R]",
        objects=["<< /Type /Annot /Subtype /Link /Rect [0 0 0 0] /Border [0 0 0] /A << /S /GoToR "
                 "/F << /F (other.pdf) /Mac (SECRET-MAC-PATH:other.pdf) >> /D [0 /Fit] >> >>"]),
    # A content set's identifier held as an indirect string.
    "page-identifier-held-indirectly": shape([b"SECRET-CONTENT-SET"], page_extra="/ID 4 0 R",
                                             objects=["(SECRET-CONTENT-SET)"]),
    "form-identifier-held-indirectly": shape(
        [b"SECRET-CONTENT-SET"], resources_extra="/XObject << /Fm0 5 0 R >>", draws="/Fm0 Do",
        objects=["(SECRET-CONTENT-SET)", stream(b"/Type /XObject /Subtype /Form /BBox [0 0 100 100] /ID 4 0 R",
                                                b"0 0 1 rg 0 0 50 50 re f")]),
    # An annotation an update frees, which the page still names: null in the copy.
    "annotation-freed-by-an-update": built(freed_annotation, [b"FREED-ANNOTATION"]),
    "annotation-freed-by-a-stream-update": built(lambda: freed_annotation(True), [b"FREED-ANNOTATION"]),
    # Streams that reach themselves through their own dictionaries.
    "stream-reaching-itself-through-its-dictionary": shape(
        catalog_extra="/Names << /Dests << /Names [(d) 4 0 R] >> >>",
        objects=[stream(b"/FT << /M [ 4 0 R ] >>", b"self")]),
    "stream-reaching-itself-deeper": shape(catalog_extra="/Foo 4 0 R",
                                           objects=[stream(b"/A [ << /B [ << /C 4 0 R >> ] >> ]", b"self")]),
    "streams-reaching-each-other": shape(catalog_extra="/Foo 4 0 R",
                                         objects=[stream(b"/Next 5 0 R", b"one"), stream(b"/Back [ 4 0 R ]", b"two")]),
    "form-reaching-itself-through-its-resources": shape(
        resources_extra="/XObject << /Fm0 4 0 R >>",
        objects=[stream(b"/Type /XObject /Subtype /Form /BBox [0 0 1 1] /Resources << /XObject << /Me 4 0 R >> >>",
                        b"")]),
}


def last_line(result):
    """The last line of the run's standard error."""
    lines = result.stderr.decode(errors="replace").strip().splitlines()
    return lines[-1] if lines else ""


def assert_refused(result):
    """A one-line refusal: status 1, the failure report's last line a pypdf error."""
    assert result.returncode == 1, f"status {result.returncode}: {last_line(result)}"
    last = last_line(result)
    assert FAILURE_LINE.match(last) and last.startswith("pypdf.errors.") and not INTERNAL.search(last), last


def pypdf_objects(reader, most=20000):
    """Every dictionary and array that `reader`'s trailer reaches, each once (at most `most`),
    references resolved."""
    seen, found, pending = set(), [], [reader.trailer]
    while pending and len(found) < most:
        value = pending.pop()
        if isinstance(value, IndirectObject):
            if (value.idnum, value.generation) in seen:
                continue
            seen.add((value.idnum, value.generation))
            value = value.get_object()
        if isinstance(value, DictionaryObject):
            found.append(value)
            pending += value.values()
        elif isinstance(value, ArrayObject):
            found.append(value)
            pending += list(value)
    return found


def resolved(value):
    """`value`, a reference resolved."""
    return value.get_object() if isinstance(value, IndirectObject) else value


def left_described(copy):
    """What the passes promise of each object of `copy` and it does not keep, as words: a /Usage
    with its /CreatorInfo, a thread's information holding more than its title (and emptied
    texts), a page's content set identifier, the catalog's signature entries."""
    reader = PdfReader(copy)
    catalog = reader.trailer["/Root"]
    left = [f"catalog {k}" for k in SIGNATURE_ENTRIES if k in catalog]
    for value in pypdf_objects(reader):
        if not isinstance(value, DictionaryObject):
            continue
        usage = resolved(value.get("/Usage"))
        if isinstance(usage, DictionaryObject) and "/CreatorInfo" in usage:
            left.append("a /Usage with /CreatorInfo")
        kind = resolved(value.get("/Type"))
        threads = [value] if kind == "/Thread" else []
        if kind == "/Bead":
            threads.append(resolved(value.get("/T")))
        if resolved(value.get("/S")) == "/Thread":
            threads.append(resolved(value.get("/D")))
        for thread in threads:
            information = resolved(thread.get("/I")) if isinstance(thread, DictionaryObject) else None
            if isinstance(information, DictionaryObject) and not isinstance(information, StreamObject):
                # Its title, and what may be the document information's entries, emptied.
                kept = sorted(k for k, v in information.items() if k != "/Title" and str(resolved(v)) not in ("", "e"))
                if kept:
                    left.append(f"thread information {kept}")
    for page in reader.pages:
        if isinstance(resolved(page.get("/ID")), (str, bytes)):
            left.append("a page's /ID")
    return left


def as_qpdf_reads(path):
    """The document at `path` written anew by qpdf beside it: as the format reads it where readers
    differ (poppler still draws an object that the newest revision frees, qpdf reads it as null,
    as the format has it)."""
    anew = path.with_name(path.stem + "_as_qpdf_reads.pdf")
    subprocess.run(["qpdf", path, anew], check=True)
    return anew


def assert_cleared(original, result, gone, signatures):
    """Asserts that the run `result` cleared the document at `original` as promised: status 0; a
    copy sound under qpdf with as many pages, each keeping /Contents, /Resources and /MediaBox,
    drawn alike where qpdf finds the document sound; none of `gone` nor the document
    information's values in any object or anywhere in its bytes; what left_described() finds
    nowhere; and the signature note (of `signatures`) only where there were signatures (None: any
    count, or none)."""
    assert result.returncode == 0, f"status {result.returncode}: {last_line(result)}"
    copy = original.with_name(original.stem + "_output.pdf")
    assert_sound_copy(copy, original)
    pages = PdfReader(copy).pages
    assert len(pages) == len(PdfReader(original).pages)
    for page in pages:
        assert {"/Contents", "/Resources", "/MediaBox"} <= set(page), sorted(page)
    if qpdf_check(original) == 0:
        assert rendered(copy) == rendered(as_qpdf_reads(original))
    assert residues(copy, [*gone, *REMOVED_EVERYWHERE, *INFO_VALUES]) == []
    assert left_described(copy) == []
    stderr = result.stderr.decode(errors="replace")
    if signatures:
        assert signed_note(signatures) in stderr, stderr
    elif signatures == 0:
        assert "The document was signed" not in stderr, stderr


@pytest.mark.parametrize("name", SHAPES)
def test_shape_clears_as_promised(target, tmp_path, name):
    build, gone, signatures = SHAPES[name]
    (tmp_path / "in.pdf").write_bytes(build())
    assert qpdf_check(tmp_path / "in.pdf") == 0
    result = target.run("in.pdf", cwd=tmp_path, input="d\n\n")
    assert_cleared(tmp_path / "in.pdf", result, gone, signatures)


# The names the passes read, as keys of the generated dictionaries; and the values that give them
# meaning (types, actions, filters).
KEYS = ["/Metadata", "/Info", "/I", "/T", "/B", "/D", "/V", "/DV", "/Perms", "/Threads", "/Usage", "/CreatorInfo",
        "/XFA", "/Type", "/S", "/PieceInfo", "/OCProperties", "/AcroForm", "/Names", "/EmbeddedFiles", "/F", "/UF",
        "/Unix", "/DOS", "/ID", "/FT", "/EF", "/Kids", "/Fields", "/Annots", "/A", "/OpenAction", "/Foo"]
NAME_VALUES = ["/Bead", "/Thread", "/Sig", "/Filespec", "/OCG", "/Launch", "/GoToR", "/Artwork", "/Title"]
# Texts, and a long array: one whose items, freed while a walk still held them, give their
# memory back to the system.
TEXTS = ["(x)", "(template)", "(xmpmeta)", "(config)", "<00ff>", "(OTHER-TEXT)", f"[ {integers(30000)} ]"]
STREAM_DATA = [b"plain bytes", XFA_XML, b"<x:xmpmeta xmlns:x='adobe:ns:meta/'/>", b""]
# A stream's filters and how its data is encoded for them.
FILTERS = {
    "": lambda data: data,
    "/Filter /FlateDecode": zlib.compress,
    "/Filter [/FlateDecode] /DecodeParms << /Predictor 1 >>": zlib.compress,
    "/Filter [/ASCIIHexDecode /FlateDecode]": lambda data: zlib.compress(data).hex().encode() + b">",
}
# Entries that a generated part of the document leaves as they are, so that it stays a document.
FIXED = {1: {"/Type", "/Pages"}, 2: {"/Type", "/Kids", "/Count", "/Parent"}}
PAGE_FIXED = {"/Type", "/Parent", "/Kids", "/MediaBox", "/Resources", "/Contents"}


def graph_values(numbers):
    """Values of the generated documents over the objects `numbers`: numbers, texts, names,
    references, and arrays and dictionaries of them, nested."""
    leaves = st.one_of(st.integers(-2, 3).map(str), st.sampled_from(TEXTS), st.sampled_from(NAME_VALUES),
                       st.sampled_from(numbers).map(lambda n: f"{n} 0 R"))
    return st.recursive(leaves, lambda inner: st.one_of(
        st.lists(inner, max_size=4).map(lambda items: "[ " + " ".join(items) + " ]"),
        st.dictionaries(st.sampled_from(KEYS), inner, max_size=4).map(
            lambda d: "<< " + " ".join(f"{k} {v}" for k, v in d.items()) + " >>")), max_leaves=10)


def entries(values, leave_out=frozenset()):
    """Up to four entries over KEYS but those `leave_out` names, their values `values`."""
    return st.dictionaries(st.sampled_from([k for k in KEYS if k not in leave_out]), values, max_size=4)


def dictionary(items):
    """The entries `items` (name → value) as a dictionary's body."""
    return " ".join(f"{k} {v}" for k, v in items.items())


class Made(bytes):
    """A generated document's bytes, with the texts its copy holds nowhere (`gone`); shown by its
    size, since a failure names the file it was kept in."""

    def __new__(cls, data, gone):
        made = super().__new__(cls, data)
        made.gone = gone
        return made

    def __repr__(self):
        return f"<a document of {len(self)} bytes>"


@st.composite
def graph_documents(draw):
    """A document as an object graph: the catalog (1), page tree (2) and document information
    (3) with entries over KEYS, 1 to 8 objects (dictionaries, arrays, streams, plain values, the
    shapes the passes change) from 4 on that reach one another and the document's parts, 1 or 2
    pages, maybe an update that frees some objects or writes them anew; valid, but now and then
    with every offset wrong. Returns its bytes (Made), with the texts besides the document
    information's values that its copy holds nowhere: those only the freed or replaced objects
    held."""
    extra = draw(st.integers(1, 8))
    page_count = draw(st.integers(1, 2))
    first_page = 4 + extra
    pages = [first_page + 2 * i for i in range(page_count)]
    numbers = [1, 2, 3, *range(4, first_page), *pages]
    values = graph_values(numbers)

    def body(number, marker):
        kind = draw(st.sampled_from(["dictionary", "array", "stream", "value", "motif"]))
        mark = f" /Contents ({marker})" if marker else ""
        if kind == "motif":
            # The shapes the passes change: a thread whose information holds a bead or a thread
            # action, a dictionary whose /Usage names it or another, an XFA array or stream: each
            # reaching back to itself, or elsewhere.
            back = draw(st.sampled_from([number, number, *numbers]))
            more = dictionary(draw(entries(values, {"/CreatorInfo"})))
            bead = dictionary(draw(entries(values, {"/Type", "/T"})))
            tail = f"({marker})" if marker else ""
            motif = draw(st.sampled_from(["bead", "action", "usage", "xfa", "xfa-stream"]))
            if motif == "xfa-stream":
                head = f"/Filter [/FlateDecode] /DecodeParms << /Predictor 1 >> /X << /XFA {back} 0 R >>{mark}"
                return stream(head.encode(), zlib.compress(XFA_XML))
            return {
                "bead": f"<< /I << {more} /Zzz << /Type /Bead /T {back} 0 R {bead} >> >>{mark} >>",
                "action": f"<< /I << {more} /Zzz << /S /Thread /D {back} 0 R >> >>{mark} >>",
                "usage": f"<< /CreatorInfo {draw(values)} /Zzz << /Usage {back} 0 R >> {more}{mark} >>",
                "xfa": f"[ (xmpmeta) {draw(values)} (template) << /XFA {back} 0 R >> {tail} ]",
            }[motif].encode()
        if kind == "dictionary":
            return f"<< {dictionary(draw(entries(values)))}{mark} >>".encode()
        if kind == "array":
            items = draw(st.lists(values, max_size=4))
            return ("[ " + " ".join(items + ([f"({marker})"] if marker else [])) + " ]").encode()
        if kind == "stream":
            filters = draw(st.sampled_from(sorted(FILTERS)))
            data = FILTERS[filters](draw(st.sampled_from(STREAM_DATA)))
            head = f"{dictionary(draw(entries(values, {'/Length', '/Filter', '/DecodeParms'})))} {filters}{mark}"
            return stream(head.strip().encode(), data)
        value = f"({marker})" if marker else draw(values)
        # An object is never only a reference to another.
        return (f"[ {value} ]" if value.endswith(" R") else value).encode()

    # Which objects an update frees or writes anew: their first bodies carry a marker text.
    update = draw(st.dictionaries(st.sampled_from(range(4, first_page)), st.sampled_from(["freed", "rewritten"]),
                                  max_size=2))
    pdf = PdfFile(b"%PDF-1.5")
    # The catalog reaches some of the objects, in an order of their own.
    reached = " ".join(f"{n} 0 R" for n in draw(st.lists(st.sampled_from(range(4, first_page)), min_size=1,
                                                         max_size=3)))
    pdf.add(1, f"<< /Type /Catalog /Pages 2 0 R {dictionary(draw(entries(values, FIXED[1])))} "
               f"/Reach [ {reached} ] >>".encode())
    kids = " ".join(f"{p} 0 R" for p in pages)
    pdf.add(2, f"<< /Type /Pages /Kids [{kids}] /Count {page_count} "
               f"{dictionary(draw(entries(values, FIXED[2])))} >>".encode())
    info_extra = draw(st.dictionaries(st.sampled_from(["/Keywords", "/Foo"]), st.sampled_from(numbers).map(
        lambda n: f"{n} 0 R"), max_size=1))
    pdf.add(3, f"<< {INFO} {dictionary(info_extra)} >>".encode())
    for number in range(4, first_page):
        pdf.add(number, body(number, f"OLD-OBJECT-{number}" if number in update else None))
    for i, page in enumerate(pages):
        pdf.add(page, f"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << >> "
                      f"/Contents {page + 1} 0 R {dictionary(draw(entries(values, PAGE_FIXED)))} >>".encode())
        pdf.add(page + 1, stream(b"", b"0 0 1 rg 20 20 %d 40 re f" % (40 + 60 * i)))
    start = pdf.table(b"/Root 1 0 R /Info 3 0 R")
    if update:
        rewritten = [n for n, how in update.items() if how == "rewritten"]
        freed = [n for n, how in update.items() if how == "freed"]
        for number in rewritten:
            pdf.add(number, body(number, None))
        trailer = b"/Root 1 0 R /Info 3 0 R /Prev %d" % start
        if draw(st.booleans()):
            pdf.table(trailer, numbers=rewritten, size=first_page + 2 * page_count, freed=freed)
        else:
            for number in freed:
                del pdf.offsets[number]
            pdf.stream_table(first_page + 2 * page_count, trailer)
    data, gone = pdf.bytes(), [b"OLD-OBJECT-%d" % n for n in update]
    # Now and then every offset the cross-reference sections give is wrong (a line inserted after
    # the header), as an editor that does not count bytes leaves a file: qpdf and pypdf read the
    # objects around it, and which revision of an object is the last is then theirs to guess.
    if draw(st.integers(0, 3)) == 3:
        data, gone = data.replace(b"\n", b"\n% inserted\n", 1), []
    return Made(data, gone)


# Documents a run of the property test makes: enough on the native build for about a minute, fewer
# on the other targets, whose runs are slower (Wine, a Debian root), fewest on those that run the
# short set (qemu, the packages' trees). A failure is reported as found, unshrunk (each try is a
# run of the tool), its document kept where the report says.
GRAPH_EXAMPLES = {"native": 150, "other": 25, "short": 10}


@pytest.mark.short
def test_documents_made_as_object_graphs_clear_or_are_refused(target, tmp_path_factory):
    kind = "native" if isinstance(target, Native) else "short" if target.short else "other"
    examples = GRAPH_EXAMPLES[kind]
    # What Hypothesis keeps between runs (the constants it reads in the tests' source) goes to
    # the session's temporary directory, not the source tree.
    set_hypothesis_home_dir(tmp_path_factory.mktemp("hypothesis"))

    @settings(max_examples=examples, derandomize=True, database=None, deadline=None, print_blob=False,
              phases=[Phase.generate], suppress_health_check=[HealthCheck.too_slow, HealthCheck.data_too_large])
    @given(graph_documents())
    def clears(document):
        directory = Path(tempfile.mkdtemp(prefix="docinfo-graph-"))
        note(f"the document: {directory / 'in.pdf'}")
        original = directory / "in.pdf"
        original.write_bytes(document)
        verdict = qpdf_check(original)
        result = target.run("in.pdf", cwd=directory, input="d\n\n")
        signed = re.search(rb"/(Sig|DocTimeStamp)\b", document) is not None
        if verdict != 0 and result.returncode == 1:
            assert_refused(result)
        else:
            assert_cleared(original, result, document.gone, None if signed else 0)
        shutil.rmtree(directory)
    try:
        clears()
    finally:
        set_hypothesis_home_dir(None)
