"""What a clearing removes besides the document information's values, and what it keeps: XMP
metadata streams anywhere, applications' private data, pdfTeX's figure records, pages'
thumbnails, JPEG images' describing segments, the file identifier; and a document information
dictionary that is also a part of the document."""

import io
import re
import struct
import subprocess
import zlib
from pathlib import Path

import pytest
from PIL import Image, ImageCms
from pypdf import PdfReader

from judges import FIXTURES, plain, qpdf_check, rendered, residues
from tool import CLOSING, DELETING, PROMPT, SHOWING, listing, pdf_bytes


def stream(dictionary, data):
    return b"<< %s /Length %d >>\nstream\n" % (dictionary.encode(), len(data)) + data + b"\nendstream"


def xmp(text):
    return stream("/Type /Metadata /Subtype /XML",
                  b"<x:xmpmeta xmlns:x='adobe:ns:meta/'><xmp:CreatorTool>%s</xmp:CreatorTool>"
                  b"</x:xmpmeta>" % text)


# Objects from 4 on; the page (one, after them) draws image 7 and form 8.
DESCRIBED = pdf_bytes(
    catalog_extra="/Metadata 4 0 R /PieceInfo << /Illustrator << /Private 5 0 R >> >> "
                  "/LastModified (D:20200101)",
    objects=[
        xmp(b"CATALOG-XMP"),                                                   # 4
        b"<< /AIPrivateData1 6 0 R >>",                                        # 5
        stream("", b"%%For: (ILLUSTRATOR-USER)\n%%Title: (secret-plan.ai)"),   # 6
        stream("/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray "
               "/BitsPerComponent 8 /Metadata 9 0 R", b"\x80"),                # 7
        stream("/Type /XObject /Subtype /Form /BBox [0 0 1 1] /PTEX.FileName (./FIGURE-PATH.pdf) "
               "/PTEX.PageNumber 1 /PTEX.InfoDict 10 0 R", b""),               # 8
        xmp(b"IMAGE-XMP"),                                                     # 9
        b"<< /Author (FIGURE-AUTHOR) /Producer (FIGURE-PRODUCER) >>",          # 10
        xmp(b"PAGE-XMP"),                                                      # 11
        xmp(b"MARKED-CONTENT-XMP"),                                            # 12
        b"<< /Type /Annot /Subtype /Text /Rect [0 0 10 10] /T (ANNOTATION-AUTHOR) "
        b"/Contents (a visible comment) >>",                                   # 13
        stream("/Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8",
               b"THUMBNAIL-PIXELS"),                                           # 14
    ],
    pages=1,
    page_extra="/Metadata 11 0 R /PieceInfo << /Illustrator << /Private 5 0 R >> >> "
               "/LastModified (D:20200101) /Annots [13 0 R] /Thumb 14 0 R",
    resources_extra="/XObject << /Im1 7 0 R /Fm1 8 0 R >> /Properties << /MC0 << /Metadata 12 0 R >> >>",
    trailer_extra="/ID [<00112233445566778899aabbccddeeff> <00112233445566778899aabbccddeeff>]",
)


def test_describing_entries_are_gone_from_every_object_and_the_file(target, tmp_path, clear):
    _, copy = clear(DESCRIBED)
    for gone in (b"/Metadata", b"/PieceInfo", b"/LastModified", b"/PTEX.FileName", b"/PTEX.InfoDict",
                 b"xmpmeta", b"ILLUSTRATOR-USER", b"secret-plan", b"FIGURE-PATH", b"FIGURE-AUTHOR",
                 b"FIGURE-PRODUCER", b"/Thumb", b"THUMBNAIL-PIXELS"):
        assert gone not in copy, gone
    reader = PdfReader(tmp_path / "in_output.pdf")
    page = reader.pages[0]
    assert b"(Page 1)" in page.get_contents().get_data()
    assert sorted(page["/Resources"]["/XObject"]) == ["/Fm1", "/Im1"]
    assert page["/Resources"]["/XObject"]["/Im1"].get_object().get_data() == b"\x80"
    assert [a.get_object()["/T"] for a in page["/Annots"]] == ["ANNOTATION-AUTHOR"]
    assert b"/PTEX.PageNumber 1" in copy


def test_file_identifier_is_new_in_both_halves_and_random(target, tmp_path, clear):
    def identifier():
        return [half.original_bytes for half in PdfReader(tmp_path / "in_output.pdf").trailer["/ID"]]
    clear(DESCRIBED)
    first, second = identifier()
    old = bytes.fromhex("00112233445566778899aabbccddeeff")
    assert first != old and second != old
    assert len(first) == len(second) == 16
    # A second clearing of the same document gives another identifier: nothing derives it from
    # the document.
    assert target.run("in.pdf", cwd=tmp_path, input="d\n\n").returncode == 0
    again = identifier()
    assert again[0] != first and again[1] != second


def test_superseded_catalog_kept_by_a_signature_goes_with_it(target, tmp_path, clear):
    # The signature's /Reference keeps an older catalog, and with it that catalog's XMP.
    document = pdf_bytes(
        catalog_extra="/AcroForm << /Fields [4 0 R] /SigFlags 3 >>",
        objects=[
            b"<< /FT /Sig /T (Signature1) /V 5 0 R /Rect [0 0 0 0] >>",          # 4
            b"<< /Type /Sig /Filter /Adobe.PPKLite /Name (SIGNER-NAME) /Contents <00> "
            b"/Reference [<< /Type /SigRef /TransformMethod /DocMDP /Data 6 0 R >>] >>",  # 5
            b"<< /Type /Catalog /Pages 2 0 R /Metadata 7 0 R >>",                # 6
            xmp(b"OLD-CATALOG-CREATOR-TOOL"),                                    # 7
        ],
        pages=1)
    _, copy = clear(document)
    for gone in (b"OLD-CATALOG-CREATOR-TOOL", b"/Metadata", b"SIGNER-NAME", b"/Reference"):
        assert gone not in copy, gone
    field = PdfReader(tmp_path / "in_output.pdf").trailer["/Root"]["/AcroForm"]["/Fields"][0]
    assert field["/T"] == "Signature1" and "/V" not in field


