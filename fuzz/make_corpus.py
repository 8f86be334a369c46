"""Writes the fuzz targets' seed corpora into fuzz/corpus/<target>/: a few small inputs each,
made by hand to reach every branch a target has (the JPEG segments the clearing keeps and
drops, JPEG 2000 boxes and comments, images' EXIF, GPS, IPTC, comments and XMP, headers in place and after junk, streams' ends of line, a packet in each encoding, XFA forms with and without
their XMP packet and generator), and documents for the whole clearing, one for each shape that
once broke it. Run with any Python 3: python3 fuzz/make_corpus.py"""

import re
import struct
from pathlib import Path

HERE = Path(__file__).resolve().parent


def segment(marker, payload):
    return b"\xff" + bytes([marker]) + struct.pack(">H", len(payload) + 2) + payload


JPEG_START, JPEG_FRAME = b"\xff\xd8", segment(0xC0, b"\x08\x00\x01\x00\x01\x01\x01\x11\x00")
PACKET = ("<?xpacket begin='\ufeff' id='W5M0MpCehiHzreSzNTczkc9d'?><x:xmpmeta xmlns:x='adobe:ns:meta/'>"
          "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><rdf:Description rdf:about='' "
          "xmlns:pdfuaid='http://www.aiim.org/pdfua/ns/id/' pdfuaid:part='1'/></rdf:RDF></x:xmpmeta>"
          "<?xpacket end='w'?>")
XDP = (b"<?xml version='1.0'?><xdp:xdp xmlns:xdp='http://ns.adobe.com/xdp/'><template><!-- a -->"
       b"<![CDATA[<x:xmpmeta>]]></template><x:xmpmeta xmlns:x='adobe:ns:meta/' a='>'><dc:title>t"
       b"</dc:title></x:xmpmeta><datasets><xmpmeta/></datasets></xdp:xdp>")

def box(kind, content):
    return struct.pack(">I", len(content) + 8) + kind + content


def tile_part(header, data):
    body = header + b"\xff\x93" + data
    return b"\xff\x90\x00\x0a\x00\x00" + struct.pack(">I", len(body) + 12) + b"\x00\x01" + body


J2K_MAIN = b"\xff\x4f" + segment(0x51, b"size") + segment(0x52, b"coding")
J2K_COMMENT = segment(0x64, b"\x00\x01Created by OpenJPEG version 2.5.0")
CODESTREAM = J2K_MAIN + J2K_COMMENT + tile_part(J2K_COMMENT, b"packets") + b"\xff\xd9"
JP2_START = b"\x00\x00\x00\x0cjP  \x0d\x0a\x87\x0a" + box(b"ftyp", b"jp2 \0\0\0\0jp2 ")



def tiff(big, ifds):
    """A TIFF structure: `ifds` laid out from offset 8, each a list of entries (tag, type, count,
    value bytes, or an int: the index of the IFD an entry points to) and the index of the next
    IFD (or None), each followed by its values longer than 4 bytes."""
    order = ">" if big else "<"
    offsets, at = [], 8
    for entries, _ in ifds:
        offsets.append(at)
        at += 6 + 12 * len(entries) + sum(len(v) for *_, v in entries if isinstance(v, bytes) and len(v) > 4)
    out = (b"MM" if big else b"II") + struct.pack(order + "HI", 42, 8)
    for (entries, following), offset in zip(ifds, offsets):
        values, value_at = b"", offset + 6 + 12 * len(entries)
        out += struct.pack(order + "H", len(entries))
        for tag, kind, count, value in entries:
            out += struct.pack(order + "HHI", tag, kind, count)
            if isinstance(value, int):
                out += struct.pack(order + "I", offsets[value])
            elif len(value) <= 4:
                out += value.ljust(4, b"\0")
            else:
                out += struct.pack(order + "I", value_at)
                values, value_at = values + value, value_at + len(value)
        out += struct.pack(order + "I", 0 if following is None else offsets[following]) + values
    return out


