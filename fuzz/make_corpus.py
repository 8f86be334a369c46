"""Writes the fuzz targets' seed corpora into fuzz/corpus/<target>/: a few small inputs each,
made by hand to reach every branch a target has (the JPEG segments the clearing keeps and
drops, JPEG 2000 boxes and comments, headers in place and after junk, streams' ends of line, a packet in each encoding, XFA forms with and without
their XMP packet and generator). Run with any Python 3: python3 fuzz/make_corpus.py"""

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

CORPORA = {
    "jpeg2000_fuzzer": {
        "codestream-comments": CODESTREAM,
        "codestream-tile-lengths": J2K_MAIN + segment(0x55, b"tlm") + tile_part(J2K_COMMENT, b"data") + b"\xff\xd9",
        "jp2-boxes": JP2_START + box(b"jp2h", box(b"ihdr", b"header")) + box(b"xml ", b"<xml/>")
        + box(b"uuid", b"u" * 16 + b"<x:xmpmeta/>") + box(b"jp2c", CODESTREAM) + box(b"uinf", box(b"ulst", b"\0\1")),
        "jp2-extended-and-open-ended": JP2_START + struct.pack(">I", 1) + b"xml " + struct.pack(">Q", 20) + b"<xml>"
        + struct.pack(">I", 0) + b"jp2c" + CODESTREAM,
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

for target, seeds in CORPORA.items():
    directory = HERE / "corpus" / target
    directory.mkdir(parents=True, exist_ok=True)
    for name, data in seeds.items():
        (directory / name).write_bytes(data)