def segment(marker, payload):
    return b"\xff" + bytes([marker]) + struct.pack(">H", len(payload) + 2) + payload


def jpeg(mode, icc=False):
    """A small JPEG made by Pillow (APP0, APP2 with an ICC profile when `icc`, APP14 for CMYK),
    with describing segments spliced in after the first segment: EXIF with a thumbnail, APP12, IPTC and a
    comment."""
    image = Image.new(mode, (16, 8))
    image.putdata([tuple((x * 16 + y * 7 + c * 50) % 256 for c in range(len(mode)))
                   for y in range(8) for x in range(16)])
    out = io.BytesIO()
    profile = ImageCms.ImageCmsProfile(ImageCms.createProfile("sRGB")).tobytes() if icc else None
    image.save(out, "JPEG", quality=90, **({"icc_profile": profile} if icc else {}))
    data = out.getvalue()
    exif = Image.Exif()
    exif[0x0110] = "CAMERA-MODEL"
    exif[0x013B] = "PHOTOGRAPHER-NAME photographer@example.org"
    thumbnail = io.BytesIO()
    Image.new("RGB", (4, 4), (255, 0, 0)).save(thumbnail, "JPEG", comment=b"THUMBNAIL-OF-UNCROPPED")
    describing = (segment(0xE1, exif.tobytes() + thumbnail.getvalue())
                  + segment(0xE1, b"http://ns.adobe.com/xap/1.0/\0<x:xmpmeta>JPEG-XMP</x:xmpmeta>")
                  + segment(0xEC, b"Ducky\0DUCKY-QUALITY")
                  + segment(0xED, b"Photoshop 3.0\x008BIM\x04\x04IPTC-CAPTION")
                  + segment(0xFE, b"JPEG-COMMENT"))
    first_end = 4 + struct.unpack(">H", data[4:6])[0]
    assert data[2:4] in (b"\xff\xe0", b"\xff\xee")
    return data[:first_end] + describing + data[first_end:], data


# What a page draws of its image /Im1: the image, 4 points a pixel, below the page's text.
DRAW_IMAGE = "q 64 0 0 32 72 600 cm /Im1 Do Q"


# How a JPEG image's data is stored: its filters, and what makes the stored bytes of a JPEG and
# gives them back.
JPEG_STORAGE = {
    "dct": ("/DCTDecode", lambda data: data, lambda data: data),
    "behind-flate": ("[/FlateDecode /DCTDecode]", zlib.compress, zlib.decompress),
    "behind-hex-and-flate": ("[/ASCIIHexDecode /FlateDecode /DCTDecode]",
                             lambda data: zlib.compress(data).hex().encode() + b">",
                             lambda data: zlib.decompress(bytes.fromhex(data.rstrip(b">").decode()))),
}


@pytest.mark.parametrize("storage", JPEG_STORAGE)
@pytest.mark.parametrize("mode, colour_space, icc", [
    ("RGB", "/DeviceRGB", False),
    ("RGB", "/DeviceRGB", True),
    ("CMYK", "/DeviceCMYK", True),
])
def test_jpeg_images_lose_describing_segments_and_keep_their_pixels(target, tmp_path, clear, mode, colour_space, icc,
                                                                   storage):
    filters, stored_as, read_back = JPEG_STORAGE[storage]
    described, plain = jpeg(mode, icc)
    image = stream(f"/Type /XObject /Subtype /Image /Width 16 /Height 8 /ColorSpace {colour_space} "
                   f"/BitsPerComponent 8 /Filter {filters}", stored_as(described))
    _, copy = clear(pdf_bytes(objects=[image], pages=1, resources_extra="/XObject << /Im1 4 0 R >>",
                              draws=DRAW_IMAGE))
    for gone in (b"CAMERA-MODEL", b"PHOTOGRAPHER-NAME", b"THUMBNAIL-OF-UNCROPPED", b"JPEG-XMP",
                 b"DUCKY-QUALITY", b"IPTC-CAPTION", b"JPEG-COMMENT", b"Exif\0\0"):
        assert gone not in copy, gone

    stored = PdfReader(tmp_path / "in_output.pdf").pages[0]["/Resources"]["/XObject"]["/Im1"].get_object()
    chain = stored["/Filter"] if isinstance(stored["/Filter"], list) else [stored["/Filter"]]
    assert [str(name) for name in chain] == filters.strip("[]").split()
    data = read_back(stored._data)
    assert data == plain
    # The stream's /Length follows its new data: qpdf would warn of a length it had to correct.
    assert qpdf_check(tmp_path / "in_output.pdf") == 0
    before, after = Image.open(io.BytesIO(described)), Image.open(io.BytesIO(data))
    assert after.mode == before.mode == mode
    assert after.tobytes() == before.tobytes()
    if icc:
        assert after.info["icc_profile"] == before.info["icc_profile"]
    if mode == "CMYK":
        assert after.info["adobe"] == before.info["adobe"]
    assert rendered(tmp_path / "in_output.pdf") == rendered(tmp_path / "in.pdf")