def ascii_entry(tag, text):
    return (tag, 2, len(text) + 1, text + b"\0")


def rationals(big, tag, values):
    return (tag, 5, len(values), b"".join(struct.pack(">II" if big else "<II", *v) for v in values))


def exif(big):
    u16 = (lambda units: b"".join(struct.pack(">H" if big else "<H", u) for u in units))
    return tiff(big, [
        ([ascii_entry(0x010F, b"Canon"), ascii_entry(0x0110, b"EOS R5"), ascii_entry(0x013B, b"Jane Doe"),
          (0x9C9D, 1, 10, "Jane".encode("utf-16-le") + b"\0\0"), (0x8769, 4, 1, 1), (0x8825, 4, 1, 2)], 3),
        ([ascii_entry(0x9003, b"2024:05:01 18:30:00"), ascii_entry(0xA431, b"012345678"),
          (0x9286, 7, 8 + 10, b"UNICODE\0" + u16([0x47, 0xFC, 0xD83D, 0xDE00, 0x21])), (0x8769, 4, 1, 0)], None),
        ([ascii_entry(1, b"S"), rationals(big, 2, [(48, 1), (51, 1), (3024, 100)]), ascii_entry(3, b"W"),
          rationals(big, 4, [(2, 1), (17, 1), (0, 0) if big else (402, 10)]), (5, 1, 1, b"\1"), rationals(big, 6, [(35500, 1000)]),
          ascii_entry(0x1D, b"2024:05:01")], None),
        ([ascii_entry(0x0131, b"thumbnail \xe9")], 0),
    ])


def iim(record, number, value):
    return bytes([0x1C, record, number]) + struct.pack(">H", len(value)) + value


def resource(number, data, name=b""):
    pascal = bytes([len(name)]) + name
    pascal += b"\0" * (len(pascal) % 2)
    return b"8BIM" + struct.pack(">H", number) + pascal + struct.pack(">I", len(data)) + data + b"\0" * (len(data) % 2)


IPTC = (iim(1, 90, b"\x1b%G") + iim(2, 80, "Jos\u00e9".encode()) + iim(2, 25, b"sea") + iim(2, 25, b"boats")
        + iim(2, 120, b"\x1c\x02") + bytes([0x1C, 2, 116, 0x80, 2, 0, 4]) + b"(c) ")
PHOTOSHOP = resource(0x03ED, b"odd", b"nm") + resource(0x0404, IPTC)

