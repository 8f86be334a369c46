"""The display against the clearing of the same documents: the display's survey runs the
clearing's passes over a copy in memory and writes nothing, so it may cost at most what the
clearing costs, in time and in peak memory; and a listing of 50,000 entries against pypdf's own
listing, as bench/bench.py measures it.

    build/dev/bin/python bench/display.py [--runs N]

The documents: the large real-world-like one (bench/realistic.py), one page of 65,564 small
objects in object streams (bench/sizes.py) and 400 pages of uncompressed 1 MB images
(bench/images.py, 419 MB). Medians of rounds in turns, and peak memory.
"""
import argparse
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "bench"))
import bench  # noqa: E402
import images  # noqa: E402
import realistic  # noqa: E402
import sizes  # noqa: E402


def tool_display(path, tool=bench.TOOL):
    return f"printf 'x\\n\\n' | {tool} {path}"


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
    bench.WORK.mkdir(parents=True, exist_ok=True)
    documents = {
        f"{realistic.PAGES:,} real-world-like pages": realistic.write(bench.WORK / "realistic.pdf"),
        f"{sizes.SMALL_OBJECTS:,} small objects": sizes.many_small_objects(bench.WORK / "many-small-objects.pdf"),
        f"{images.PAGES} uncompressed 1 MB images": images.write(bench.WORK / "images.pdf"),
    }
    print("| document | display | clearing | display / clearing | target |")
    print("|---|---|---|---|---|")
    for name, path in documents.items():
        commands = [tool_display(path), bench.tool_clear(path)]
        display_s, clear_s = bench.medians(commands, runs=args.runs)
        print(f"| {name} (s) | {display_s:.3f} | {clear_s:.3f} | {display_s / clear_s:.2f} | ≤ 1.00 |")
        display_kib, clear_kib = (bench.peak_kib(command) for command in commands)
        print(f"| {name}, peak memory (KiB) | {display_kib} | {clear_kib} | {display_kib / clear_kib:.2f} | ≤ 1.00 |")
    many = bench.entries_document(50_000)
    tool_l, plain_l = bench.medians([tool_display(many), f"{bench.PYTHON} -I {bench.PLAIN_LIST} {many}"], runs=args.runs)
    print(f"| listing 50,000 entries, against pypdf's (s) | {tool_l:.3f} | {plain_l:.3f} | {tool_l / plain_l:.2f} | ≤ 1.10 |")


if __name__ == "__main__":
    main()
