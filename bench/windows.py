"""Compares two Windows folders of the tool under Wine: start-up (listing a one-page document),
clearing the real-world-like document (bench/realistic.py), and the folder's size.

    build/dev/bin/python bench/windows.py BEFORE AFTER [--runs N]

BEFORE and AFTER are installed Windows folders (build-windows/pdf-docinfo). Both run in one Wine
prefix of the benchmark's own, with one Wine server kept running, so that Wine's own start-up is
paid once; the VC runtime is the folder's, as the suite runs it. Medians of rounds in turns, as
bench/bench.py measures.
"""
import os
import shlex
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "bench"))
import bench  # noqa: E402  (puts tests/ on the path too)
import realistic  # noqa: E402
from wine import start_wine, stop_wine, wine_env, windows_path  # noqa: E402

PREFIX = bench.WORK / "wineprefix"
TOOL = "pdf-docinfo.exe"


def run_tool(folder, document, answers):
    """The shell command that runs the folder's tool on `document` under Wine with `answers`, in
    the environment of a Wine run (main() makes it the benchmark's own)."""
    return (f"printf {shlex.quote(answers)} | wine {shlex.quote(str(folder / TOOL))} "
            f"{shlex.quote(windows_path(document))}")


def size_kib(folder):
    return sum(f.stat().st_size for f in folder.rglob("*") if f.is_file()) // 1024


def main():
    args = bench.before_and_after(__doc__)
    folders = [args.before.resolve(), args.after.resolve()]
    bench.WORK.mkdir(parents=True, exist_ok=True)
    one_page = bench.pages_document(1)
    real = realistic.write(bench.WORK / "realistic.pdf")
    environment = wine_env(PREFIX)  # made from the environment before it is replaced
    os.environ.clear()
    os.environ.update(environment)
    start_wine(PREFIX)
    try:
        print("| measurement | before | after | after / before |")
        print("|---|---|---|---|")
        for name, document, answers in [("start-up, listing one page", one_page, "x\n\n"),
                                        (f"clearing, {realistic.PAGES:,} real-world-like pages", real, "d\n\n")]:
            before, after = bench.medians([run_tool(f, document, answers) for f in folders], runs=args.runs)
            print(f"| {name} (s) | {before:.3f} | {after:.3f} | {after / before:.2f} |")
    finally:
        stop_wine(PREFIX)
    before, after = (size_kib(f) for f in folders)
    print(f"| the folder (KiB) | {before:,} | {after:,} | {after / before:.2f} |")


if __name__ == "__main__":
    main()