@pytest.mark.parametrize("info_object, entries", [
    pytest.param("1 0 R", ["/Type", "/Pages"], id="catalog"),
    pytest.param("2 0 R", ["/Type", "/Kids", "/Count"], id="page-tree"),
    pytest.param("5 0 R", ["/Type", "/Parent", "/MediaBox", "/Resources", "/Contents"], id="page"),
])
def test_info_shared_with_a_part_of_the_document_leaves_that_part_whole(target, tmp_path, clear, info_object, entries):
    document = pdf_bytes(info_object=info_object, objects=["(unused)"], pages=2)
    result, copy = clear(document)
    # qpdf writes a dictionary's entries in the order of their names.
    lines = [(k, "e" if k == "/Author" else "") for k in (sorted(entries) if clear.layout == "packed" else entries)]
    lines.append(("/Author", "e"))
    assert result.stdout.decode() == target.echo(tmp_path / "in.pdf") + target.text(
        PROMPT + DELETING + SHOWING + listing(lines) + CLOSING)

    reader = PdfReader(tmp_path / "in_output.pdf")
    assert [p.get_contents().get_data().count(b"(Page %d)" % n) for n, p in enumerate(reader.pages, 1)] \
        == [1, 1]
    assert reader.trailer["/Root"]["/Pages"]["/Count"] == 2
    assert reader.trailer.raw_get("/Info").idnum not in (
        reader.trailer["/Root"].indirect_reference.idnum,
        reader.trailer["/Root"]["/Pages"].indirect_reference.idnum,
        *(p.indirect_reference.idnum for p in reader.pages))


# A merged document: each part's structure element keeps that part's document information, one
# direct, one indirect with an indirect value; the outline item reaches the first through /SE.
# The page is object 12.
MERGED = pdf_bytes(
    catalog_extra="/StructTreeRoot 4 0 R /MarkInfo << /Marked true >> /Outlines 8 0 R "
                  # A PDF/X output intent whose condition is not a registered one: its /Info, a
                  # text, describes the condition, and stays.
                  "/OutputIntents [<< /Type /OutputIntent /S /GTS_PDFX /OutputConditionIdentifier (Custom) "
                  "/Info (Coated paper, 150 lpi) >>]",
    objects=[
        b"<< /Type /StructTreeRoot /K [5 0 R 6 0 R] /RoleMap << /Chapter /Part >> >>",        # 4
        b"<< /Type /StructElem /S /Part /P 4 0 R /K [7 0 R] "
        b"/Info << /Author (Part One Author) /Company (Part One Company) /Creator (Word) >> >>",  # 5
        b"<< /Type /StructElem /S /Document /P 4 0 R /Info 10 0 R /Alt (Second part) /K [] >>",  # 6
        b"<< /Type /StructElem /S /P /P 5 0 R /Alt (kept alternate text) /Pg 12 0 R /K 0 >>",    # 7
        b"<< /Type /Outlines /First 9 0 R /Last 9 0 R /Count 1 >>",                               # 8
        b"<< /Title (Part one) /Parent 8 0 R /SE 5 0 R /Dest [12 0 R /Fit] >>",                   # 9
        b"<< /Author 11 0 R /Producer (Part Two Distiller) /Title (Part Two Title) >>",          # 10
        b"(Part Two Author)",                                                                     # 11
    ],
    pages=1)
MERGED_VALUES = [b"Part One Author", b"Part One Company", b"Part Two Distiller", b"Part Two Title",
                 b"Part Two Author"]

# Two layers whose usage names the application that made them; the second is off.
LAYERED = pdf_bytes(
    catalog_extra="/OCProperties << /OCGs [4 0 R 5 0 R] /D << /Name (Default) /Creator (Layer Tool 3.1 of CONFIG-PERSON) "
                  "/Order [4 0 R 5 0 R] /OFF [5 0 R] >> /Configs [<< /Name (Print) /Creator (CONFIG-TOOL 7) "
                  "/OFF [4 0 R] >>] >>",
    objects=[
        b"<< /Type /OCG /Name (Drawing) /Usage << /CreatorInfo << /Creator (AutoCAD 2015 of Layer Person) "
        b"/Subtype /Technical >> /Print << /PrintState /ON >> >> >>",                          # 4
        b"<< /Type /OCG /Name (Notes) /Usage 6 0 R >>",                                           # 5
        b"<< /CreatorInfo 7 0 R /View << /ViewState /OFF >> >>",                                  # 6
        b"<< /Creator (Acrobat PDFMaker 7 for Word) /Subtype /Artwork >>",                        # 7
        b"<< /Type /Annot /Subtype /Square /Rect [100 100 300 300] /C [0 0 0] /BS << /W 9 >> /OC 4 0 R >>",  # 8
        b"<< /Type /Annot /Subtype /Square /Rect [200 400 400 600] /C [0 0 0] /BS << /W 9 >> /OC 5 0 R >>",  # 9
    ],
    pages=1, page_extra="/Annots [8 0 R 9 0 R]")
LAYER_CREATORS = [b"AutoCAD 2015 of Layer Person", b"Acrobat PDFMaker 7 for Word", b"/Technical", b"/Artwork",
                  b"CONFIG-PERSON", b"CONFIG-TOOL"]

