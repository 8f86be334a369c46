"""The README's loops over a folder of PDF files, as a user copies them into a shell."""

import os
import re
import subprocess

from pypdf import PdfReader

from tool import BUILD, ROOT, pdf_bytes


def readme_block(after):
    """The first code block of the README after the line that starts with `after`."""
    text = (ROOT / "README.md").read_text()
    start = text.index("\n" + after)
    return re.search(r"```\n(.*?)```", text[start:], re.S).group(1).splitlines()


def test_linux_loops_clear_and_list_every_pdf_of_a_folder(tmp_path):
    clear, show = [line.split("   #")[0].rstrip() for line in readme_block("Linux (any shell")]
    (tmp_path / "a.pdf").write_bytes(pdf_bytes(info="/Author (A)"))
    (tmp_path / "b c.pdf").write_bytes(pdf_bytes(info="/Author (B)"))
    (tmp_path / "a_output.pdf").write_bytes(pdf_bytes(info="/Author (an earlier copy)"))
    (tmp_path / "broken.pdf").write_bytes(b"not a PDF")
    env = dict(os.environ, PATH=f"{BUILD}:{os.environ['PATH']}")

    # The loop goes on after the broken file's run fails.
    cleared = subprocess.run(["sh", "-c", clear], cwd=tmp_path, env=env, capture_output=True, timeout=120)
    assert sorted(os.listdir(tmp_path)) == ["a.pdf", "a_output.pdf", "b c.pdf", "b c_output.pdf", "broken.pdf"]
    for copy in ("a_output.pdf", "b c_output.pdf"):
        assert PdfReader(tmp_path / copy).metadata["/Author"] == "e"
    assert b"pypdf.errors." in cleared.stderr

    listed = subprocess.run(["sh", "-c", show], cwd=tmp_path, env=env, capture_output=True, timeout=120)
    assert listed.stdout.decode().count("/Author : e\n") == 2
    assert "/Author : B\n" in listed.stdout.decode()
