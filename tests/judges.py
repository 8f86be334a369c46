"""Real producers' documents that make promises (PDF/A, PDF/UA, an electronic invoice, digital
signatures), and how the tools of the world judge a copy: veraPDF, qpdf, poppler's pdfsig and
pdftoppm, pdfminer.six and MuPDF. Every suite (Linux, Windows under Wine, the portable builds)
uses them."""

import re
import subprocess
import xml.etree.ElementTree as ElementTree
from pathlib import Path

from pdfminer.pdfdocument import PDFDocument, PDFObjectNotFound
from pdfminer.pdfpage import PDFPage
from pdfminer.pdfparser import PDFParser
from pdfminer.pdftypes import PDFObjRef, PDFStream
from pypdf import PdfReader

import verapdf

FIXTURES = Path(__file__).resolve().parent / "fixtures"

# Documents that declare conformance (tests/fixtures/make.py made them), with the veraPDF
# flavours that they and their copies pass.
CONFORMING = {
    "libreoffice-pdfa-1a.pdf": ["1a"],
    "libreoffice-pdfa-2b.pdf": ["2b"],
    "libreoffice-pdfa-3b.pdf": ["3b"],
    "libreoffice-pdfua-1.pdf": ["ua1"],
    "libreoffice-pdfa-2b-pdfua-1.pdf": ["2b", "ua1"],
    "ghostscript-pdfa-2b.pdf": ["2b"],
    "factur-x.pdf": ["3b"],
    "signed-certified.pdf": ["2b"],
}

# What a PDF/A-1 copy leaves out of its document information: the dates, which have no valid
# XMP twin once emptied.
PDFA1_DATES = ("/CreationDate", "/ModDate")

# Signed documents and how many signatures each has.
SIGNED = {
    "signed-approval.pdf": 1,
    "signed-certified.pdf": 1,
    "signed-twice.pdf": 2,
    "signed-encrypted.pdf": 1,
    "signed-writer.pdf": 1,
}
# Who signed them (tests/fixtures/make.py).
SIGNER = ("Sigrid Signer", "sigrid.signer@example.org")

# The Factur-X fixture's identification and attached invoice.
FACTUR_X = "urn:factur-x:pdfa:CrossIndustryDocument:invoice:1p0#"
INVOICE_IDENTIFICATION = {"DocumentType": "INVOICE", "DocumentFileName": "factur-x.xml", "Version": "1.0",
                          "ConformanceLevel": "MINIMUM"}


def signed_note(signatures):
    """The line on standard error after clearing a signed document."""
    plural = "" if signatures == 1 else "s"
    return (f"The document was signed ({signatures} signature{plural}); its copy is not: a signature holds "
            f"only for the exact bytes it signed.")


RDF = "{http://www.w3.org/1999/02/22-rdf-syntax-ns#}"
# What a copy's XMP may state: identification and extension schemas; and the twins of the
# emptied document information, which may hold only the empty text and the author "e".
IDENTIFYING = ("{http://www.aiim.org/pdfa/ns/id/}", "{http://www.aiim.org/pdfua/ns/id/}",
               "{http://www.aiim.org/pdfa/ns/extension/}", "{urn:factur-x:pdfa:CrossIndustryDocument:",
               "{urn:zugferd:pdfa:CrossIndustryDocument:", "{urn:ferd:pdfa:CrossIndustryDocument:")
TWINS = {"{http://purl.org/dc/elements/1.1/}title", "{http://purl.org/dc/elements/1.1/}creator",
         "{http://purl.org/dc/elements/1.1/}description", "{http://ns.adobe.com/pdf/1.3/}Keywords",
         "{http://ns.adobe.com/pdf/1.3/}Producer", "{http://ns.adobe.com/xap/1.0/}CreatorTool"}


def catalog_xmp(path):
    """The catalog's XMP packet of the PDF at `path` (bytes), or None."""
    metadata = PdfReader(path).trailer["/Root"].get("/Metadata")
    return None if metadata is None else metadata.get_object().get_data()


def xmp_statements(packet):
    """The properties a packet states at the top of its rdf:RDF, as (name, value) pairs with
    names as "{namespace}local"; the value of a structured property is its element."""
    rdf = next(ElementTree.fromstring(packet).iter(f"{RDF}RDF"))
    statements = []
    for description in rdf.findall(f"{RDF}Description"):
        statements += [(k, v) for k, v in description.attrib.items() if k != f"{RDF}about"]
        statements += [(e.tag, e if len(e) else (e.text or "")) for e in description]
    return statements