# A captured web page: the capture commands, the content sets by identifier and by address, a
# content set with its source information; the page (10) and a form (8) and an image (9) in its
# resources carry the identifier. The destinations' name tree and a link to a named destination stay.
CONTENT_SET_ID = "0a1b2c3d4e5f60718293a4b5c6d7e8f9"
# The name trees besides the web capture's, which stay as they are.
OTHER_NAME_TREES = ("/Dests 6 0 R /JavaScript << /Names [(opening) << /S /JavaScript /JS (this.pageNum = 0;) >>] >> "
                    "/EmbeddedFiles << /Names [(notes.txt) << /Type /Filespec /F (notes.txt) /UF (notes.txt) >>] >>")
WEB_CAPTURED = pdf_bytes(
    catalog_extra="/SpiderInfo << /V 1.0 /C [<< /URL (http://capture.example.org/private/page.html) /L 1 /F 0 "
                  "/P (user=CAPTURE-POST-DATA) /H (Cookie: CAPTURE-SESSION-COOKIE) >>] >> "
                  f"/Names << /IDS 4 0 R /URLS 5 0 R {OTHER_NAME_TREES} >>",
    objects=[
        f"<< /Names [<{CONTENT_SET_ID}> 7 0 R] >>",                                              # 4
        b"<< /Names [(http://capture.example.org/private/page.html) 7 0 R] >>",                  # 5
        b"<< /Names [(chapter) [10 0 R /XYZ 0 792 0]] >>",                                        # 6
        f"<< /Type /SpiderContentSet /S /SPS /ID <{CONTENT_SET_ID}> /O [10 0 R 9 0 R] "
        "/T (Captured Page Title) /TS (D:20121123161945Z) /CT (text/html) "
        "/SI << /AU (file:///var/folders/0f/T/CAPTURED-TEMPORARY.txt) /TS (D:20130529203717Z) "
        "/E (D:20140101000000Z) /H (Server: CAPTURE-HEADER) >> >>",                              # 7
        stream(f"/Type /XObject /Subtype /Form /BBox [0 0 612 792] /ID <{CONTENT_SET_ID}>",
               b"0 0 1 rg 72 600 200 100 re f"),                                                 # 8
        stream(f"/Type /XObject /Subtype /Image /Width 2 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 "
               f"/ID <{CONTENT_SET_ID}>", b"\x20\xe0"),                                           # 9
    ],
    pages=1,
    page_extra=f"/ID <{CONTENT_SET_ID}> /Annots [<< /Type /Annot /Subtype /Link /Rect [72 700 300 720] "
               "/Border [0 0 0] /Dest (chapter) >>]",
    resources_extra="/XObject << /Fm1 8 0 R /Im1 9 0 R >>")
WEB_CAPTURE_VALUES = [b"capture.example.org", b"CAPTURE-POST-DATA", b"CAPTURE-SESSION-COOKIE",
                      b"Captured Page Title", b"D:20121123161945Z", b"CAPTURED-TEMPORARY", b"D:20130529203717Z",
                      b"D:20140101000000Z", b"CAPTURE-HEADER", CONTENT_SET_ID.encode()]

# Two article threads whose information (one direct, one indirect) says who wrote them, when and
# with what; their beads on the page (7).
THREAD_INFORMATION = (b"/Author (THREAD-AUTHOR) /Subject (THREAD-SUBJECT) /Keywords (THREAD-KEYWORDS) "
                      b"/Creator (THREAD-CREATOR) /Producer (THREAD-PRODUCER) /CreationDate (D:20010101000000Z) "
                      b"/ModDate (D:20020202000000Z) /Department (THREAD-CUSTOM-ENTRY)")
THREADED = pdf_bytes(
    catalog_extra="/Threads [4 0 R 6 0 R]",
    objects=[
        b"<< /Type /Thread /I << /Title (First article) " + THREAD_INFORMATION + b" >> /F 5 0 R >>",  # 4
        b"<< /Type /Bead /T 4 0 R /N 5 0 R /V 5 0 R /P 10 0 R /R [72 400 540 720] >>",            # 5
        b"<< /Type /Thread /I 7 0 R /F 8 0 R >>",                                                   # 6
        b"<< /Title (Second article) " + THREAD_INFORMATION.replace(b"THREAD-", b"OTHER-THREAD-") + b" >>",  # 7
        b"<< /Type /Bead /T 6 0 R /N 8 0 R /V 8 0 R /P 10 0 R /R [72 72 540 380] >>",              # 8
        # A thread that only a link's thread action reaches, which does not say its type.
        b"<< /I << /Title (Linked article) " + THREAD_INFORMATION.replace(b"THREAD-", b"LINKED-THREAD-") + b" >> >>",  # 9
    ],
    pages=1, page_extra="/B [5 0 R 8 0 R] /Annots [<< /Type /Annot /Subtype /Link /Rect [0 0 9 9] "
                        "/A << /S /Thread /D 9 0 R >> >>]")
THREAD_VALUES = [b"THREAD-AUTHOR", b"THREAD-SUBJECT", b"THREAD-KEYWORDS", b"THREAD-CREATOR", b"THREAD-PRODUCER",
                 b"D:20010101000000Z", b"D:20020202000000Z", b"THREAD-CUSTOM-ENTRY"]

