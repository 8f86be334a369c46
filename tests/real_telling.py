"""Other PDF projects' test files (bench/corpus.py, the corpus of tests/real_documents.py) shown
as a user would, each display judged against exiftool: every value that the document's XMP, its
images' metadata or its signatures hold and its document information does not (a creator's
name, the authoring tool, document and instance identifiers, a camera's make and model, a
photo's date, a GPS position, an IPTC by-line), as exiftool -ee reads it with the tags that
tests/test_telling.py counts as describing, is told by the display after the listing. Values
are compared formatting aside: dates as moments, GPS positions in 6 decimals, runs of white
space as one space. A document the tool refuses, or exiftool cannot read, is left out.

    build/dev/bin/python tests/real_telling.py [--part N/M] [--jobs J]   # every document, or part N of M
"""
import re
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import real_documents  # noqa: E402
from test_telling import DATES, display, describing, listing_values, moment, same  # noqa: E402
from tool import TOOL  # noqa: E402

# The display's line that says the survey could not read the document's other objects.
NOT_READ = "Not read, so not told: "


def spaced(text):
    """`text` with each run of white space one space, none at its ends."""
    return " ".join(text.split())


def unescaped(text):
    """A listing's or display's `text` with its escaped control characters ("\\n", "\\x1b") as
    the characters."""
    return re.sub(r"\\(?:x([0-9a-fA-F]{2})|([nrt]))",
                  lambda m: chr(int(m.group(1), 16)) if m.group(1) else {"n": "\n", "r": "\r", "t": "\t"}[m.group(2)],
                  text)


def held_by_information(value, tag, entries):
    """Whether the document information's listing `entries` ({key: value}) holds `value`: as a
    whole entry, as one of an entry's items (keywords split at commas and semicolons), or, for a
    date, as the same moment."""
    if DATES.search(tag):
        return any(moment(value) == moment(entry) for entry in entries.values() if entry)
    value = spaced(value)
    entries = [unescaped(entry) for entry in entries.values()]
    return any(value == spaced(entry) or value in map(spaced, re.split(r"[,;]", entry)) for entry in entries)


def told(value, tag, kinds):
    """Whether the display `kinds` (test_telling.display()) shows `value` under any kind's label."""
    shown = [spaced(unescaped(s)) for entry in kinds.values() for values in entry["values"].values() for s in values]
    return any(same(spaced(value), s, tag) for s in shown)


def judge(document):
    """Shows `document` in a scratch folder; returns (name, values, untold, note): None for
    values when the tool refused the document or exiftool could not read it, else the count of
    the describing values its document information does not hold, the (tag, value) pairs of
    them that the display does not tell, and the display's note when it could not read all."""
    name = f"{document.parent.name}/{document.name}"
    with tempfile.TemporaryDirectory() as scratch:
        original = Path(scratch) / "in.pdf"
        shutil.copyfile(document, original)
        shown = subprocess.run([TOOL, "in.pdf"], cwd=scratch, input=b"x\n\n", capture_output=True, timeout=600)
        if shown.returncode != 0:
            return name, None, [], None
        try:
            found = describing(original)
        except (subprocess.CalledProcessError, ValueError):
            return name, None, [], None
        stderr = shown.stderr.decode(errors="replace")
        entries = listing_values(shown.stdout.decode(errors="replace"))
        kinds = display(stderr) or {}
        note = next((line for line in stderr.splitlines() if line.startswith(NOT_READ)), None)
        values, untold = 0, []
        for where, tag, texts in found:
            if where.startswith("/"):
                continue
            for text in texts:
                if not spaced(text) or held_by_information(text, tag, entries):
                    continue
                values += 1
                if not told(text, tag, kinds):
                    untold.append((tag, text))
        return name, values, untold, note


def judged(found, jobs):
    """judge() of each document of `found`, `jobs` at once, in their order."""
    return real_documents.judged(found, jobs, judge)


def main():
    results = judged(*real_documents.chosen(__doc__))
    read = [result for result in results if result[1] is not None]
    holding = [result for result in read if result[1]]
    values = sum(result[1] for result in holding)
    untold = [(name, tag, value, note) for name, _, missing, note in holding for tag, value in missing]
    for name, tag, value, note in untold:
        print(f"{name}: {tag} {value!r}" + (f" ({note})" if note else ""))
    print(f"{len(results)} documents, {len(read)} read: {len(holding)} with describing values beyond the "
          f"document information, {values} values, {values - len(untold)} told, {len(untold)} not told")
    return 1 if untold else 0


if __name__ == "__main__":
    sys.exit(main())
