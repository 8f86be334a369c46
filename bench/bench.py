"""Measures the tool against plain Python running the same pypdf calls, side by side.

Each comparison runs its commands in turns, round after round (medians), and peak memory with
/usr/bin/time (median of three). Documents are generated in build/bench/.
"""
import argparse
import statistics
import subprocess
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "tests"))
from tool import pdf_bytes, python_names  # noqa: E402

sys.path.insert(0, str(ROOT / "bench"))
import realistic  # noqa: E402

TOOL = ROOT / "build" / "pdf-docinfo"
# The portable Linux build (tools/build-portable.sh), with its own CPython built from Debian's source.
PORTABLE = ROOT / "build-portable" / "x86_64" / "dist" / "pdf-docinfo" / "pdf-docinfo"
PYTHON = ROOT / "build" / "runtime" / "bin" / python_names()["name"]  # Debian's Python, same pypdf
WORK = ROOT / "build" / "bench"
PLAIN_CLEAR = ROOT / "bench" / "plain_clear.py"
PLAIN_LIST = ROOT / "bench" / "plain_list.py"
FAST_CLEAR = ROOT / "bench" / "fast_clear.py"


def medians(commands, runs, warmup=1):
    """Median wall-clock seconds of each shell command. The commands take turns, one run each per
    round, so that a machine whose speed drifts (a shared host) slows all of them alike."""
    times = [[] for _ in commands]
    for round_ in range(warmup + runs):
        for command, spent in zip(commands, times):
            start = time.perf_counter()
            subprocess.run(["sh", "-c", command], check=True, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
            if round_ >= warmup:
                spent.append(time.perf_counter() - start)
    return [statistics.median(spent) for spent in times]


def time_and_peak(command):
    """One run of a shell command: its wall time in seconds and its peak resident memory in KiB."""
    done = subprocess.run(["/usr/bin/time", "-f", "%e %M", "sh", "-c", command + " >/dev/null"],
                          check=True, capture_output=True, text=True)
    seconds, kib = done.stderr.strip().splitlines()[-1].split()
    return float(seconds), int(kib)


def peak_kib(command):
    """Median peak resident memory of a shell command, in KiB, over three runs."""
    return statistics.median(time_and_peak(command)[1] for _ in range(3))


def document(name, **kwargs):
    path = WORK / name
    if not path.exists():
        path.write_bytes(pdf_bytes(**kwargs))
    return path


def pages_document(pages):
    return document(f"pages-{pages}.pdf", pages=pages,
                    info="/Author (A) /Title (T) /Producer (P) /Creator (C)")


def entries_document(entries):
    info = " ".join(f"/Key{i:06d} (value number {i})" for i in range(entries))
    return document(f"entries-{entries}.pdf", info=info)


def before_and_after(description):
    """The arguments of a comparison of two builds: BEFORE, AFTER and --runs."""
    parser = argparse.ArgumentParser(description=description, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("before", type=Path)
    parser.add_argument("after", type=Path)
    parser.add_argument("--runs", type=int, default=9)
    return parser.parse_args()


def tool_clear(path, tool=TOOL):
    return f"printf 'd\\n\\n' | {tool} {path}"


def plain_clear(path):
    return f"{PYTHON} -I {PLAIN_CLEAR} {path}"


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--quick", action="store_true", help="fewer runs, smaller scaling set")
    args = parser.parse_args()
    WORK.mkdir(parents=True, exist_ok=True)
    rows = []

    tool_start, python_start = medians(
        [str(TOOL), f"{PYTHON} -I -c 'import site, sys, os, pypdf'"], runs=20 if args.quick else 60,
        warmup=5)
    rows.append(("start-up, no argument", tool_start, python_start, "≤ 1.00"))

    big = pages_document(4000)
    tool_s, plain_s = medians([tool_clear(big), plain_clear(big)], runs=3 if args.quick else 7)
    rows.append(("clearing, 4,000 pages", tool_s, plain_s, "≤ 0.80"))
    tool_mem, plain_mem = peak_kib(tool_clear(big)), peak_kib(plain_clear(big))

    # A large document like those people clear; all that the tool adds (the deep clean, the
    # checks, the protection) should cost next to nothing against the same calls written fast.
    real = realistic.write(WORK / "realistic.pdf")
    tool_r, plain_r, fast_r = medians([tool_clear(real), plain_clear(real),
                                       f"{PYTHON} -I {FAST_CLEAR} {real}"], runs=3 if args.quick else 7)
    real_mb = real.stat().st_size / 1e6
    rows.append((f"clearing, {realistic.PAGES:,} real-world-like pages ({real_mb:.0f} MB)", tool_r, plain_r,
                 "≤ 0.80"))
    rows.append(("the same, against the calls written for speed", tool_r, fast_r, "≤ 1.05"))
    real_tool_mem, real_plain_mem = peak_kib(tool_clear(real)), peak_kib(plain_clear(real))

    # The portable build (its own CPython, built from Debian's source) against the Debian build.
    portable_rows = []
    if PORTABLE.exists():
        portable_start, debian_start = medians([str(PORTABLE), str(TOOL)], runs=20 if args.quick else 60, warmup=5)
        portable_rows.append(("start-up, no argument", portable_start, debian_start, "≤ 1.05"))
        portable_r, debian_r = medians([tool_clear(real, PORTABLE), tool_clear(real)], runs=3 if args.quick else 7)
        portable_rows.append((f"clearing, {realistic.PAGES:,} real-world-like pages", portable_r, debian_r, "≤ 1.00"))
        portable_mem = peak_kib(tool_clear(real, PORTABLE))

    many = entries_document(50_000)
    tool_l, plain_l = medians([f"printf 'x\\n\\n' | {TOOL} {many}", f"{PYTHON} -I {PLAIN_LIST} {many}"],
                              runs=3 if args.quick else 7)
    rows.append(("listing, 50,000 entries", tool_l, plain_l, "≤ 1.10"))
    # Re-reading the dictionary per entry is quadratic: one run of it is enough.
    (literal_l,) = medians([f"{PYTHON} -I {PLAIN_LIST} {many} --literal"], runs=1, warmup=0)

    # Against qpdf rewriting the same documents with their object streams kept: the work every
    # clearing does (read every object, write every object) in native code.
    import images
    import sizes
    qpdf_rows = []
    qpdf = "qpdf --object-streams=preserve --compress-streams=n --decode-level=none {} " + f"{WORK}/qpdf-out.pdf"
    for name, path in ((f"{sizes.SMALL_OBJECTS:,} small objects in object streams",
                        sizes.many_small_objects(WORK / "many-small-objects.pdf")),
                       (f"{realistic.PAGES:,} real-world-like pages", real)):
        ours, theirs = medians([tool_clear(path), qpdf.format(path)], runs=3 if args.quick else 7)
        qpdf_rows.append((f"clearing {name}", ours, theirs, peak_kib(tool_clear(path)), peak_kib(qpdf.format(path))))
    scans = images.write(WORK / "images.pdf")
    scans_kib, scans_file_kib = peak_kib(tool_clear(scans)), scans.stat().st_size // 1024

    print("| measurement | tool (s) | plain Python (s) | ratio | target |")
    print("|---|---|---|---|---|")
    for name, ours, theirs, target in rows:
        print(f"| {name} | {ours:.3f} | {theirs:.3f} | {ours / theirs:.2f} | {target} |")
    print(f"| peak memory, clearing 4,000 pages | {tool_mem} KiB | {plain_mem} KiB "
          f"| {tool_mem / plain_mem:.2f} | ≤ 1.10 |")
    print(f"| peak memory, clearing {realistic.PAGES:,} real-world-like pages | {real_tool_mem} KiB "
          f"| {real_plain_mem} KiB | {real_tool_mem / real_plain_mem:.2f} | ≤ 1.10 |")
    print(f"| listing 50,000 entries, against re-reading per entry | {tool_l:.3f} "
          f"| {literal_l:.3f} | 1/{literal_l / tool_l:.0f} | ≥ 50× faster |")

    print("\n| against qpdf rewriting the document | tool | qpdf | ratio | target |")
    print("|---|---|---|---|---|")
    for name, ours, theirs, our_kib, their_kib in qpdf_rows:
        print(f"| {name} (s) | {ours:.3f} | {theirs:.3f} | {ours / theirs:.2f} | ≤ 2.00 |")
        print(f"| the same, peak memory | {our_kib} KiB | {their_kib} KiB | {our_kib / their_kib:.2f} | ≤ 1.00 |")
    print(f"\n| peak memory, clearing {images.PAGES} uncompressed 1 MB images, against the file | {scans_kib} KiB "
          f"| {scans_file_kib} KiB | {scans_kib / scans_file_kib:.2f} | ≤ 1.10 |")

    if portable_rows:
        print("\n| portable build against the Debian build | portable (s) | Debian build (s) | ratio | target |")
        print("|---|---|---|---|---|")
        for name, ours, theirs, target in portable_rows:
            print(f"| {name} | {ours:.3f} | {theirs:.3f} | {ours / theirs:.2f} | {target} |")
        print(f"| peak memory, clearing {realistic.PAGES:,} real-world-like pages | {portable_mem} KiB "
              f"| {real_tool_mem} KiB | {portable_mem / real_tool_mem:.2f} | ≤ 1.05 |")

    sizes = [100, 500, 1000, 2000, 4000] if args.quick else [100, 250, 500, 1000, 2000, 4000, 8000]
    series = {"pdf-docinfo clearing": [], "plain pypdf script": [], "qpdf in.pdf out.pdf": []}
    print("\n| pages | tool (s) | plain script (s) | qpdf (s) | tool / plain |")
    print("|---|---|---|---|---|")
    for pages in sizes:
        path = pages_document(pages)
        times = medians([tool_clear(path), plain_clear(path), f"qpdf {path} {WORK}/qpdf-out.pdf"],
                        runs=3)
        for key, value in zip(series, times):
            series[key].append(value)
        print(f"| {pages} | {times[0]:.3f} | {times[1]:.3f} | {times[2]:.3f} | {times[0] / times[1]:.2f} |")

    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    fig, ax = plt.subplots(figsize=(7, 4.5))
    for label, values in series.items():
        ax.plot(sizes, values, marker="o", label=label)
    ax.set_xlabel("pages (each with its own content stream)")
    ax.set_ylabel("median wall time (s)")
    ax.set_title("Clearing the document information: time against pages")
    ax.grid(True, alpha=0.3)
    ax.legend()
    fig.tight_layout()
    fig.savefig(ROOT / "docs" / "performance-clearing.png", dpi=110)
    print("\nplot: docs/performance-clearing.png")


if __name__ == "__main__":
    main()