# As a form designer writes them: the program that wrote the form and the scripting version its
# scripts are for in the prolog's instruction (the program goes), the template's identifier and
# the time it was last changed on the root, the designer's own settings as processing
# instructions in the template (they stay).
XFA_GENERATOR = b' generator="AdobeLiveCycleDesigner_V11.0.1.20130826.1.892433_FORM-GENERATOR"'
XFA_PACKETS = {
    "preamble": b'<?xml version="1.0" encoding="UTF-8"?>\n<?xfa' + XFA_GENERATOR + b' APIVersion="3.6.13324.0"?>\n'
                b'<xdp:xdp xmlns:xdp="http://ns.adobe.com/xdp/" timeStamp="2026-11-30T09:15:00Z" '
                b'uuid="5d1c7a2e-3b4f-4e8a-9c61-0f2d8b7e4a13">',
    "xmpmeta": b'<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">'
               b'<rdf:Description xmlns:dc="http://purl.org/dc/elements/1.1/"><dc:creator>Form Designer Name'
               b'</dc:creator><dc:title>Tax Form Internal Code</dc:title></rdf:Description></rdf:RDF></x:xmpmeta>',
    "template": b'<template xmlns="http://www.xfa.org/schema/xfa-template/3.3/">'
                b'<?templateDesigner DefaultLanguage JavaScript?><?templateDesigner FormTargetVersion 33?>'
                b'<?templateDesigner Grid show:1, snap:1, units:0, interval:(125000,125000)?>'
                b'<subform name="form1"><field name="amount"/></subform><?templateDesigner Zoom 88?></template>',
    "datasets": b'<xfa:datasets xmlns:xfa="http://www.xfa.org/schema/xfa-data/1.0/"><xfa:data><form1>'
                b'<amount>42</amount></form1></xfa:data></xfa:datasets>',
    "postamble": b"</xdp:xdp>",
}
XFA_VALUES = [b"Form Designer Name", b"Tax Form Internal Code", b"FORM-GENERATOR"]
# What the copy keeps of each packet.
XFA_KEPT = {**XFA_PACKETS, "preamble": XFA_PACKETS["preamble"].replace(XFA_GENERATOR, b"")}


def xfa_array_form(names):
    """A form whose /XFA array holds the packets `names` in that order, each in a stream of its
    own (objects 5 on; 4 is the form's field)."""
    pairs = " ".join(f"({name}) {5 + i} 0 R" for i, name in enumerate(names))
    return pdf_bytes(catalog_extra=f"/AcroForm << /Fields [4 0 R] /XFA [{pairs}] >>",
                     objects=[b"<< /FT /Tx /T (amount) /V (42) /Rect [0 0 100 20] >>",
                              *[stream("", XFA_PACKETS[name]) for name in names]],
                     pages=1)


XFA_XML = b"".join(XFA_PACKETS.values())
XFA_STREAM_FORM = pdf_bytes(
    catalog_extra="/AcroForm << /Fields [4 0 R] /XFA 5 0 R >>",
    objects=[b"<< /FT /Tx /T (amount) /V (42) /Rect [0 0 100 20] >>",
             stream("/Filter /FlateDecode", zlib.compress(XFA_XML))],
    pages=1)


@pytest.mark.parametrize("document, gone", [
    pytest.param(MERGED, MERGED_VALUES, id="merged-parts"),
    pytest.param(LAYERED, LAYER_CREATORS, id="layers"),
    pytest.param(WEB_CAPTURED, WEB_CAPTURE_VALUES, id="web-capture"),
    pytest.param(THREADED, THREAD_VALUES, id="article-threads"),
    pytest.param(xfa_array_form(XFA_PACKETS), XFA_VALUES, id="xfa-array"),
    pytest.param(XFA_STREAM_FORM, XFA_VALUES, id="xfa-stream"),
])
def test_what_describes_parts_layers_and_forms_is_gone_and_pages_look_the_same(target, tmp_path, clear, document, gone):
    clear(document)
    assert residues(tmp_path / "in.pdf", gone) == gone
    assert residues(tmp_path / "in_output.pdf", gone) == []
    assert rendered(tmp_path / "in_output.pdf") == rendered(tmp_path / "in.pdf")


def test_merged_parts_keep_their_structure_roles_and_alternate_texts(target, tmp_path, clear):
    _, copy = clear(MERGED)
    root = PdfReader(tmp_path / "in_output.pdf").trailer["/Root"]
    tree = root["/StructTreeRoot"]
    assert tree["/RoleMap"] == {"/Chapter": "/Part"}
    first, second = (element.get_object() for element in tree["/K"])
    assert (first["/S"], second["/S"], second["/Alt"]) == ("/Part", "/Document", "Second part")
    assert "/Info" not in first and "/Info" not in second
    assert first["/K"][0].get_object()["/Alt"] == "kept alternate text"
    assert root["/Outlines"]["/First"]["/SE"].get_object() == first
    assert root["/OutputIntents"][0]["/Info"] == "Coated paper, 150 lpi"


def test_layers_keep_their_names_usage_and_visibility(target, tmp_path, clear):
    _, copy = clear(LAYERED)
    properties = PdfReader(tmp_path / "in_output.pdf").trailer["/Root"]["/OCProperties"]
    drawing, notes = (group.get_object() for group in properties["/OCGs"])
    assert (drawing["/Name"], notes["/Name"]) == ("Drawing", "Notes")
    assert drawing["/Usage"] == {"/Print": {"/PrintState": "/ON"}}
    assert notes["/Usage"] == {"/View": {"/ViewState": "/OFF"}}
    assert [group.get_object()["/Name"] for group in properties["/D"]["/OFF"]] == ["Notes"]
    # The configurations keep their names and what they show; only their creators go.
    assert properties["/D"]["/Name"] == "Default" and "/Creator" not in properties["/D"]
    (printing,) = properties["/Configs"]
    assert printing["/Name"] == "Print" and "/Creator" not in printing
    assert [group.get_object()["/Name"] for group in printing["/OFF"]] == ["Drawing"]