CORPORA = {
    "jpeg2000_fuzzer": {
        "codestream-comments": CODESTREAM,
        "codestream-tile-lengths": J2K_MAIN + segment(0x55, b"tlm") + tile_part(J2K_COMMENT, b"data") + b"\xff\xd9",
        "jp2-boxes": JP2_START + box(b"jp2h", box(b"ihdr", b"header")) + box(b"xml ", b"<xml/>")
        + box(b"uuid", b"u" * 16 + b"<x:xmpmeta/>") + box(b"jp2c", CODESTREAM) + box(b"uinf", box(b"ulst", b"\0\1")),
        "jp2-extended-and-open-ended": JP2_START + struct.pack(">I", 1) + b"xml " + struct.pack(">Q", 20) + b"<xml>"
        + struct.pack(">I", 0) + b"jp2c" + CODESTREAM,
    },
    "image_tags_fuzzer": {
        "jpeg-every-kind": JPEG_START + segment(0xE0, b"JFIF\0\1\1") + segment(0xE1, b"Exif\0\0" + exif(True))
        + segment(0xED, b"Photoshop 3.0\0" + PHOTOSHOP[:20]) + segment(0xED, b"Photoshop 3.0\0" + PHOTOSHOP[20:])
        + segment(0xFE, b"Created with GIMP\xff") + segment(0xE1, b"http://ns.adobe.com/xap/1.0/\0" + PACKET.encode())
        + JPEG_FRAME + b"\xff\xd9",
        "jpeg-iptc-latin-1": JPEG_START + segment(0xED, b"Photoshop 3.0\0" + resource(0x0404, iim(2, 90, b"Z\xfcrich")))
        + JPEG_FRAME,
        "tiff-little-endian": exif(False),
        "jp2-boxes-and-comments": JP2_START + box(b"xml ", b"<GeoJP2/>")
        + box(b"uuid", bytes.fromhex("BE7ACFCB97A942E89C71999491E3AFAC") + PACKET.encode())
        + box(b"jp2c", J2K_MAIN + segment(0x64, b"\0\1Kakadu \xa9") + segment(0x64, b"\0\0binary")
              + tile_part(J2K_COMMENT, b"packets") + b"\xff\xd9"),
    },
    "jpeg_fuzzer": {
        "app0-frame": JPEG_START + segment(0xE0, b"JFIF\0\1\1") + JPEG_FRAME + b"\xff\xd9",
        "exif-icc-comment": JPEG_START + segment(0xE1, b"Exif\0\0owner") + segment(0xE2, b"ICC_PROFILE\0p")
        + segment(0xFE, b"comment") + segment(0xDB, b"q") + JPEG_FRAME + segment(0xDA, b"s") + b"\xff\x00\xff\xd9",
        "fill-bytes-iptc": JPEG_START + b"\xff\xff" + segment(0xED, b"Photoshop 3.0\0") + segment(0xEC, b"Ducky")
        + JPEG_FRAME,
        "restart-marker": JPEG_START + b"\xff\xd0" + JPEG_FRAME,
    },
    "header_fuzzer": {
        "plain": b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n",
        "after-junk": b"\x00junk %PDF-1. %PDF-2.0\n",
        "damaged": b"zPDF-1.4\n",
        "catalog-version": b"/1.5",
    },
    "stream_data_fuzzer": {
        "line-feed": b"4 0 obj\n<< /Length 3 >>\nstream\nabc\nendstream\nendobj\n",
        "ends-of-line": b"<< /S (stream\r) >>stream  \r\nab\rstream\rx endstream",
        "cut-off": b"<<>>stream \r",
    },
    "xref_fuzzer": {
        "table": b"xref\n0 3\n0000000000 65535 f \n0000000015 00000 n \n0000000000 00001 f \ntrailer\n<< >>",
        "subsections": b"xref\r\n0 1\r\n0000000005 65535 f\r\n5 1\r\n0000000000 00001 f\r\ntrailer<<>>",
        "cut-off": b"xref\n0 2\n0000000000 65535 f \n00000",
        # Widths [1 4 2], one subsection of 3 rows from object 1: free, in use, in an object stream.
        "stream-rows": bytes([2, 5, 3, 1, 1, 3]) + b"\0\0\0\0\0\0\1" + b"\1\0\0\0\x0f\0\0" + b"\2\0\0\0\5\0\3",
    },
    # The first byte chooses the chunks' size.
    "revisions_fuzzer": {
        "an-update": b"\x03%PDF-1.4\nxref\ntrailer<<>>\nstartxref\n9\n%%EOF\nxref\ntrailer<</Prev 9>>\nstartxref\n44\n%%EOF\n",
        "linearized": b"\x00%PDF-1.4\nxref\nstartxref\n0\n%%EOF\n\nstartxref\n9\n%%EOF",
        "marker-twice": b"\x07%PDF-1.4\r>>startxref\r9\r%%EOF\r%%EOF",
        "table-section": b"\x01xref\n0 1\n0000000000 65535 f \ntrailer<< /Info (/Prev 1) /Prev 99 >>",
        "stream-section": b"\x02 7 0 obj << /Type /XRef /DecodeParms << /Columns 4 >> /Prev 12 >> stream",
    },
    "xmp_text_fuzzer": {
        "utf-8": PACKET.encode(),
        "utf-8-mark": b"\xef\xbb\xbf" + PACKET.encode(),
        "utf-16-le": PACKET.encode("utf-16-le"),
        "utf-16-be-mark": b"\xfe\xff" + PACKET.encode("utf-16-be"),
        "utf-32-le-mark": b"\xff\xfe\0\0" + PACKET.encode("utf-32-le"),
        "utf-32-be": PACKET.encode("utf-32-be"),
        "utf-16-surrogates": "<a>\U0001f600</a>".encode("utf-16-le"),
        "utf-8-past-u10ffff": b"<a>\xf7\xbb\xba\xbf</a>",
        "utf-8-overlong-and-surrogate": b"<a>\xc0\xaf\xed\xa0\x80</a>",
    },
    "xml_escaped_fuzzer": {
        "specials": b"a&b<c>d\"e'f",
        "entities": b"&amp;&lt;&#60;",
    },
    "xfa_fuzzer": {
        "with-packet": XDP,
        "without-packet": XDP.replace(b"x:xmpmeta", b"x:other"),
        "doctype": b"<!DOCTYPE x [<!ENTITY e '>'>]><x><xmpmeta/></x>",
        "generator": b"\xef\xbb\xbf<?xml version='1.0'?><!-- c --><?xfa generator=\"D ?> 1\" APIVersion='3.6'?>" + XDP,
        "preamble": b"<?xfa APIVersion = '3.6'\n generator=\"Designer\"?><xdp:xdp uuid='5d1c'>",
    },
}


