"""Documents valid but for their catalog's XMP packet, made at test time (small files: the big
packets are compressed), and what their copies may still claim. Every suite (Linux, Windows
under Wine, the portable builds) and the benchmark use them."""

import functools
import zlib

from pdf_writer import PdfFile, stream
from tool import pdf_bytes

PDFUA = "http://www.aiim.org/pdfua/ns/id/"
PDFA = "http://www.aiim.org/pdfa/ns/id/"
X = "adobe:ns:meta/"
RDF = "http://www.w3.org/1999/02/22-rdf-syntax-ns#"


def packet(description, before=""):
    """An XMP packet (text) whose one rdf:Description holds `description` (attributes and
    elements, the pdfaid and pdfuaid prefixes declared), after `before` (a document type
    declaration)."""
    return (f"{before}<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?><x:xmpmeta xmlns:x='{X}'>"
            f"<rdf:RDF xmlns:rdf='{RDF}'><rdf:Description rdf:about='' xmlns:pdfaid='{PDFA}' "
            f"xmlns:pdfuaid='{PDFUA}' xmlns:xmp='http://ns.adobe.com/xap/1.0/' {description}</rdf:Description>"
            f"</rdf:RDF></x:xmpmeta><?xpacket end='w'?>")


UA1 = packet("pdfuaid:part='1'>")


@functools.cache
def document(name):
    """The document of HOSTILE's or ENCODED's case `name`, made once per process."""
    return {**HOSTILE, **ENCODED}[name][0]()


def with_xmp(data, compressed=False):
    """A one-page document whose catalog's XMP stream holds `data` (bytes), Flate-compressed
    when `compressed`."""
    dictionary = b"/Type /Metadata /Subtype /XML"
    if compressed:
        data = zlib.compress(data, 9)
        dictionary += b" /Filter /FlateDecode"
    stream = b"<< %s /Length %d >>\nstream\n" % (dictionary, len(data)) + data + b"\nendstream"
    return pdf_bytes(catalog_extra="/Metadata 4 0 R", objects=[stream], pages=1)


def nested_entities(levels):
    """`levels` internal entities, each defined by the next, the last holding "x": expat's
    recursion over them exhausted its stack."""
    declarations = "".join(f'<!ENTITY e{i} "&e{i + 1};">' for i in range(levels - 1))
    return packet("><pdfuaid:part>&e0;</pdfuaid:part>",
                  before=f'<!DOCTYPE x:xmpmeta [{declarations}<!ENTITY e{levels - 1} "x">]>')


def nested_elements(count):
    return packet("pdfuaid:part='1'>" + "<a>" * count + "</a>" * count)


def deep_content_model(depth):
    """A packet after a document type declaration whose one element declaration nests its content
    model `depth` groups deep: pyexpat's conversion of the model recursed once a group and took the
    process down in the C stack."""
    model = "(" * depth + "x:xmpmeta" + ")" * depth
    return packet("pdfuaid:part='1'>", before=f"<!DOCTYPE x:xmpmeta [<!ELEMENT x:xmpmeta {model}>]>")


def siblings(count):
    return packet("pdfuaid:part='1'>" + "<a/>" * count)


def external_entity(path):
    """A packet whose part names the file at `path` as an external entity."""
    return packet("><pdfuaid:part>&e;</pdfuaid:part><xmp:CreatorTool>&e;</xmp:CreatorTool>",
                  before=f'<!DOCTYPE x:xmpmeta [<!ENTITY e SYSTEM "file://{path}">]>')


PARAMETER_ENTITIES = packet(
    "><pdfuaid:part>&e;</pdfuaid:part>",
    before="<!DOCTYPE x:xmpmeta [<!ENTITY % p \"<!ENTITY e '1'>\"> %p;]>")


def utf16_with_unpaired_surrogate():
    """UA-1's packet in UTF-16 with a high surrogate alone before the part's "X": expat took it
    with the next character for U+10058."""
    data = ("\ufeff" + packet("pdfuaid:part='\x01X'>")).encode("utf-16-le")
    return data.replace("\x01".encode("utf-16-le"), b"\x00\xd8")


def zlib_bomb(size):
    """Compressed data that decompresses to `size` spaces."""
    compressor = zlib.compressobj(9)
    chunk = b" " * (1 << 20)
    data = b"".join(compressor.compress(chunk) for _ in range(size >> 20))
    return data + compressor.flush()


def bomb_in_packet():
    stream = (b"<< /Type /Metadata /Subtype /XML /Filter /FlateDecode /Length %d >>\nstream\n"
              % len(bomb := zlib_bomb(200 << 20)) + bomb + b"\nendstream")
    return pdf_bytes(catalog_extra="/Metadata 4 0 R", objects=[stream], pages=1)


