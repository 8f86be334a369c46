"""What a copy weighs against its document, and what writing it costs.

Over the suite's fixtures (as their producers wrote them, and packed into object streams by
qpdf) and generated documents (pages with a content stream each, the real-world-like document,
a one-page document of 65,564 small objects in object streams), and with --corpus over other
PDF projects' test files (bench/corpus.py): the copy/input size ratios of the tool's copies and
of pypdf's own writer (the plain script's calls, bench/plain_clear.py, which write every object
on its own with a table), and how many copies are within the target. Then the time and
peak memory of clearing the large generated documents, the tool against the plain script.

    bash bench/run.sh                                   # builds, then runs this among the rest
    build/dev/bin/python bench/sizes.py [--corpus] [--quick]
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "bench"))
sys.path.insert(0, str(ROOT / "tests"))
import bench  # noqa: E402
import corpus  # noqa: E402
import realistic  # noqa: E402
from tool import packed_by_qpdf, tagged_bytes  # noqa: E402

FIXTURES = ROOT / "tests" / "fixtures"
SMALL_OBJECTS = 65_564
# pypdf's own writer on the same clone: the plain script's calls, for documents with no
# document information too (the tool clears those; the literal calls fail on them).
PYPDF_WRITER = ("import sys, pypdf; w = pypdf.PdfWriter(clone_from=sys.argv[1]); "
                "[w.add_metadata({k: ''}) for k in list(w.metadata or {})]; w.add_metadata({'/Author': 'e'}); "
                "w.write(sys.argv[1][:-len('.pdf')] + '_output.pdf')")


def within_target(copy, original):
    """A copy is at most 1.10 times its document, or 4 KB more (a conformance packet and a new
    identifier), whichever is larger."""
    return copy <= max(1.10 * original, original + 4096)


def many_small_objects(path):
    """One page of SMALL_OBJECTS objects, nearly all of them small structure elements, in object
    streams by qpdf; made once."""
    if not path.exists():
        plain = path.with_suffix(".plain")
        plain.write_bytes(tagged_bytes(SMALL_OBJECTS))
        packed_by_qpdf(plain, path)
        plain.unlink()
    return path


def documents(work, with_corpus):
    """The documents to measure: (group, path)."""
    found = []
    for fixture in sorted(FIXTURES.glob("*.pdf")):
        found.append(("fixtures", fixture))
        packed = work / f"packed-{fixture.name}"
        if not packed.exists():
            packed_by_qpdf(fixture, packed)
        found.append(("fixtures packed by qpdf", packed))
    for pages in (100, 1000, 4000):
        found.append(("generated", bench.pages_document(pages)))
    found.append(("generated", realistic.write(work / "realistic.pdf")))
    found.append(("generated", many_small_objects(work / "many-small-objects.pdf")))
    if with_corpus:
        found += [(f"corpus: {d.name}", p) for d in sorted(corpus.corpus().iterdir()) for p in sorted(d.iterdir())]
    return found


def copy_size(command, path):
    """The size of the copy that `command` (a list, the document's path appended) makes of the
    document at `path`, in a scratch directory; None when it fails."""
    with tempfile.TemporaryDirectory() as scratch:
        document_path = Path(scratch) / "in.pdf"
        shutil.copyfile(path, document_path)
        try:
            done = subprocess.run([*command, "in.pdf"], cwd=scratch, input=b"d\n\n", capture_output=True,
                                  timeout=600)
        except subprocess.TimeoutExpired:
            return None
        copy = Path(scratch) / "in_output.pdf"
        return copy.stat().st_size if done.returncode == 0 and copy.exists() else None


def percentile(ordered, fraction):
    return ordered[min(len(ordered) - 1, int(fraction * len(ordered)))]


def size_table(found):
    """Prints the ratios per group and over all, for the tool and for pypdf's writer, each over
    the documents it copies."""
    writers = {"tool": [str(bench.TOOL)], "pypdf's writer": [str(bench.PYTHON), "-I", "-c", PYPDF_WRITER]}
    rows = {}
    for group, path in found:
        sizes = {name: copy_size(command, path) for name, command in writers.items()}
        rows.setdefault(group, []).append((path.stat().st_size, sizes))
    print("| documents | copies by | copied | median | 90th | 99th | largest | total | within target |")
    print("|---|---|---|---|---|---|---|---|---|")
    corpus_rows = [m for group, ms in rows.items() if group.startswith("corpus") for m in ms]
    totals = [("all other projects' test files", corpus_rows)] if corpus_rows else []
    totals.append(("all", [m for ms in rows.values() for m in ms]))
    for group, measured in [*rows.items(), *totals]:
        for name in writers:
            copied = [(original, sizes[name]) for original, sizes in measured if sizes[name] is not None]
            if not copied:
                continue
            ratios = sorted(copy / original for original, copy in copied)
            total = sum(copy for _, copy in copied) / sum(original for original, _ in copied)
            within = sum(within_target(copy, original) for original, copy in copied)
            print(f"| {group} | {name} | {len(copied)} of {len(measured)} | {statistics.median(ratios):.3f} | "
                  f"{percentile(ratios, 0.9):.3f} | {percentile(ratios, 0.99):.3f} | {ratios[-1]:.3f} | "
                  f"{total:.3f} | {within} ({100 * within / len(copied):.1f} %) |")
    print("\nA document a writer does not copy (damaged beyond reading, not a PDF, refused) is not counted for it.")


def cost_table(work, runs):
    """Prints time and peak memory of clearing the large generated documents."""
    print("\n| clearing | tool (s) | plain script (s) | ratio | tool peak (KiB) | plain peak (KiB) | ratio |")
    print("|---|---|---|---|---|---|---|")
    for label, path in [(f"{realistic.PAGES:,} real-world-like pages", realistic.write(work / "realistic.pdf")),
                        (f"{SMALL_OBJECTS:,} small objects", many_small_objects(work / "many-small-objects.pdf"))]:
        tool_s, plain_s = bench.medians([bench.tool_clear(path), bench.plain_clear(path)], runs=runs)
        tool_kib, plain_kib = bench.peak_kib(bench.tool_clear(path)), bench.peak_kib(bench.plain_clear(path))
        print(f"| {label} | {tool_s:.3f} | {plain_s:.3f} | {tool_s / plain_s:.2f} | {tool_kib:,} | {plain_kib:,} "
              f"| {tool_kib / plain_kib:.2f} |")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--corpus", action="store_true", help="also other PDF projects' test files (bench/corpus.py)")
    parser.add_argument("--quick", action="store_true", help="fewer timed runs")
    args = parser.parse_args()
    work = bench.WORK
    work.mkdir(parents=True, exist_ok=True)
    os.chdir(work)
    size_table(documents(work, args.corpus))
    cost_table(work, runs=3 if args.quick else 7)


if __name__ == "__main__":
    main()
