"""A document heavy with stream bytes: 400 pages, each an uncompressed 1 MB RGB image (random
pixels, so no filter would make them smaller) drawn over the whole page, the document
information and an XMP packet on the catalog. About 421 MB, written once, deterministic: the
clearing changes none of its streams, so memory that grows with them is the input read twice.

    build/dev/bin/python bench/images.py PATH [--pages N]
"""
import argparse
import random
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tests"))
sys.path.insert(0, str(Path(__file__).resolve().parent))
from pdf_writer import PdfFile, stream  # noqa: E402
from realistic import xmp  # noqa: E402

PAGES = 400
SIDE = 591  # 591 x 591 RGB pixels: 1,047,843 bytes


def write(path, pages=PAGES):
    """Writes the document to `path` unless it is there already; returns the path."""
    path = Path(path)
    if path.exists():
        return path
    rng = random.Random(20270101)
    pdf = PdfFile(b"%PDF-1.7")
    pdf.add(3, b"<< /Author (Someone) /Title (Scans) /Producer (scanner) /Creator (bench) >>")
    pdf.add(4, xmp(b"CATALOG-XMP"))
    kids = []
    for page in range(pages):
        number = 5 + 3 * page
        kids.append(number)
        pixels = rng.randbytes(SIDE * SIDE * 3)
        pdf.add(number + 1, stream(b"/Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace "
                                   b"/DeviceRGB /BitsPerComponent 8" % (SIDE, SIDE), pixels))
        pdf.add(number + 2, stream(b"", b"q 612 0 0 792 0 0 cm /Im1 Do Q"))
        pdf.add(number, b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents %d 0 R "
                        b"/Resources << /XObject << /Im1 %d 0 R >> >> >>" % (number + 2, number + 1))
    pdf.add(1, b"<< /Type /Catalog /Pages 2 0 R /Metadata 4 0 R >>")
    pdf.add(2, b"<< /Type /Pages /Kids [%s] /Count %d >>" % (b" ".join(b"%d 0 R" % k for k in kids), pages))
    pdf.table(b"/Root 1 0 R /Info 3 0 R")
    path.write_bytes(pdf.out)
    return path


if __name__ == "__main__":
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("path", type=Path)
    parser.add_argument("--pages", type=int, default=PAGES)
    args = parser.parse_args()
    write(args.path, args.pages)