# Hostile packets: the document's bytes, made when asked, and what its copy claims: the
# identification it keeps per namespace, or None for a copy without an XMP packet.
HOSTILE = {
    "nested-entities-10000": (lambda: with_xmp(nested_entities(10_000).encode(), True), None),
    "nested-entities-100000": (lambda: with_xmp(nested_entities(100_000).encode(), True), None),
    "parameter-entities": (lambda: with_xmp(PARAMETER_ENTITIES.encode()), None),
    "doctype-only": (lambda: with_xmp(("<!DOCTYPE x:xmpmeta>" + UA1).encode()), None),
    "deep-content-model-200000": (lambda: with_xmp(deep_content_model(200_000).encode(), True), None),
    "deep-elements-10-million": (lambda: with_xmp(nested_elements(10_000_000).encode(), True), None),
    "deep-elements-200": (lambda: with_xmp(nested_elements(200).encode()), None),
    "siblings-18-million": (lambda: with_xmp(siblings(18_000_000).encode(), True), None),
    "siblings-200000": (lambda: with_xmp(siblings(200_000).encode(), True), None),
    "huge-value-70-mb": (lambda: with_xmp(packet(f"pdfuaid:part='1' pdfuaid:amd='{'a' * 70_000_000}'>")
                                          .encode(), True), None),
    "long-value-1-mb": (lambda: with_xmp(packet(f"pdfuaid:part='1' pdfuaid:amd='{'a' * 1_000_000}'>")
                                         .encode(), True), None),
    "zlib-bomb": (bomb_in_packet, None),
    "utf16-unpaired-surrogate": (lambda: with_xmp(utf16_with_unpaired_surrogate()), None),
    "utf8-overlong": (lambda: with_xmp(UA1.encode().replace(b"part='1'", b"part='\xc0\xb1'")), None),
    "utf32-beyond-unicode": (lambda: with_xmp(UA1.encode("utf-32-le").replace(
        "1".encode("utf-32-le"), b"\x00\x00\x11\x00")), None),
    "part-not-an-integer": (lambda: with_xmp(packet("pdfuaid:part='x'>").encode()), None),
    "unknown-level": (lambda: with_xmp(packet("pdfaid:part='2' pdfaid:conformance='Z'>").encode()), None),
    "amendment-too-long": (lambda: with_xmp(packet(f"pdfuaid:part='1' pdfuaid:amd='{'a' * 65}'>").encode()),
                           None),
}

# Packets in each encoding XMP allows: their copies claim what they say.
ENCODED = {
    f"{codec}{'-mark' if mark else ''}": (
        lambda codec=codec, mark=mark: with_xmp((("\ufeff" if mark else "") + UA1).encode(codec)),
        {PDFUA: {"part": "1"}})
    for codec in ("utf-16-le", "utf-16-be", "utf-32-le", "utf-32-be") for mark in (False, True)
}

# A valid document with an attachment longer than pypdf's default limit on a stream's declared
# length (75 MB); the file holds it whole.
ATTACHMENT_SIZE = 100 << 20


def large_attachment(path):
    """Writes at `path` a document with one attachment of ATTACHMENT_SIZE bytes (not
    compressed); returns the attachment's bytes."""
    data = bytes(range(256)) * (ATTACHMENT_SIZE // 256)
    file_stream = b"<< /Type /EmbeddedFile /Length %d >>\nstream\n" % len(data) + data + b"\nendstream"
    path.write_bytes(pdf_bytes(
        catalog_extra="/Names << /EmbeddedFiles << /Names [(large.bin) 5 0 R] >> >>",
        objects=[file_stream, b"<< /Type /Filespec /F (large.bin) /UF (large.bin) /EF << /F 4 0 R >> >>"],
        pages=1))
    return data


def bomb_in_object_stream():
    """A document whose document information dictionary stands in an object stream that
    decompresses to 200 MB (its dictionary, then spaces)."""
    pdf = PdfFile(b"%PDF-1.5")
    content = b"BT /F1 12 Tf 72 720 Td (Page 1) Tj ET"
    pdf.add(1, b"<< /Type /Catalog /Pages 2 0 R >>")
    pdf.add(2, b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
    pdf.add(3, b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 "
               b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >> /Contents 4 0 R >>")
    pdf.add(4, stream(b"", content))
    compressor = zlib.compressobj(9)
    data = compressor.compress(b"6 0 << /Author (A) >>")
    data += b"".join(compressor.compress(b" " * (1 << 20)) for _ in range(200))
    data += compressor.flush()
    pdf.add(5, stream(b"/Type /ObjStm /N 1 /First 4 /Filter /FlateDecode", data))
    pdf.stream_table(7, b"/Root 1 0 R /Info 6 0 R", in_streams={6: (5, 0)})
    return pdf.bytes()
