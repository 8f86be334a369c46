"""Other PDF projects' test files (bench/corpus.py: the pinned sdists of pypdf and pikepdf, and
the sources of Debian's qpdf, pdfminer and pikepdf) cleared by the tool as a user would, each
copy judged against its document by the tools of the world: every reference of the copy
resolves where the document's did; qpdf finds no error or warning in it that it does not find
in the document; poppler draws every page as it draws the document's; the copy lists every entry
of the document emptied and /Author "e"; it is no larger than the target. A document the tool
refuses (many of qpdf's are damaged on purpose) is left out: the suite pins refusals.

    build/dev/bin/python tests/real_documents.py [--part N/M] [--jobs J]   # every document, or part N of M
"""
import argparse
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
from concurrent.futures import ProcessPoolExecutor
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "bench"))
import corpus  # noqa: E402
from judges import qpdf_check, references_to_nothing  # noqa: E402
from tool import TOOL  # noqa: E402

# The seed of the part of the corpus that a run takes: the same part on every run.
SEED = 41
# How often a page is drawn again when the copy's drawing differs: poppler draws a few
# documents in one of two ways from run to run.
DRAWINGS = 3
LISTING_LINE = re.compile(r"^(/\S+) : (.*)$")
# What the copy of a document that declares PDF/A-1 leaves out of its document information.
DATES = {"/CreationDate", "/ModDate"}


def documents():
    """Every PDF file of the corpus, in a fixed order."""
    return sorted(p for d in corpus.corpus().iterdir() for p in d.iterdir())


def part(found, n, m):
    """The part `n` of `m` (from 1) of the documents `found`, dealt by a seeded shuffle: the same
    documents on every run, from every archive."""
    shuffled = list(found)
    random.Random(SEED).shuffle(shuffled)
    return sorted(shuffled[n - 1::m])


def listing(output):
    """The entries (name → value) that a run's listing shows after its heading."""
    entries = {}
    for line in output.split("メタデータを表示します↓\n", 1)[-1].splitlines():
        found = LISTING_LINE.match(line)
        if found:
            entries[found.group(1)] = found.group(2)
    return entries


def drawings(path, times):
    """The set of the ways poppler draws the pages of `path` (grey, 18 dots per inch) in
    `times` runs, and whether it drew them without an error; None when it cannot draw them."""
    seen, clean = set(), True
    for _ in range(times):
        done = subprocess.run(["pdftoppm", "-r", "18", "-gray", path], capture_output=True, timeout=300)
        if done.returncode != 0:
            return None, False
        seen.add(done.stdout)
        clean = clean and b"Error" not in done.stderr
    return seen, clean


def within_target(copy, original):
    """bench/sizes.py's target: at most 1.10 times the document, or 4 KB more."""
    return copy <= max(1.10 * original, original + 4096)


def judge(document):
    """Clears a copy of `document` in a scratch folder; returns (name, faults): faults None when
    the tool refused the document, else what the tools of the world find wrong with its copy."""
    name = f"{document.parent.name}/{document.name}"
    with tempfile.TemporaryDirectory() as scratch:
        original = Path(scratch) / "in.pdf"
        copy = Path(scratch) / "in_output.pdf"
        shutil.copyfile(document, original)
        shown = subprocess.run([TOOL, "in.pdf"], cwd=scratch, input=b"x\n\n", capture_output=True, timeout=600)
        cleared = subprocess.run([TOOL, "in.pdf"], cwd=scratch, input=b"d\n\n", capture_output=True, timeout=600)
        if shown.returncode != 0 or cleared.returncode != 0:
            return name, None
        faults = []
        checked, document_checked = qpdf_check(copy), qpdf_check(original)
        if checked != 0 and not checked <= document_checked != 0:
            faults.append(f"qpdf --check exits {checked}, {document_checked} for the document")
        # Where qpdf finds the document damaged, an object it cannot read (an empty one, one
        # whose number is garbled) is null to it, as to pypdf, which copies it as null.
        lost = references_to_nothing(copy)
        if lost and document_checked == 0 and not references_to_nothing(original):
            faults.append(f"refers to objects it does not hold: {lost[:8]}")
        before = listing(shown.stdout.decode())
        after = listing(cleared.stdout.decode())
        expected = {**{k: "" for k in before}, "/Author": "e"}
        if after != expected and not (set(expected) - set(after) <= DATES
                                      and after == {k: v for k, v in expected.items() if k in after}):
            faults.append(f"lists {after}, not {expected}")
        if not within_target(copy.stat().st_size, original.stat().st_size):
            faults.append(f"{copy.stat().st_size} bytes against {original.stat().st_size}")
        # A drawing of the document that poppler made with errors (it could not read all of the
        # document) is no measure of the copy.
        (drawn, clean), (copy_drawn, _) = drawings(original, 1), drawings(copy, 1)
        if clean and drawn != copy_drawn:
            (drawn, _), (copy_drawn, _) = drawings(original, DRAWINGS), drawings(copy, DRAWINGS)
            if drawn != copy_drawn:
                faults.append("poppler draws its pages otherwise" if copy_drawn else "poppler cannot draw it")
        return name, faults


def judged(found, jobs, judge=judge):
    """judge() of each document of `found`, `jobs` at once: (name, faults) in their order, or what
    another `judge` returns of each."""
    with ProcessPoolExecutor(max_workers=jobs) as pool:
        return list(pool.map(judge, found))


def chosen(description):
    """The documents a run of a script over the corpus takes (--part N/M) and how many at once
    (--jobs J), from its command line."""
    parser = argparse.ArgumentParser(description=description.split("\n\n")[0])
    parser.add_argument("--part", default="1/1", help="N/M: the part N of M, dealt by a seeded shuffle")
    parser.add_argument("--jobs", type=int, default=os.cpu_count())
    arguments = parser.parse_args()
    n, m = map(int, arguments.part.split("/"))
    return part(documents(), n, m), arguments.jobs


def main():
    results = judged(*chosen(__doc__))
    copied = [(name, faults) for name, faults in results if faults is not None]
    for name, faults in copied:
        for fault in faults:
            print(f"{name}: {fault}")
    failed = sum(1 for _, faults in copied if faults)
    print(f"{len(results)} documents, {len(copied)} copied: {len(copied) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