def test_web_capture_leaves_the_other_name_trees_links_and_forms(target, tmp_path, clear):
    clear(WEB_CAPTURED)
    reader = PdfReader(tmp_path / "in_output.pdf")
    catalog = reader.trailer["/Root"]
    assert "/SpiderInfo" not in catalog and sorted(catalog["/Names"]) == ["/Dests", "/EmbeddedFiles", "/JavaScript"]
    names = catalog["/Names"]
    assert names["/JavaScript"]["/Names"] == ["opening", {"/S": "/JavaScript", "/JS": "this.pageNum = 0;"}]
    assert names["/EmbeddedFiles"]["/Names"][0] == "notes.txt"
    assert names["/EmbeddedFiles"]["/Names"][1]["/UF"] == "notes.txt"
    assert list(reader.named_destinations) == ["chapter"]
    assert reader.named_destinations["chapter"].page.get_object() == reader.pages[0].get_object()
    page = reader.pages[0]
    (link,) = page["/Annots"]
    assert link.get_object()["/Dest"] == "chapter"
    form, image = (page["/Resources"]["/XObject"][name].get_object() for name in ("/Fm1", "/Im1"))
    assert "/ID" not in page and "/ID" not in form and "/ID" not in image
    assert (form.get_data(), image.get_data()) == (b"0 0 1 rg 72 600 200 100 re f", b"\x20\xe0")


def test_name_dictionary_of_web_capture_trees_alone_goes(target, tmp_path, clear):
    # Blanked, not cut: every offset of the cross-reference table stays right.
    document = WEB_CAPTURED.replace(OTHER_NAME_TREES.encode(), b" " * len(OTHER_NAME_TREES))
    clear(document)
    assert "/Names" not in PdfReader(tmp_path / "in_output.pdf").trailer["/Root"]


def test_article_threads_keep_their_titles_and_beads(target, tmp_path, clear):
    clear(THREADED)
    reader = PdfReader(tmp_path / "in_output.pdf")
    threads = [thread.get_object() for thread in reader.trailer["/Root"]["/Threads"]]
    assert [thread["/I"] for thread in threads] == [{"/Title": "First article"}, {"/Title": "Second article"}]
    page = reader.pages[0]
    beads = [bead.get_object() for bead in page["/B"]]
    assert [thread["/F"].get_object() for thread in threads] == beads
    assert [bead["/T"].get_object() for bead in beads] == threads
    assert all(bead["/P"].get_object() == page.get_object() and bead["/N"].get_object() == bead for bead in beads)
    (link,) = page["/Annots"]
    assert link.get_object()["/A"]["/D"].get_object()["/I"] == {"/Title": "Linked article"}


@pytest.mark.parametrize("names", [
    pytest.param(list(XFA_PACKETS), id="with-xmpmeta"),
    pytest.param([name for name in XFA_PACKETS if name != "xmpmeta"], id="without-xmpmeta"),
])
def test_xfa_array_keeps_every_other_packet_byte_for_byte_in_order(target, tmp_path, clear, names):
    _, copy = clear(xfa_array_form(names))
    reader = PdfReader(tmp_path / "in_output.pdf")
    xfa = reader.trailer["/Root"]["/AcroForm"]["/XFA"]
    kept = [name for name in names if name != "xmpmeta"]
    assert [str(xfa[i]) for i in range(0, len(xfa), 2)] == kept
    assert [xfa[i + 1].get_object().get_data() for i in range(0, len(xfa), 2)] == [XFA_KEPT[n] for n in kept]
    assert reader.get_fields()["amount"]["/V"] == "42"


def test_xfa_stream_loses_only_its_xmp_packet_and_generator(target, tmp_path, clear):
    _, copy = clear(XFA_STREAM_FORM)
    reader = PdfReader(tmp_path / "in_output.pdf")
    assert reader.trailer["/Root"]["/AcroForm"]["/XFA"].get_object().get_data() == \
        XFA_XML.replace(XFA_PACKETS["xmpmeta"], b"").replace(XFA_GENERATOR, b"")
    assert reader.get_fields()["amount"]["/V"] == "42"


# A variable-data job's document parts: one part, its recipient and production data as CIP4
# metadata, the page it spans naming it back.
DOCUMENT_PARTS = pdf_bytes(
    catalog_extra="/DPartRoot 4 0 R",
    objects=[
        b"<< /Type /DPartRoot /DPartRootNode 5 0 R /RecordLevel 0 /NodeNameList [/Recipient] >>",       # 4
        b"<< /Type /DPart /Parent 4 0 R /Start 6 0 R /End 6 0 R /DPM << /CIP4_Root << "
        b"/CIP4_Recipient << /CIP4_Person << /CIP4_FirstName (Ada) /CIP4_FamilyName (Lovelace) >> >> "
        b"/CIP4_Production << /CIP4_Finishing << /CIP4_Stitching (saddle) >> >> >> >> >>",                # 5
    ],
    pages=1, page_extra="/DPart 5 0 R")


def test_document_parts_keep_their_production_data(target, tmp_path, clear):
    clear(DOCUMENT_PARTS)
    reader = PdfReader(tmp_path / "in_output.pdf")
    part = reader.trailer["/Root"]["/DPartRoot"]["/DPartRootNode"].get_object()
    assert reader.pages[0]["/DPart"].get_object() == part
    assert part["/Start"].get_object() == reader.pages[0].get_object()
    cip4 = part["/DPM"]["/CIP4_Root"]
    assert cip4["/CIP4_Recipient"]["/CIP4_Person"] == {"/CIP4_FirstName": "Ada", "/CIP4_FamilyName": "Lovelace"}
    assert cip4["/CIP4_Production"]["/CIP4_Finishing"]["/CIP4_Stitching"] == "saddle"
    assert rendered(tmp_path / "in_output.pdf") == rendered(tmp_path / "in.pdf")


