"""The README's batch file that clears a folder of PDF files, run by cmd under Wine."""

import os
import subprocess

from pypdf import PdfReader

from test_many_files import readme_block
from tool import pdf_bytes
from wine import FOLDER, wine_env, windows_path


def test_batch_file_clears_every_pdf_of_a_folder_but_earlier_copies(tmp_path):
    lines = readme_block("Windows: save these lines")
    # The tool is the build's folder here, not an installed one.
    lines = [f'set "tool={windows_path(FOLDER / "pdf-docinfo.exe")}"' if line.startswith('set "tool=') else line
             for line in lines]
    (tmp_path / "clear-pdfs.cmd").write_text("\r\n".join(lines) + "\r\n")
    (tmp_path / "a.pdf").write_bytes(pdf_bytes(info="/Author (A)"))
    (tmp_path / "b c.pdf").write_bytes(pdf_bytes(info="/Author (B)"))
    (tmp_path / "a_output.pdf").write_bytes(pdf_bytes(info="/Author (an earlier copy)"))
    (tmp_path / "broken.pdf").write_bytes(b"not a PDF")

    done = subprocess.run(["wine", "cmd", "/c", "clear-pdfs.cmd"], cwd=tmp_path, env=wine_env(),
                          capture_output=True, timeout=300)
    assert sorted(os.listdir(tmp_path)) == ["a.pdf", "a_output.pdf", "b c.pdf", "b c_output.pdf", "broken.pdf",
                                            "clear-pdfs.cmd"], done.stdout.decode(errors="replace") + \
        done.stderr.decode(errors="replace")
    for copy in ("a_output.pdf", "b c_output.pdf"):
        assert PdfReader(tmp_path / copy).metadata["/Author"] == "e"
    assert done.stdout.decode().count("metadata deleted.") == 2
    assert "pypdf.errors." in done.stderr.decode()