# The whole clearing's seeds (clearing_fuzzer): programs in the words of fuzz/document_graph.cc,
# which builds a document from them. Its word lists are read from that file, so that a word
# named here is the one the target means.
def _words(kind):
    source = (HERE / "document_graph.cc").read_text()
    block = source.split(f"// {kind}-BEGIN")[1].split(f"// {kind}-END")[0]
    body = block.split("{", 1)[1].rsplit("}", 1)[0]
    words = re.findall(r'R"\((.*?)\)"|"((?:[^"\\]|\\.)*)"', body)
    return [raw or quoted.encode().decode("unicode_escape") for raw, quoted in words]


KEYS, NAMES, TYPES, TEXTS = (_words(kind) for kind in ("KEYS", "NAMES", "TYPES", "TEXTS"))


class Doc:
    """A document program: `pages` pages, extra objects added in order (numbers from first_extra
    on), entries added to the catalog (1), the document information (3), a page or an extra
    dictionary; `packed` puts its objects in an object stream, `freed` (an extra's number) makes
    an incremental update that frees it, `info` is what the trailer's /Info names (3, 1, 2 or 4)."""

    def __init__(self, pages=1, packed=False, freed=None, info=3, trailer_id=True):
        self.pages, self.packed, self.freed, self.info, self.trailer_id = pages, packed, freed, info, trailer_id
        self.extras = []  # (kind bytes, is a dictionary)
        self.entries = []  # (holder number, key, value bytes)
        self.first_extra = 4 + 2 * pages

    def page(self, index=0):
        return 4 + index

    def add(self, kind, dictionary=True):
        self.extras.append((bytes(kind), dictionary))
        return self.first_extra + len(self.extras) - 1

    def dictionary(self, type_name=None):
        return self.add([7, TYPES.index(type_name)] if type_name else [0])

    def array(self, *items):
        assert _deepest(items) < ENTRY_DEPTH
        return self.add(bytes([3, len(items)]) + b"".join(items), dictionary=False)

    def stream(self, data=0, filters=0, type_name=None):
        if type_name:
            return self.add([5, TYPES.index(type_name), data, filters])
        return self.add([4, data, filters])

    def text_object(self, marked=True):
        return self.add([6, 0] if marked else [6, 1, TEXTS.index("x")], dictionary=False)

    def set(self, holder, key, value):
        assert getattr(value, "depth", 0) <= ENTRY_DEPTH, key
        self.entries.append((holder, key, value))
        return self

    def bytes(self):
        objects = self.first_extra - 1 + len(self.extras)
        holders = [1, 3] + [self.page(i) for i in range(self.pages)]
        holders += [self.first_extra + i for i, (_, dictionary) in enumerate(self.extras) if dictionary]
        info = {3: 0, 1: 5, 2: 6, 4: 7}[self.info]
        flags = (self.pages - 1) | (4 if self.freed else 0) | (8 if self.packed else 0) | info << 4
        flags |= 0 if self.trailer_id else 128
        freeing = (self.freed - self.first_extra) | 128 if self.freed else 0  # generation 1 when freed
        out = bytes([flags, len(self.extras), freeing])
        out += b"".join(kind for kind, _ in self.extras)
        for holder, key, value in self.entries:
            out += bytes([holders.index(holder), KEYS.index(key)]) + value
        assert objects < 256
        return out