def describing_statements(packet):
    """What the packet states that is neither identification nor an allowed twin of the
    cleared document information (which holds only "" and the author "e")."""
    found = []
    for name, value in xmp_statements(packet):
        if name.startswith(IDENTIFYING):
            continue
        if name in TWINS:
            texts = [value] if isinstance(value, str) else [li.text or "" for li in value.iter(f"{RDF}li")]
            if set(texts) <= {"", "e"}:
                continue
        found.append((name, value if isinstance(value, str) else ElementTree.tostring(value, "unicode")))
    return found


def identification(packet, namespace):
    """The simple properties the packet states in `namespace`, by local name."""
    prefix = "{" + namespace + "}"
    return {name[len(prefix):]: value for name, value in xmp_statements(packet)
            if name.startswith(prefix) and isinstance(value, str)}


def pdfsig(path):
    """pdfsig's account of the PDF at `path`: per signature field, whether it is signed, and how
    many signatures verify."""
    done = subprocess.run(["pdfsig", path], capture_output=True, text=True)
    fields = re.findall(r"^Signature #\d+:", done.stdout, re.M)
    unsigned = done.stdout.count("The signature form field is not signed.")
    valid = done.stdout.count("Signature Validation: Signature is Valid.")
    return {"fields": len(fields), "unsigned": unsigned, "valid": valid}


def plain(path):
    """The PDF file at `path` as qpdf rewrites it to be read: every object the file holds,
    referenced or not, on its own, none in an object stream, and every stream it can decode
    decoded, so that a search of these bytes finds whatever any object holds (a search of a
    file's own bytes finds nothing inside a compressed stream)."""
    done = subprocess.run(["qpdf", "--qdf", "--preserve-unreferenced", "--object-streams=disable", path, "-"],
                          capture_output=True)
    assert done.returncode in (0, 3), done.stderr  # 3: qpdf warned, and wrote the file
    return done.stdout


def residues(path, texts):
    """Those of `texts` (letters, digits and spaces) that the PDF file at `path` still holds
    anywhere: in any object (see plain()), or in its own bytes outside every object; as they
    were written or as pypdf writes a string (every other character as an octal escape)."""
    data = plain(path) + Path(path).read_bytes()

    def escaped(text):
        return b"".join(bytes([c]) if chr(c).isalnum() or c == 32 else b"\\%03o" % c for c in text)
    return [t for t in texts if t in data or escaped(t) in data]


def references_to_nothing(path):
    """The numbers of the objects that references in any object of the PDF file at `path`
    (referenced or not, in object streams too) or in its trailer name where the file holds
    nothing or null, as pdfminer.six reads the file with the empty password. (qpdf, pypdf,
    poppler and MuPDF read such a reference as null, most without a warning.)"""
    with open(path, "rb") as file:
        document = PDFDocument(PDFParser(file), password="")
        numbers = {n for xref in document.xrefs for n in xref.get_objids()}
        pending = [xref.get_trailer() for xref in document.xrefs]
        held = {}
        for number in numbers:
            try:
                held[number] = document.getobj(number)
            except PDFObjectNotFound:
                pass
        pending += list(held.values())
        named = set()
        while pending:
            value = pending.pop()
            if isinstance(value, PDFStream):
                pending.append(value.attrs)
            elif isinstance(value, dict):
                pending += value.values()
            elif isinstance(value, list):
                pending += value
            elif isinstance(value, PDFObjRef):
                named.add(value.objid)
    return sorted(n for n in named if held.get(n) is None)


def qpdf_check(path):
    """qpdf's verdict on the PDF file at `path`: 0 sound, 3 warnings only, 2 errors."""
    return subprocess.run(["qpdf", "--check", path], capture_output=True).returncode


def assert_sound_copy(copy, original):
    """Asserts that qpdf finds neither an error nor a warning in `copy` (a warning is how qpdf
    tells a damaged cross-reference that it read around) unless it finds one in `original`, the
    copy's document, which may be gone; and that no reference of the copy names nothing unless
    one of the document does."""
    damaged = original.is_file() and qpdf_check(original) != 0
    assert qpdf_check(copy) == 0 or damaged, f"qpdf warns of {copy}"
    lost = references_to_nothing(copy)
    assert not lost or (original.is_file() and references_to_nothing(original)), f"{copy} refers to nothing: {lost}"


def cross_reference_form(path):
    """How the PDF file at `path` ends, read from its own bytes: "stream" when its last
    cross-reference section is a stream (PDF 1.5), "table" when it is a table; with the number
    of objects qpdf finds in object streams, as ("stream", 12)."""
    data = Path(path).read_bytes()
    start = int(re.search(rb"startxref\s+(\d+)\s+%%EOF\s*$", data).group(1))
    form = "table" if data[start:start + 4] == b"xref" else "stream"
    xref = subprocess.run(["qpdf", "--show-xref", path], capture_output=True, text=True, check=True).stdout
    return form, xref.count("compressed; stream =")