# An attachment whose file reference (/Filespec) names it on every platform besides /F and /UF
# and carries the identifier of the file it was taken from; a link to another document, whose
# reference also names it on Unix and carries that document's identifier; and a reference that
# names its file on DOS alone.
FILE_REFERENCES = pdf_bytes(
    catalog_extra="/Names << /EmbeddedFiles << /Names [(notes.txt) 4 0 R] >> >>",
    objects=[
        b"<< /Type /Filespec /F (notes.txt) /UF (notes.txt) /DOS (C:\\USERS\\DOS-PATH\\NOTES.TXT) "
        b"/Mac (MAC-PATH:notes.txt) /Unix (/home/UNIX-PATH/notes.txt) /ID [<a1b2c3d4a1b2c3d4> <a1b2c3d4a1b2c3d4>] "
        b"/EF << /F 5 0 R >> >>",                                                                    # 4
        stream("/Type /EmbeddedFile", b"the attached notes"),                                      # 5
        b"<< /Type /Filespec /F (other.pdf) /Unix (/home/LINK-UNIX-PATH/other.pdf) "
        b"/ID [<0f1e2d3c0f1e2d3c> <0f1e2d3c0f1e2d3c>] >>",                                           # 6
        b"<< /Type /Filespec /DOS (ONLYDOS.TXT) >>",                                                 # 7
    ],
    pages=1,
    page_extra="/Annots [<< /Type /Annot /Subtype /Link /Rect [0 0 9 9] /A << /S /GoToR /F 6 0 R /D [0 /Fit] >> >> "
               "<< /Type /Annot /Subtype /Link /Rect [9 9 19 19] /A << /S /Launch /F 7 0 R >> >>]")


def test_file_references_lose_platform_names_and_embedded_files_identifiers(target, tmp_path, clear):
    _, copy = clear(FILE_REFERENCES)
    for gone in (b"DOS-PATH", b"MAC-PATH", b"UNIX-PATH", b"a1b2c3d4a1b2c3d4"):
        assert gone not in copy, gone
    reader = PdfReader(tmp_path / "in_output.pdf")
    attachment = reader.trailer["/Root"]["/Names"]["/EmbeddedFiles"]["/Names"][1].get_object()
    assert (attachment["/F"], attachment["/UF"]) == ("notes.txt", "notes.txt")
    assert attachment["/EF"]["/F"].get_object().get_data() == b"the attached notes"
    linked, launched = (a.get_object()["/A"]["/F"].get_object() for a in reader.pages[0]["/Annots"])
    # A reader checks that the document a link opens is the one meant: its identifier stays.
    assert linked["/F"] == "other.pdf" and "/Unix" not in linked
    assert [half.original_bytes.hex() for half in linked["/ID"]] == ["0f1e2d3c0f1e2d3c"] * 2
    # With no other name, the platform's is the file's name.
    assert launched["/DOS"] == "ONLYDOS.TXT"
    assert rendered(tmp_path / "in_output.pdf") == rendered(tmp_path / "in.pdf")


def opj_pixels(data, suffix, work):
    """The pixels OpenJPEG's decoder makes of the JPEG 2000 image `data` (a .jp2 file or a .j2k
    codestream), as a PNM file's bytes."""
    image, pixels = work / f"image{suffix}", work / "pixels.ppm"
    image.write_bytes(data)
    subprocess.run(["opj_decompress", "-i", image, "-o", pixels], check=True, capture_output=True)
    return pixels.read_bytes()


# JPEG 2000 images made by OpenJPEG (and exiftool), as tests/fixtures/make.py made them: the
# describing parts each holds, and what the image's file keeps.
JPEG2000 = {
    "jp2-file": ("openjpeg-exiftool.jp2", "", [b"Created by OpenJPEG", b"JP2-XMP-CREATOR", b"xmpmeta"]),
    "codestream": ("openjpeg-comment.j2k", "/ColorSpace /DeviceRGB ", [b"ENCODER-COMMENT"]),
}


@pytest.mark.parametrize("kind", JPEG2000)
def test_jpeg2000_images_lose_comments_and_metadata_boxes_and_keep_their_pixels(target, tmp_path, clear, kind):
    name, colour_space, gone = JPEG2000[kind]
    image = (FIXTURES / name).read_bytes()
    assert all(text in image for text in gone)
    _, copy = clear(pdf_bytes(objects=[stream(f"/Type /XObject /Subtype /Image /Width 32 /Height 16 {colour_space}"
                                              "/BitsPerComponent 8 /Filter /JPXDecode", image)],
                              pages=1, resources_extra="/XObject << /Im1 4 0 R >>", draws=DRAW_IMAGE))
    for text in gone:
        assert text not in copy, text
    stored = PdfReader(tmp_path / "in_output.pdf").pages[0]["/Resources"]["/XObject"]["/Im1"].get_object()._data
    work = tmp_path / "decoded"
    work.mkdir()
    suffix = Path(name).suffix
    assert opj_pixels(stored, suffix, work) == opj_pixels(image, suffix, work)
    assert rendered(tmp_path / "in_output.pdf") == rendered(tmp_path / "in.pdf")
    if suffix == ".jp2":
        # The signature, file type and header boxes stay byte for byte.
        assert stored.startswith(image[:image.index(b"jp2c") - 4])



