"""Compares two builds of the tool clearing the same documents: a change's cost, before and after.

    build/dev/bin/python bench/compare.py BEFORE AFTER [--runs N]

BEFORE and AFTER are tool executables (a copy of build/pdf-docinfo finds its runtime through a
link named runtime beside it). The documents: the large real-world-like one (bench/realistic.py),
4,000 small pages (many objects, little data), one page of 65,564 small objects in object
streams (bench/sizes.py) and 400 pages of uncompressed 1 MB images (bench/images.py, 419 MB).
Medians of rounds in turns, and peak memory, as bench/bench.py measures.
"""
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "bench"))
import bench  # noqa: E402
import images  # noqa: E402
import realistic  # noqa: E402
import sizes  # noqa: E402


def main():
    args = bench.before_and_after(__doc__)
    bench.WORK.mkdir(parents=True, exist_ok=True)
    documents = {
        f"clearing, {realistic.PAGES:,} real-world-like pages": realistic.write(bench.WORK / "realistic.pdf"),
        "clearing, 4,000 pages": bench.pages_document(4000),
        f"clearing, {sizes.SMALL_OBJECTS:,} small objects":
            sizes.many_small_objects(bench.WORK / "many-small-objects.pdf"),
        f"clearing, {images.PAGES} uncompressed 1 MB images": images.write(bench.WORK / "images.pdf"),
    }
    print("| measurement | before | after | after / before |")
    print("|---|---|---|---|")
    for name, path in documents.items():
        commands = [bench.tool_clear(path, args.before.resolve()), bench.tool_clear(path, args.after.resolve())]
        before_s, after_s = bench.medians(commands, runs=args.runs)
        print(f"| {name} (s) | {before_s:.3f} | {after_s:.3f} | {after_s / before_s:.2f} |")
        before_kib, after_kib = (bench.peak_kib(command) for command in commands)
        print(f"| {name}, peak memory (KiB) | {before_kib} | {after_kib} | {after_kib / before_kib:.2f} |")


if __name__ == "__main__":
    main()