# Values, as the target's Builder::value reads them: bytes that know how many containers deep
# they go (the target reads a container beyond kEntryDepth as a reference).
ENTRY_DEPTH = 6


class V(bytes):
    depth = 0


def _value(data, depth=0):
    value = V(data)
    value.depth = depth
    return value


def _deepest(values):
    return max((getattr(value, "depth", 0) for value in values), default=0)


def name(word):
    return bytes([0, NAMES.index(word)])


MARKED = bytes([1, 0])


def text(word):
    return bytes([2, TEXTS.index(word)])


def integer(number):
    return bytes([3, number])


def ref(number):
    return bytes([4, number - 1])


def _entries(entries):
    return b"".join(bytes([KEYS.index(key)]) + value for key, value in entries.items())


def dictionary(entries):
    assert len(entries) < 5
    return _value(bytes([5, len(entries)]) + _entries(entries), 1 + _deepest(entries.values()))


def array(*items):
    assert len(items) < 5
    return _value(bytes([6, len(items)]) + b"".join(items), 1 + _deepest(items))


def typed(type_name, entries):
    assert len(entries) < 5
    return _value(bytes([7, TYPES.index(type_name), len(entries)]) + _entries(entries), 1 + _deepest(entries.values()))


def integers(thousands):
    return bytes([8, thousands * 4 - 1])  # 250 integers a step


INFO, CATALOG = bytes([9, 0]), bytes([10, 0])


def thread_action(number):
    return _value(bytes([12, number - 1]), 1)


def launch(shape):
    return _value(bytes([12, 128, shape]), 1)


def bead(thread, following, page=0, entries=None):
    entries = entries or {}
    return _value(bytes([13, thread - 1, following - 1, page, len(entries)]) + _entries(entries),
                  1 + _deepest(entries.values()))


# A file reference's shape: which entries it has.
FILE_TYPE, FILE_F, FILE_UF, FILE_UNIX, FILE_DOS, FILE_MAC, FILE_EF, FILE_ID = (1 << bit for bit in range(8))


def file_reference(shape, embedded=1):
    return _value(bytes([14, shape]) + (bytes([embedded - 1]) if shape & FILE_EF else b""), 1)


NULL = bytes([15, 0])
# Stream data and filters, as the target's stream_text and make_stream choose them.
CONTENT, XFA_XML, XMP, JPEG, XFA_TEMPLATE, TEXT = range(6)
RAW, FLATE, FLATE_ARRAY_PREDICTOR, HEX_FLATE, DCT, FLATE_DCT = range(6)


