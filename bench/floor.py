"""The least any clearing made of pypdf's work can cost, beside qpdf rewriting the document.

A clearing that leaves the PDF work to pypdf reads every object with pypdf's parser, writes
every object with pypdf's serialisation, and holds the copy's objects until they are written
(pypdf's writer writes from its table of objects). Each of those is measured here on its own,
with nothing of the tool's, in fresh isolated runs of the runtime's Python:

- importing pypdf: its time, and the resident memory of the interpreter once it is imported;
- parsing: every object the cross-reference names, read once (from memory, pypdf's fastest);
- serialising: every object read, written once to nowhere through a large buffer;
- holding: the Python memory of those objects alone, and of the copy alone as pypdf's clone
  makes it (tracemalloc, in a run of its own), less the bytes of their streams of 4 KiB or more,
  which a copy can leave in the file until it writes them (the tool does).

The sum of the times is a floor under a clearing's time; the resident memory with the smaller
of the two weights is a floor under its peak (a copy is pypdf's objects, one for each of the
document's, all held at once). qpdf with object streams kept and streams left as they are is
the bar of the targets (time at most 2.0 times qpdf's, peak memory at most qpdf's).

    build/dev/bin/python bench/floor.py [--runs N] [DOCUMENT ...]   # the bench's two by default
"""
import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "bench"))


def read_all(reader):
    """Every object the reader's cross-reference names, read once, but the object streams
    (containers the copy does not keep: the writer packs objects anew)."""
    from pypdf.generic import IndirectObject, StreamObject
    objects = []
    for generation, numbers in reader.xref.items():
        objects.extend(IndirectObject(number, generation, reader).get_object() for number in numbers)
    objects.extend(IndirectObject(number, 0, reader).get_object() for number in reader.xref_objStm)
    return [obj for obj in objects if obj is not None
            and not (isinstance(obj, StreamObject) and obj.get("/Type") == "/ObjStm")]


def large_stream_kib(objects):
    """The bytes (KiB) of the streams among `objects` that hold 4 KiB or more, each bytes
    object once (a copy's streams that pypdf copied from one stream share theirs)."""
    from pypdf.generic import StreamObject
    held = {id(obj._data): len(obj._data) for obj in objects
            if isinstance(obj, StreamObject) and isinstance(obj._data, bytes) and len(obj._data) >= 4096}
    return sum(held.values()) // 1024


def measure(path, traced):
    """In this process: reads every object of `path` with pypdf (from memory, its fastest) and
    writes each to nowhere; returns the seconds of importing, parsing and serialising and the
    number of objects. `traced`: instead, the resident memory (KiB) once pypdf is imported and
    the Python memory (KiB) of the objects alone as read, the reader's cache and the object
    streams let go, and of the copy alone as pypdf's clone makes it (a copy is pypdf's objects,
    so it weighs at the least the smaller of the two)."""
    import gc
    import io
    start = time.perf_counter()
    import pypdf
    imported = time.perf_counter()
    if traced:
        import tracemalloc
        with open("/proc/self/status") as status:
            resident = next(int(line.split()[1]) for line in status if line.startswith("VmRSS:"))
        tracemalloc.start()
        reader = pypdf.PdfReader(open(path, "rb"))
        objects = read_all(reader)
        reader.resolved_objects.clear()
        gc.collect()
        read = tracemalloc.get_traced_memory()[0] // 1024
        read_streams = large_stream_kib(objects)
        del objects
        writer = pypdf.PdfWriter()
        writer.clone_document_from_reader(reader)
        reader.resolved_objects.clear()
        reader.stream.close()
        gc.collect()
        copied = tracemalloc.get_traced_memory()[0] // 1024
        copy_streams = large_stream_kib([obj for obj in writer._objects if obj is not None])
        return {"resident_kib": resident, "read_kib": read - read_streams, "copy_kib": copied - copy_streams,
                "streams_kib": copy_streams}
    reader = pypdf.PdfReader(io.BytesIO(Path(path).read_bytes()))
    objects = read_all(reader)
    parsed = time.perf_counter()
    with open(os.devnull, "wb", buffering=1 << 20) as nowhere:
        for obj in objects:
            obj.write_to_stream(nowhere)
    written = time.perf_counter()
    return {"import": imported - start, "parse": parsed - imported, "serialise": written - parsed,
            "objects": len(objects)}


def floor(path, python, runs):
    """The medians over `runs` fresh runs of measure(path) under `python`, and one traced run."""
    def run(*options):
        done = subprocess.run([str(python), "-I", __file__, "--measure", str(path), *options],
                              check=True, capture_output=True, text=True)
        return json.loads(done.stdout)

    results = [run() for _ in range(runs)]
    found = {key: statistics.median(result[key] for result in results) for key in results[0]}
    return {**found, **run("--traced")}


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("documents", type=Path, nargs="*")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--measure", type=Path, help=argparse.SUPPRESS)
    parser.add_argument("--traced", action="store_true", help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.measure:
        print(json.dumps(measure(args.measure, args.traced)))
        return
    import bench
    import realistic
    import sizes
    bench.WORK.mkdir(parents=True, exist_ok=True)
    documents = args.documents or [
        sizes.many_small_objects(bench.WORK / "many-small-objects.pdf"),
        realistic.write(bench.WORK / "realistic.pdf"),
    ]
    print("| document | objects | importing pypdf (s) | parsing (s) | serialising (s) | floor (s) "
          "| qpdf (s) | floor / qpdf |")
    print("|---|---|---|---|---|---|---|---|")
    memory = []
    for path in documents:
        found = floor(path.resolve(), bench.PYTHON, args.runs)
        with tempfile.TemporaryDirectory() as scratch:
            qpdf = (f"qpdf --object-streams=preserve --compress-streams=n --decode-level=none "
                    f"{path} {Path(scratch) / 'qpdf.pdf'}")
            (qpdf_s,) = bench.medians([qpdf], runs=args.runs)
            qpdf_kib = bench.peak_kib(qpdf)
        seconds = found["import"] + found["parse"] + found["serialise"]
        print(f"| {path.name} | {found['objects']:,} | {found['import']:.3f} | {found['parse']:.3f} "
              f"| {found['serialise']:.3f} | {seconds:.3f} | {qpdf_s:.3f} | {seconds / qpdf_s:.2f} |")
        memory.append((path.name, found["resident_kib"], found["read_kib"], found["copy_kib"], found["streams_kib"],
                       qpdf_kib))
    print("\n| document | pypdf imported, resident (KiB) | the objects as read (KiB) "
          "| the copy as cloned (KiB) | large streams' bytes, left out (KiB) | floor (KiB) | qpdf, peak (KiB) "
          "| floor / qpdf |")
    print("|---|---|---|---|---|---|---|---|")
    for name, resident, read, copy, streams, qpdf_kib in memory:
        least = resident + min(read, copy)
        print(f"| {name} | {resident:,} | {read:,} | {copy:,} | {streams:,} | {least:,} | {qpdf_kib:,} "
              f"| {least / qpdf_kib:.2f} |")


if __name__ == "__main__":
    main()
