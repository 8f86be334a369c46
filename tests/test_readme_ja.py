"""The Japanese README follows the English one: the same sections in the same order, and the
same commands in its code blocks, so that a change to one shows in the other."""

import re

from tool import ROOT


def sections_and_code(path):
    """The heading levels, and the code blocks (dedented), of the Markdown file at `path`."""
    levels, blocks, block = [], [], None
    for line in path.read_text(encoding="utf-8").splitlines():
        stripped = line.strip()
        if stripped.startswith("```"):
            if block is None:
                block, indent = [], len(line) - len(line.lstrip())
            else:
                blocks.append("\n".join(block))
                block = None
        elif block is not None:
            block.append(line[indent:])
        elif re.match(r"#+ ", line):
            levels.append(len(line.split(" ", 1)[0]))
    assert block is None, f"{path.name}: an unclosed code block"
    return levels, blocks


def test_japanese_readme_has_the_same_sections_and_commands():
    english, japanese = ROOT / "README.md", ROOT / "README.ja.md"
    assert sections_and_code(japanese) == sections_and_code(english)
    assert "README.ja.md" in english.read_text(encoding="utf-8")
    assert "(README.md)" in japanese.read_text(encoding="utf-8")


def test_japanese_readme_quotes_the_tools_own_texts_exactly():
    text = (ROOT / "README.ja.md").read_text(encoding="utf-8")
    for said in ("終了するにはキーを押してください", "メタデータを削除します↓",
                 "How do you handle this file's metadata ? (d: delete, other: not delete, display metadata):"):
        assert said in text