def clearing_seeds():
    seeds = {}

    def bead_in_information(packed=False):
        # A bead that reaches back to the thread-like dictionary whose /I it sits in.
        d = Doc(packed=packed)
        thread = d.dictionary()
        d.set(1, "/Foo", ref(thread))
        d.set(thread, "/I", dictionary({
            "/Author": array(text("x"), text("y"), dictionary({"/K": array(integer(1), integer(2), integer(3))})),
            "/Zzz": typed("/Bead", {"/T": ref(thread), "/Q": dictionary({"/Deep": array(text("a"), text("b"))})})}))
        return d

    seeds["bead-in-its-thread-information"] = bead_in_information()
    seeds["bead-in-its-thread-information-packed"] = bead_in_information(packed=True)
    d = Doc()
    thread = d.dictionary()
    d.set(1, "/Names", dictionary({"/Kids": array(array(ref(thread)))}))
    d.set(thread, "/I", dictionary({"/Author": array(text("x"), MARKED),
                                    "/Zzz": typed("/Bead", {"/T": ref(thread)})}))
    seeds["bead-in-its-thread-information-name-tree"] = d
    d = Doc()
    thread = d.dictionary()
    d.set(1, "/Foo", ref(thread))
    d.set(thread, "/I", dictionary({"/Author": array(text("x"), text("y")), "/Zzz": thread_action(thread)}))
    seeds["thread-action-in-its-thread-information"] = d

    d = Doc()
    layer = d.dictionary()
    d.set(1, "/Foo", ref(layer))
    d.set(layer, "/CreatorInfo", integers(4))
    d.set(layer, "/Zzz", dictionary({"/Usage": ref(layer)}))
    seeds["usage-names-itself"] = d

    for reached in ("/Foo", "/AcroForm"):
        d = Doc()
        packets = d.array(text("xmpmeta"), integers(4), text("template"), dictionary({"/XFA": ref(d.first_extra)}))
        d.set(1, reached, ref(packets) if reached == "/Foo" else dictionary({"/XFA": ref(packets), "/Fields": array()}))
        seeds[f"xfa-array-reaches-itself{'-form' if reached == '/AcroForm' else ''}"] = d

        d = Doc()
        form = d.stream(XFA_XML, FLATE_ARRAY_PREDICTOR)
        d.set(form, "/Foo", dictionary({"/XFA": ref(form)}))
        d.set(1, reached, ref(form) if reached == "/Foo" else dictionary({"/XFA": ref(form)}))
        seeds[f"xfa-stream-reaches-itself{'-form' if reached == '/AcroForm' else ''}"] = d

    def perms_and_threads(information):
        d = Doc()
        signature = d.dictionary("/Sig")
        thread = d.dictionary("/Thread")
        d.set(1, "/Perms", dictionary({"/DocMDP": ref(signature), "/UR3": ref(signature), "/Foo": integers(4),
                                       "/Zzz": dictionary({"/A": integer(1), "/B": integer(2)})}))
        d.set(1, "/Threads", array(ref(thread)))
        d.set(thread, "/I", information(d))
        d.set(signature, "/Contents", text("x"))
        return d

    seeds["perms-and-thread-information-is-catalog"] = perms_and_threads(lambda d: CATALOG)
    for name_, information in (("page", lambda d: bytes([11, 0])), ("page-tree", lambda d: ref(2)),
                               ("catalog", lambda d: CATALOG), ("document-information", lambda d: INFO)):
        d = Doc(pages=2)
        thread = d.dictionary("/Thread")
        d.set(1, "/Threads", array(ref(thread)))
        d.set(thread, "/I", information(d))
        d.set(d.page(1), "/B", array(bead(thread, thread, 1)))
        seeds[f"thread-information-is-{name_}"] = d
    d = Doc()
    d.set(1, "/Perms", CATALOG)
    seeds["perms-is-catalog"] = d

    d = Doc()
    d.set(d.page(), "/Annots", array(typed("/Annot", {"/Ref": INFO, "/Contents": MARKED})))
    seeds["information-named-by-annotation"] = d
    d = Doc(packed=True)
    d.set(d.page(), "/Annots", array(typed("/Annot", {"/Ref": INFO})))
    seeds["information-named-by-annotation-packed"] = d
    d = Doc()
    d.set(d.page(), "/Annots", array(typed("/Annot", {"/A": launch(FILE_F | FILE_UNIX | FILE_DOS)})))
    seeds["launch-file-without-type"] = d
    d = Doc()
    attachment = d.stream(TEXT, FLATE, "/EmbeddedFile")
    d.set(1, "/Names", dictionary({"/EmbeddedFiles": dictionary({"/Names": array(
        text("x"), file_reference(FILE_TYPE | FILE_F | FILE_UF | FILE_UNIX | FILE_MAC | FILE_EF | FILE_ID,
                                      attachment))})}))
    seeds["embedded-file-reference"] = d
    d = Doc()
    identifier = d.text_object()
    d.set(d.page(), "/ID", ref(identifier))
    seeds["page-content-set-identifier-indirect"] = d
    d = Doc(freed=None)
    annotation = d.dictionary("/Annot")
    d.freed = annotation
    d.set(d.page(), "/Annots", array(ref(annotation)))
    d.set(annotation, "/T", MARKED)
    d.set(annotation, "/Contents", MARKED)
    seeds["annotation-freed-by-update"] = d.bytes()
    d.packed = True
    seeds["annotation-freed-by-update-packed"] = d

    d = Doc()
    looped = d.stream(CONTENT, RAW)
    d.set(looped, "/FT", dictionary({"/M": array(ref(looped))}))
    d.set(1, "/Names", dictionary({"/Dests": ref(looped)}))
    seeds["stream-reaches-itself-through-its-dictionary"] = d

    # The rest of what the passes look at, once each.
    d = Doc(pages=3)
    metadata = d.stream(XMP, RAW, "/Metadata")
    image = d.stream(JPEG, DCT, "/XObject")
    packed_image = d.stream(JPEG, FLATE_DCT, "/XObject")
    d.set(1, "/Metadata", ref(metadata))
    d.set(d.page(), "/Metadata", ref(metadata))
    d.set(d.page(), "/PieceInfo", dictionary({"/Foo": dictionary({"/LastModified": MARKED, "/Private": text("x")})}))
    d.set(d.page(1), "/Thumb", ref(image))
    d.set(d.page(2), "/Foo", ref(packed_image))
    d.set(image, "/PTEX.FileName", text("file.pdf"))
    d.set(image, "/PTEX.InfoDict", dictionary({"/Author": text("x")}))
    d.set(1, "/SpiderInfo", dictionary({"/V": integer(1)}))
    d.set(1, "/OCProperties", dictionary({"/OCGs": array(typed("/OCG", {"/Usage": dictionary(
        {"/CreatorInfo": dictionary({"/Creator": MARKED})})})),
        "/D": dictionary({"/Creator": MARKED})}))
    d.set(1, "/StructTreeRoot", dictionary({"/K": dictionary({"/S": name("/Part"), "/Info": dictionary(
        {"/Author": MARKED})})}))
    d.set(1, "/AcroForm", dictionary({"/Fields": array(dictionary({"/FT": name("/Sig"), "/V": typed(
        "/Sig", {"/Contents": text("x"), "/ByteRange": array(integer(0), integer(1))})})), "/SigFlags": integer(3)}))
    seeds["describing-data-everywhere"] = d
    d = Doc(pages=2, info=1)
    seeds["information-is-catalog"] = d
    d = Doc(pages=1, info=4, trailer_id=False)
    d.set(d.page(), "/Metadata", NULL)
    seeds["information-is-page"] = d
    d = Doc()
    template = d.stream(XFA_TEMPLATE, HEX_FLATE)
    xmp = d.stream(XMP, FLATE)
    d.set(1, "/AcroForm", dictionary({"/XFA": array(text("template"), ref(template), text("xmpmeta"), ref(xmp))}))
    seeds["xfa-packets"] = d
    return {name_: doc if isinstance(doc, bytes) else doc.bytes() for name_, doc in seeds.items()}


CORPORA["clearing_fuzzer"] = clearing_seeds()

for target, seeds in CORPORA.items():
    directory = HERE / "corpus" / target
    directory.mkdir(parents=True, exist_ok=True)
    for name, data in seeds.items():
        (directory / name).write_bytes(data)
