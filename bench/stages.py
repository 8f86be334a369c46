"""Where a clearing's time and memory go, stage by stage.

The tool itself, on a terminal: it names its stage on standard error every quarter of a second
once it has worked for a second (reading, copying, clearing, writing); the tool's resident memory
is sampled every 10 ms beside it. So each stage's time is known to a quarter of a second, and
what came before the first line (start-up and the first second) is one row. Then the same
document through the tool's pypdf calls in a plain script, with tracemalloc: the Python memory
of the reader's objects and of the copy's when the copy is made, with the reader holding every
object it read (pypdf's own clone) and letting go of each as the copy takes it (as the tool
does), and the decoded object streams. qpdf rewriting the document is shown for scale.

    build/dev/bin/python bench/stages.py [DOCUMENT ...]   # the bench's large documents by default
"""
import argparse
import gc
import json
import os
import pty
import re
import resource
import select
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "bench"))

STAGE = re.compile(rb"\r([a-z][a-z ]+?)(?::[^\r\n]*)? \.\.\.")


def memory_kib(pid):
    """The process's resident and peak resident memory (KiB), or None once it has ended."""
    try:
        with open(f"/proc/{pid}/status") as status:
            fields = dict(line.split(":", 1) for line in status)
        return int(fields["VmRSS"].split()[0]), int(fields["VmHWM"].split()[0])
    except (OSError, KeyError):
        return None


def tool_stages(tool, path):
    """Clears `path` (a scratch copy's link) with `tool`, its standard error a terminal; returns
    rows of (stage, seconds, resident KiB at its end, peak KiB at its end) and the total time."""
    primary, secondary = pty.openpty()
    start = time.perf_counter()
    child = subprocess.Popen([str(tool), str(path)], cwd=path.parent, stdin=subprocess.PIPE,
                             stdout=subprocess.DEVNULL, stderr=secondary)
    os.close(secondary)
    child.stdin.write(b"d\n\n")
    child.stdin.close()
    rows, stage, since, last, shown = [], "start-up, reading, the first second", 0.0, None, b""
    while child.poll() is None:
        ready, _, _ = select.select([primary], [], [], 0.01)
        now = time.perf_counter() - start
        if ready:
            try:
                shown += os.read(primary, 4096)
            except OSError:
                pass
        found = STAGE.findall(shown)
        memory = memory_kib(child.pid) or last
        if memory and last:  # the peak as the most seen: a process that has ended reports none
            memory = (memory[0], max(memory[1], last[1]))
        if found and found[-1].decode() != stage:
            rows.append((stage, now - since, *(last or memory)))
            stage, since = found[-1].decode(), now
        last = memory
    total = time.perf_counter() - start
    rows.append((stage + ", the listing of the copy", total - since, *last))
    os.close(primary)
    return rows, total


def replica(path, letting_go, traced):
    """The tool's pypdf calls: reads `path` from the open file, clones it, writes the copy to
    nowhere through a large buffer; returns each call's seconds and, `traced`, the Python memory
    (KiB) with the reader and after it is closed, and the decoded object streams' size."""
    gc.disable()
    import tracemalloc
    if traced:
        tracemalloc.start()
    import pypdf
    from pypdf.generic import StreamObject

    source = open(path, "rb")
    reader = pypdf.PdfReader(source)
    writer = pypdf.PdfWriter()
    if letting_go:
        cache = reader.resolved_objects

        class LettingGo(dict):
            def __setitem__(self, key, value):
                dict.__setitem__(self, key, value)
                if type(key) is tuple and not isinstance(cache.get((key[1], key[0])), (StreamObject, type(None))):
                    del cache[(key[1], key[0])]

        table = LettingGo()
        dict.__setitem__(table, "PreventGC", reader)
        writer._id_translated[id(reader)] = table
    before = tracemalloc.get_traced_memory()[0]
    start = time.perf_counter()
    reader.trailer, reader.xref  # read when the reader was made
    writer.clone_document_from_reader(reader)
    cloning = time.perf_counter() - start
    cloned, peak = tracemalloc.get_traced_memory()
    decoded = sum(len(obj.get_data()) for obj in reader.resolved_objects.values()
                  if isinstance(obj, StreamObject) and obj.get("/Type") == "/ObjStm")
    reader.close()
    source.close()
    copy = tracemalloc.get_traced_memory()[0]
    start = time.perf_counter()
    with open(os.devnull, "wb", buffering=1 << 20) as nowhere:
        writer.write(nowhere)
    writing = time.perf_counter() - start
    return {"cloning": cloning, "writing": writing, "cloned": (cloned - before) // 1024, "peak": (peak - before) // 1024, "copy": (copy - before) // 1024,
            "decoded_object_streams": decoded // 1024}


def report(path, tool, python):
    import bench  # as in main(): the replica's isolated run does not find it
    with tempfile.TemporaryDirectory() as scratch:
        local = Path(scratch) / path.name
        os.symlink(path, local)
        rows, total = tool_stages(tool, local)
        def run(*options):
            done = subprocess.run([str(python), "-I", __file__, "--replica", str(path), *options],
                                  check=True, capture_output=True, text=True)
            return json.loads(done.stdout)

        timed = run("--letting-go")
        traced = {False: run("--traced"), True: run("--traced", "--letting-go")}
        qpdf_s, qpdf_kib = bench.time_and_peak(f"qpdf --object-streams=preserve --compress-streams=n "
                                               f"--decode-level=none {path} {Path(scratch) / 'qpdf.pdf'}")
    print(f"\n### {path.name}: {path.stat().st_size // 1024:,} KiB\n")
    print("| stage | seconds | resident at its end (KiB) | peak so far (KiB) |")
    print("|---|---|---|---|")
    for stage, seconds, resident, peak in rows:
        print(f"| {stage} | {seconds:.2f} | {resident:,} | {peak:,} |")
    print(f"| the whole clearing | {total:.2f} | | {rows[-1][3]:,} |")
    print(f"| qpdf rewriting it, for scale | {qpdf_s:.2f} | | {qpdf_kib:,} |")
    kept, let_go = traced[False], traced[True]
    print(f"\nThe same pypdf calls in a plain script (reading from the open file, letting go): cloning "
          f"{timed['cloning']:.2f} s, writing every object on its own {timed['writing']:.2f} s.")
    print(f"\nPython memory of the clone (tracemalloc): the reader's objects and the copy together "
          f"{kept['cloned']:,} KiB as pypdf's clone leaves them, {let_go['cloned']:,} KiB letting go as the "
          f"copy takes them (peak during the clone {kept['peak']:,} and {let_go['peak']:,}); the copy alone "
          f"{let_go['copy']:,} KiB; decoded object streams {kept['decoded_object_streams']:,} KiB.")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("documents", type=Path, nargs="*")
    parser.add_argument("--replica", type=Path, help=argparse.SUPPRESS)
    parser.add_argument("--letting-go", action="store_true", help=argparse.SUPPRESS)
    parser.add_argument("--traced", action="store_true", help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.replica:
        print(json.dumps(replica(args.replica, args.letting_go, args.traced)))
        return
    import bench
    import images
    import realistic
    import sizes
    bench.WORK.mkdir(parents=True, exist_ok=True)
    documents = args.documents or [
        sizes.many_small_objects(bench.WORK / "many-small-objects.pdf"),
        realistic.write(bench.WORK / "realistic.pdf"),
        images.write(bench.WORK / "images.pdf"),
    ]
    for path in documents:
        report(path.resolve(), bench.TOOL, bench.PYTHON)


if __name__ == "__main__":
    main()