def readers_view(path):
    """What three readers of the world read in the PDF file at `path`, opened with the empty
    password: its page count and document information (name → text), by pypdf, pdfminer.six and
    MuPDF's mutool. Only the plain texts of a cleared copy are compared ("" and "e")."""
    reader = PdfReader(path)
    pypdf_view = (len(reader.pages), {k[1:]: str(v) for k, v in (reader.metadata or {}).items()})
    with open(path, "rb") as file:
        document = PDFDocument(PDFParser(file), password="")
        info = document.info[-1] if document.info else {}
        pdfminer_view = (sum(1 for _ in PDFPage.create_pages(document)),
                         {k: v.decode("latin-1") if isinstance(v, bytes) else str(v) for k, v in info.items()})
    shown = subprocess.run(["mutool", "info", path], capture_output=True, text=True, check=True).stdout
    pages = int(re.search(r"^Pages: (\d+)$", shown, re.M).group(1))
    dictionary = re.search(r"^Info object \(\d+ 0 R\):\n(<<.*?>>)$", shown, re.M | re.S)
    entries = re.findall(r"/([^\s/()<>\[\]]+)\s*\(([^()]*)\)", dictionary.group(1)) if dictionary else []
    mutool_view = (pages, dict(entries))
    return {"pypdf": pypdf_view, "pdfminer.six": pdfminer_view, "mutool": mutool_view}


def assert_faithful_copy(original, copy, removed=()):
    """Asserts that `copy`, the tool's copy of `original`, is the document less what describes
    it, as the tools of the world see it: it is sound where the original is (assert_sound_copy);
    poppler draws every page as it draws the original's; pypdf, pdfminer.six and
    MuPDF read the same page count as the original's and the same document information: the
    original's names (less those `removed`) emptied, /Author "e"."""
    assert_sound_copy(Path(copy), Path(original))
    assert rendered(copy) == rendered(original)
    source = PdfReader(original)
    names = [k[1:] for k in (source.metadata or {}) if k not in removed]
    expected = (len(source.pages), {**{name: "" for name in names}, "Author": "e"})
    views = readers_view(copy)
    assert views == {name: expected for name in views}


def rendered(path):
    """The pages of the PDF at `path` as poppler draws them: grey pixels at 36 dots per inch."""
    done = subprocess.run(["pdftoppm", "-r", "36", "-gray", path], capture_output=True, check=True)
    return done.stdout


def in_hexadecimal(data, texts):
    """Those of `texts` that `data` holds as hexadecimal, as a certificate inside a signature's
    /Contents holds its subject's name. (A visible signature's appearance may show the name as
    text: that is part of the page.)"""
    return [t for t in texts if t.encode().hex().encode() in data.lower()]


def attachment(path, name):
    """The bytes of the attached file `name` of the PDF at `path`."""
    (data,) = PdfReader(path).attachments[name]
    return data


def assert_unsigned_copy(original, copy, signatures):
    """Asserts that `copy` keeps none of the `signatures` of `original` nor what came with
    them, and that its pages look as the original's do."""
    assert pdfsig(copy) == {"fields": signatures, "unsigned": signatures, "valid": 0}
    catalog = PdfReader(copy).trailer["/Root"]
    assert "/Perms" not in catalog and "/DSS" not in catalog
    assert catalog["/AcroForm"]["/SigFlags"] & 3 == 0
    assert all("/V" not in field.get_object() for field in catalog["/AcroForm"]["/Fields"])
    assert in_hexadecimal(plain(copy), SIGNER) == []
    assert rendered(copy) == rendered(original)


def assert_conforming_copies(directory):
    """Asserts that the copies in `directory` of every CONFORMING document pass veraPDF for
    the document's flavours, that their XMP holds only identification, and that the invoice's
    copy names its invoice."""
    files = [(flavour, directory / name.replace(".pdf", "_output.pdf"))
             for name, flavours in CONFORMING.items() for flavour in flavours]
    assert dict(zip(files, verapdf.validate(files))) == {f: "ok" for f in files}
    for name in CONFORMING:
        assert describing_statements(catalog_xmp(directory / name.replace(".pdf", "_output.pdf"))) == [], name
    assert identification(catalog_xmp(directory / "factur-x_output.pdf"), FACTUR_X) == INVOICE_IDENTIFICATION
