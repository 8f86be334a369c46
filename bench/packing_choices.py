"""How many objects an object stream holds, and at what zlib level: the measurement behind the
tool's choice (pdfbridge/object_streams.h). The copies of the documents that use object streams
(bench/sizes.py's documents, with --corpus other projects' test files) are written by this
script's own packing, which lays a file out as the tool does (pypdf's serialization of each
object, a cross-reference stream with PNG Up prediction) but is only measured, never read; for
each choice it prints their total size against their documents and the time spent writing.

    build/dev/bin/python bench/packing_choices.py [--corpus]
"""
import argparse
import io
import statistics
import sys
import time
import zlib
from pathlib import Path

from pypdf import PdfReader, PdfWriter
from pypdf.generic import StreamObject

sys.path.insert(0, str(Path(__file__).resolve().parent))
import bench  # noqa: E402
import sizes  # noqa: E402

CHOICES = [(100, 6), (200, 1), (200, 6), (200, 9), (500, 6)]


def packed_size(writer, per_stream, level):
    """The size of the writer's document packed `per_stream` objects to a stream at `level`."""
    out = io.BytesIO()
    out.write(writer.pdf_header.encode() + b"\n%\xe2\xe3\xcf\xd3\n")
    objects = writer._objects
    rows, batch, number = {}, [], len(objects)

    def flush():
        nonlocal number, batch
        if batch:
            number += 1
            body, head = io.BytesIO(), []
            for index, (n, obj) in enumerate(batch):
                head.append(b"%d %d" % (n, body.tell()))
                obj.write_to_stream(body)
                body.write(b"\n")
                rows[n] = (2, number, index)
            first = b" ".join(head) + b"\n"
            rows[number] = (1, out.tell(), 0)
            out.write(b"%d 0 obj\n<< /Type /ObjStm /N %d /First %d /Filter /FlateDecode /Length %d >>\nstream\n"
                      % (number, len(batch), len(first), 0) + zlib.compress(first + body.getvalue(), level)
                      + b"\nendstream\nendobj\n")
            batch = []

    for n, obj in enumerate(objects, 1):
        if obj is None:
            continue
        if isinstance(obj, StreamObject):
            rows[n] = (1, out.tell(), 0)
            out.write(b"%d 0 obj\n" % n)
            obj.write_to_stream(out)
            out.write(b"\nendobj\n")
        else:
            batch.append((n, obj))
            if len(batch) == per_stream:
                flush()
    flush()
    width = max(1, (out.tell().bit_length() + 7) // 8)
    data, above = bytearray(), bytes(3 + width)
    for n in range(number + 2):
        kind, first, second = rows.get(n, (0, 0, 65535))
        row = bytes([kind]) + first.to_bytes(width, "big") + second.to_bytes(2, "big")
        data += b"\x02" + bytes((a - b) & 255 for a, b in zip(row, above))
        above = row
    # The cross-reference stream's dictionary adds the same hundred bytes or so to every choice.
    return out.tell() + len(zlib.compress(bytes(data), level))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--corpus", action="store_true")
    args = parser.parse_args()
    bench.WORK.mkdir(parents=True, exist_ok=True)
    inputs = [path for _, path in sizes.documents(bench.WORK, args.corpus)]
    totals = {choice: [0, 0, 0.0, []] for choice in CHOICES}
    counted = 0
    for path in inputs:
        try:
            reader = PdfReader(path)
            if not reader.xref_objStm:
                continue
            writer = PdfWriter(clone_from=reader)
        except Exception:  # noqa: BLE001 (damaged test files: not this measurement's business)
            continue
        counted += 1
        for choice in CHOICES:
            start = time.perf_counter()
            size = packed_size(writer, *choice)
            totals[choice][0] += path.stat().st_size
            totals[choice][1] += size
            totals[choice][2] += time.perf_counter() - start
            totals[choice][3].append(size / path.stat().st_size)
    print(f"{counted} documents with object streams")
    print("| objects a stream | zlib level | median copy / document | all copies / all documents | writing (s) |")
    print("|---|---|---|---|---|")
    for (per_stream, level), (original, packed, spent, ratios) in totals.items():
        print(f"| {per_stream} | {level} | {statistics.median(ratios):.4f} | {packed / original:.4f} | {spent:.2f} |")


if __name__ == "__main__":
    main()
