"""A large document like those people clear: 1,500 pages of compressed text in three fonts (one
embedded), a JPEG photo with EXIF or a Flate image on every page, two annotations per page, XMP
metadata on the catalog and on every tenth image, everything but the streams in object streams
(packed by qpdf). About 27 MB. Deterministic: the same bytes on every machine."""
import io
import random
import subprocess
import sys
import zlib
from pathlib import Path

from PIL import Image

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tests"))
from pdf_writer import PdfFile, stream  # noqa: E402

PAGES = 1500


def xmp(text):
    return stream(b"/Type /Metadata /Subtype /XML",
                  b"<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?><x:xmpmeta xmlns:x='adobe:ns:meta/'>"
                  b"<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><rdf:Description "
                  b"xmlns:xmp='http://ns.adobe.com/xap/1.0/'><xmp:CreatorTool>%s</xmp:CreatorTool>"
                  b"</rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end='w'?>" % text)


def photos(rng, count):
    """JPEG photos (noise over a gradient) with EXIF naming a camera and a photographer."""
    out = []
    for i in range(count):
        image = Image.new("RGB", (240, 180))
        image.putdata([((x + i * 13) % 256, (y * 2) % 256, rng.randrange(256))
                       for y in range(180) for x in range(240)])
        exif = Image.Exif()
        exif[0x0110] = f"CAMERA-{i}"
        exif[0x013B] = f"Photographer {i}"
        data = io.BytesIO()
        image.save(data, "JPEG", quality=85, exif=exif)
        out.append(data.getvalue())
    return out


def grey_images(rng, count):
    """8-bit grey images, 200×130, Flate-compressed, two thirds noise."""
    return [zlib.compress(bytes((x if y % 3 == 0 else rng.randrange(256)) for y in range(130) for x in range(200)))
            for _ in range(count)]


def text(rng, page):
    words = ["metadata", "document", "clearing", "author", "report", "section", "figure", "value",
             "privacy", "copy", "table", "summary", "annex", "draft", "final"]
    lines = [b"BT /F%d 10 Tf 72 %d Td (%s) Tj ET" % (1 + (n % 3), 760 - 12 * n,
             " ".join(rng.choice(words) for _ in range(12)).encode()) for n in range(55)]
    lines.append(b"q 240 0 0 180 300 40 cm /Im1 Do Q")
    return zlib.compress(b"\n".join(lines) + b"\n%% page %d" % page)


def build(pages=PAGES):
    rng = random.Random(20261213)
    jpegs, greys = photos(rng, 12), grey_images(rng, 12)
    font_program = bytes(rng.randrange(256) for _ in range(200_000))
    bodies = {}
    bodies[3] = b"<< /Author (Someone) /Title (A long report) /Producer (generator) /Creator (bench) >>"
    bodies[4] = xmp(b"CATALOG-XMP")
    bodies[5] = b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"
    bodies[6] = b"<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >>"
    bodies[7] = (b"<< /Type /Font /Subtype /TrueType /BaseFont /EmbeddedSans /FirstChar 32 /LastChar 126 "
                 b"/Widths [%s] /FontDescriptor 8 0 R >>" % b" ".join(b"500" for _ in range(95)))
    bodies[8] = (b"<< /Type /FontDescriptor /FontName /EmbeddedSans /Flags 32 /FontBBox [0 -200 1000 900] "
                 b"/ItalicAngle 0 /Ascent 900 /Descent -200 /CapHeight 700 /StemV 80 /FontFile2 9 0 R >>")
    bodies[9] = stream(b"/Length1 %d /Filter /FlateDecode" % len(font_program), zlib.compress(font_program))
    kids = []
    number = 10
    for page in range(pages):
        page_number, content, image, note, link = range(number, number + 5)
        number += 5
        kids.append(page_number)
        if page % 2 == 0:
            data = jpegs[page % len(jpegs)]
            extra = b" /Metadata %d 0 R" % number if page % 10 == 0 else b""
            bodies[image] = stream(b"/Type /XObject /Subtype /Image /Width 240 /Height 180 /ColorSpace "
                                   b"/DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode" + extra, data)
            if extra:
                bodies[number] = xmp(b"IMAGE-XMP-%d" % page)
                number += 1
        else:
            bodies[image] = stream(b"/Type /XObject /Subtype /Image /Width 200 /Height 130 /ColorSpace "
                                   b"/DeviceGray /BitsPerComponent 8 /Filter /FlateDecode",
                                   greys[page % len(greys)])
        bodies[content] = stream(b"/Filter /FlateDecode", text(rng, page))
        bodies[note] = (b"<< /Type /Annot /Subtype /Text /Rect [20 20 40 40] /T (Reviewer %d) "
                        b"/Contents (Comment on page %d) /M (D:20260101120000Z) >>" % (page % 7, page + 1))
        bodies[link] = (b"<< /Type /Annot /Subtype /Link /Rect [72 700 200 712] /Border [0 0 0] "
                        b"/A << /S /URI /URI (https://example.org/page/%d) >> >>" % (page + 1))
        bodies[page_number] = (
            b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents %d 0 R /Annots [%d 0 R %d 0 R] "
            b"/Resources << /Font << /F1 5 0 R /F2 6 0 R /F3 7 0 R >> /XObject << /Im1 %d 0 R >> >> >>"
            % (content, note, link, image))
    bodies[1] = b"<< /Type /Catalog /Pages 2 0 R /Metadata 4 0 R >>"
    bodies[2] = b"<< /Type /Pages /Kids [%s] /Count %d >>" % (
        b" ".join(b"%d 0 R" % k for k in kids), len(kids))

    pdf = PdfFile(b"%PDF-1.7")
    for n in range(1, number):
        pdf.add(n, bodies[n])
    pdf.table(b"/Root 1 0 R /Info 3 0 R")
    return pdf.bytes()


def write(path, pages=PAGES):
    """Writes the document to `path` (object streams by qpdf) unless it is there already."""
    path = Path(path)
    if path.exists():
        return path
    plain = path.with_suffix(".plain")
    plain.write_bytes(build(pages))
    subprocess.run(["qpdf", "--deterministic-id", "--object-streams=generate", "--compress-streams=n",
                    "--decode-level=none", str(plain), str(path)], check=True)
    plain.unlink()
    return path


if __name__ == "__main__":
    write(sys.argv[1])