def test_document_too_large_to_read_whole_is_cleared_as_a_small_one(target, tmp_path):
    """Beyond 16 MiB the tool reads a document from its file, and a large stream's bytes stay
    there until the copy is written: what the clearing reads or rewrites of such streams (the
    catalog's XMP, an XFA stream, a JPEG image) is read from the file, and the rest is written
    byte for byte."""
    padding = b"<!--" + b"." * 6000 + b"-->"
    xfa = XFA_XML.replace(b"<template ", padding + b"<template ")
    described, plain_jpeg = jpeg("RGB")
    described = described[:2] + segment(0xFE, b"JPEG-COMMENT" + b"." * 6000) + described[2:]
    pixels = bytes(range(256)) * (4096 * 17)
    document = pdf_bytes(
        catalog_extra="/Metadata 4 0 R /AcroForm << /Fields [6 0 R] /XFA 5 0 R >>",
        objects=[
            xmp(b"CATALOG-XMP" + padding),                                                    # 4
            stream("", xfa),                                                                  # 5
            b"<< /FT /Tx /T (amount) /V (42) /Rect [0 0 100 20] >>",                          # 6
            stream("/Type /XObject /Subtype /Image /Width 16 /Height 8 /ColorSpace /DeviceRGB "
                   "/BitsPerComponent 8 /Filter /DCTDecode", described),                      # 7
            stream("/Type /XObject /Subtype /Image /Width 4096 /Height 4352 /ColorSpace /DeviceGray "
                   "/BitsPerComponent 8", pixels),                                            # 8
        ],
        pages=1, resources_extra="/XObject << /Im1 7 0 R /Im2 8 0 R >>", draws=DRAW_IMAGE)
    assert len(document) > 16 << 20
    (tmp_path / "in.pdf").write_bytes(document)
    result = target.run("in.pdf", cwd=tmp_path, input="d\n\n")
    assert result.returncode == 0, result.stderr

    copy = plain(tmp_path / "in_output.pdf")
    for gone in (b"CATALOG-XMP", b"Form Designer Name", b"FORM-GENERATOR", b"CAMERA-MODEL",
                 b"PHOTOGRAPHER-NAME", b"JPEG-COMMENT"):
        assert gone not in copy, gone
    assert qpdf_check(tmp_path / "in_output.pdf") == 0
    reader = PdfReader(tmp_path / "in_output.pdf")
    images = reader.pages[0]["/Resources"]["/XObject"]
    assert images["/Im1"].get_object()._data == plain_jpeg
    assert images["/Im2"].get_object()._data == pixels
    assert reader.trailer["/Root"]["/AcroForm"]["/XFA"].get_object().get_data() == \
        xfa.replace(XFA_PACKETS["xmpmeta"], b"").replace(XFA_GENERATOR, b"")


# Each place's document above: the values its display tells on standard error after the
# listing, and the kinds that the clearing's line then names, as docs/describing-data.md says
# each is told. Names (a layer's kind, /Technical) and streams' data (an application's private
# stream) are not told: the display shows the texts a person would recognise.
TOLD = {
    "described": (DESCRIBED,
                  [b"Illustrator", b"D:20200101", b"./FIGURE-PATH.pdf", b"FIGURE-AUTHOR", b"FIGURE-PRODUCER",
                   b"00112233445566778899aabbccddeeff", b"ANNOTATION-AUTHOR"],
                  ["File identifier", "XMP packets", "Private application data", "Page thumbnails",
                   "pdfTeX's figure files", "Merged parts' document information"]),
    "merged-parts": (MERGED, MERGED_VALUES, ["Merged parts' document information"]),
    "layers": (LAYERED, [v for v in LAYER_CREATORS if not v.startswith(b"/")], ["Layers' creators"]),
    "web-capture": (WEB_CAPTURED, WEB_CAPTURE_VALUES, ["Web capture records"]),
    "article-threads": (THREADED, THREAD_VALUES, ["Article threads' information"]),
    "xfa-array": (xfa_array_form(XFA_PACKETS), XFA_VALUES, ["XFA form's description"]),
    "xfa-stream": (XFA_STREAM_FORM, XFA_VALUES, ["XFA form's description"]),
    "file-references": (FILE_REFERENCES, [b"DOS-PATH", b"MAC-PATH", b"UNIX-PATH", b"a1b2c3d4a1b2c3d4"],
                        ["File references' platform names", "Embedded files' identifiers"]),
    "jpeg2000": (pdf_bytes(objects=[stream("/Type /XObject /Subtype /Image /Width 32 /Height 16 /BitsPerComponent 8 "
                                           "/Filter /JPXDecode", (FIXTURES / "openjpeg-exiftool.jp2").read_bytes())],
                           pages=1, resources_extra="/XObject << /Im1 4 0 R >>", draws=DRAW_IMAGE),
                 [b"Created by OpenJPEG", b"JP2-XMP-CREATOR"], ["Images' metadata"]),
}


@pytest.mark.parametrize("name", TOLD)
def test_display_tells_each_places_values_and_the_clearing_names_its_kind(target, tmp_path, name):
    document, values, kinds = TOLD[name]
    (tmp_path / "in.pdf").write_bytes(document)
    shown = target.run("in.pdf", cwd=tmp_path, input="x\n\n")
    assert shown.returncode == 0, shown.stderr
    told = shown.stderr.decode()
    assert [v for v in values if v.decode() not in told] == [], told
    cleared = target.run("in.pdf", cwd=tmp_path, input="d\n\n")
    assert cleared.returncode == 0, cleared.stderr
    line = next(line for line in cleared.stderr.decode().splitlines() if line.startswith("Removed from the copy: "))
    assert re.findall(r"(?:: |, )([^(,]+) \(\d+\)", line) == kinds, line
