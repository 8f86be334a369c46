"""Writes the .rpm's changelog from the project's one changelog (packaging/changelog, in Debian's
form), each entry in RPM's form:

    * Sun Dec 13 2026 Name <address> - 0.1.0-1
    - The first item, its lines as they are
      wrapped.

Usage: rpm_changelog.py CHANGELOG OUT"""
import re
import sys

HEADER = re.compile(r"^\S+ \(([^)]+)\) ")
ITEM = re.compile(r"^  \* (.*)$")
CONTINUED = re.compile(r"^    (.*)$")
TRAILER = re.compile(r"^ -- (.+?)  ([A-Z][a-z]{2}), (\d{1,2}) ([A-Z][a-z]{2}) (\d{4}) ")


def entries(text):
    """RPM's entries, newest first as the changelog has them."""
    out, version, items = [], None, []
    for number, line in enumerate(text.splitlines(), 1):
        if match := HEADER.match(line):
            version, items = match.group(1), []
        elif match := ITEM.match(line):
            items.append(f"- {match.group(1)}")
        elif match := CONTINUED.match(line):
            if not items:
                raise SystemExit(f"line {number}: a continuation before any item")
            items.append(f"  {match.group(1)}")
        elif match := TRAILER.match(line):
            if version is None or not items:
                raise SystemExit(f"line {number}: an entry without a version or items")
            who, weekday, day, month, year = match.groups()
            out.append(f"* {weekday} {month} {int(day):02d} {year} {who} - {version}\n" + "\n".join(items))
            version, items = None, []
        elif line.strip():
            raise SystemExit(f"line {number} is not a changelog line: {line!r}")
    if version is not None:
        raise SystemExit("the last entry has no trailer line")
    return out


def main(changelog, out):
    with open(changelog, encoding="utf-8") as source:
        text = "\n\n".join(entries(source.read())) + "\n"
    with open(out, "w", encoding="utf-8") as target:
        target.write(text)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        raise SystemExit(__doc__.split("\n\n")[-1])
    main(*sys.argv[1:])
