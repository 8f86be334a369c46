"""The inventory of describing places (docs/describing-data.md) and the clearing's rules
(docinfo/clearing.cc) cannot contradict each other: every name a rule removes appears in a row of
the inventory that says it is removed, and every name a rule keeps in a row that says it is kept;
every rule is in the inventory, and every row that says removed names the rule or the code that
removes it. The READMEs and manual pages, which tell the same in short, name every name a rule
removes and no place the inventory does not know."""

import re

import pytest

from tool import ROOT

RULES = ROOT / "docinfo" / "clearing.cc"
INVENTORY = ROOT / "docs" / "describing-data.md"
# The code that reads and changes PDF objects, where what a row names must be defined.
CODE = [p for folder in ("docinfo", "pdfbridge", "plain") for p in sorted((ROOT / folder).glob("*.[ch]*")) if not p.stem.endswith("_test")]


def rules():
    """Each rule of the clearing: its constant's name, and the PDF names it holds."""
    source = RULES.read_text(encoding="utf-8")
    found = re.findall(r"^const std::(?:string|vector<std::string>) (k\w+) = (.*?);$", source, re.M | re.S)
    return {name: re.findall(r'"(/[^"]+)"', value) for name, value in found}


def rule_functions():
    """The functions the clearing's rules hand to the passes (the XFA, JPEG and JPEG 2000
    rewrites), as `describing_data()` assigns them."""
    return re.findall(r"^  stripping\.\w+ = (?:\w+::)?([a-z][a-z0-9]*_\w*);$", RULES.read_text(encoding="utf-8"), re.M)


def defined(name):
    """Whether the code defines the constant `kName` or the function `name()` (`Class::name()`)."""
    pattern = re.escape(name[:-2]) + r"\(" if name.endswith("()") else r"\b" + re.escape(name) + r" ="
    return any(re.search(r"^[\w:<>, ]*?\b" + pattern, p.read_text(encoding="utf-8"), re.M) for p in CODE)


def code_names(cell):
    """The constants (`kName`) and functions (`name()`, `Class::name()`) that `cell` names."""
    return [span for span in re.findall(r"`([^`]+)`", cell) if re.fullmatch(r"k[A-Z]\w*|(?:[A-Z]\w*::)?\w+\(\)", span)]


def rows():
    """The inventory's table rows, as lists of their cells."""
    return [[cell.strip() for cell in line.split("|")[1:-1]] for line in INVENTORY.read_text(encoding="utf-8").splitlines()
            if line.startswith("| ") and not line.startswith("| ---")]


def named(name, cell):
    """Whether `cell` names `name` in one of its code spans (`/Usage /CreatorInfo` names both)."""
    return any(name in re.split(r"[\s:,]+", span) for span in re.findall(r"`([^`]+)`", cell))


def test_every_name_a_rule_removes_or_keeps_is_in_the_inventory_as_such():
    found = rules()
    assert found, "no rule read"
    wrong = []
    for rule, names in found.items():
        for name in names:
            if rule.endswith("Kept"):
                # A rule of what stays: the row of the place says it keeps the name.
                said = [cells[2] for cells in rows() if len(cells) >= 4 and named(name, cells[2])]
                right = any("kept" in verdict for verdict in said)
            else:
                said = [cells[2] for cells in rows() if len(cells) >= 4 and named(name, cells[0])]
                right = any("removed" in verdict for verdict in said)
            if not right:
                wrong.append((rule, name, said))
    assert wrong == []


def test_every_rule_is_in_the_inventory_and_every_removal_names_code_that_exists():
    spans = {span for cells in rows() for cell in cells for span in code_names(cell)}
    rules_missing = [rule for rule in [*rules(), *(f"{f}()" for f in rule_functions())] if rule not in spans]
    assert rules_missing == []
    unnamed = [cells[0] for cells in rows() if len(cells) >= 4 and "removed" in cells[2] and not code_names(cells[2])]
    assert unnamed == []
    assert sorted(span for span in spans if not defined(span)) == []


REMOVALS_TOLD = {
    "README.md": ("## What a clearing removes", "It leaves what a reader sees"),
    "README.ja.md": ("## 削除で消えるもの、残るもの", "閲覧ソフトで見えるものや文書に必要なもの"),
    "packaging/pdf-docinfo.1.in": ("Besides emptying the document information", "Every place where a PDF"),
    "packaging/pdf-docinfo.ja.1.in": ("文書情報を\\:空にするほかに", "PDF が\\:自分自身を"),
}


@pytest.mark.parametrize("path", REMOVALS_TOLD)
def test_readmes_and_manual_pages_name_what_the_rules_remove_and_only_places_the_inventory_knows(path):
    start, end = REMOVALS_TOLD[path]
    text = (ROOT / path).read_text(encoding="utf-8")
    told = text[text.index(start):text.index(end, text.index(start))]
    names = set(re.findall(r"(?<![\w/])/[A-Z][\w.]*", told))
    removed = {name for rule, held in rules().items() if not rule.endswith("Kept") for name in held}
    assert sorted(removed - names) == []
    known = " ".join(f"`{span}`" for cells in rows() for cell in cells for span in re.findall(r"`([^`]+)`", cell))
    assert sorted(name for name in names if not named(name, known)) == []


SUMMARY = ROOT / "app" / "summary.cc"


def summary_kinds():
    """The kinds of describing data the display's and the clearing's summaries name, as the
    summary's table of kinds gives their titles."""
    return re.findall(r'^      \{"([^"]+)",\s*\{', SUMMARY.read_text(encoding="utf-8"), re.M)


def test_every_removal_is_told_by_a_line_of_the_summaries_and_every_line_by_a_removal():
    kinds = summary_kinds()
    assert kinds, "no kind read"
    untold, unknown, told = [], [], set()
    for cells in rows():
        if len(cells) < 4 or not ("removed" in cells[2] or "only `/Title` kept" in cells[2]):
            continue
        titles = re.findall(r'"([^"]+)"', cells[2].split("told as", 1)[1]) if "told as" in cells[2] else []
        if not titles and "not told:" not in cells[2]:
            untold.append(cells[0])
        unknown += [title for title in titles if title not in kinds]
        told.update(titles)
    assert (untold, unknown) == ([], [])
    assert [kind for kind in kinds if kind not in told] == []
