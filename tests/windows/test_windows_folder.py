"""What only the Windows folder meets: modules and path files planted beside the executable, and
an earlier copy held open by another program."""

import os
import shutil
import subprocess

from test_dialogue import PLANTED, PLANTED_MODULES
from tool import CLOSING, DELETING, NOTHING_DESCRIBING, PROMPT, SHOWING, listing, pdf_bytes
from wine import FOLDER, PYTHON, crlf, echo, run, runtime_names, wine_env, windows_path

SOMEONE = listing([("/Author", "Someone"), ("/Title", "T")])


def clear(directory, name="report.pdf"):
    return run(name, cwd=directory, input="d\n\n")


def others(directory, *expected):
    """Names in `directory` other than `expected`: stray or temporary files."""
    return sorted(set(os.listdir(directory)) - set(expected))


def test_modules_and_path_files_beside_the_executable_change_nothing(tmp_path):
    # A copy of the folder, so that files can be planted beside the executable.
    folder, docs = tmp_path / "pdf-docinfo", tmp_path / "docs"
    shutil.copytree(FOLDER, folder)
    docs.mkdir()
    marker = windows_path(tmp_path / "planted-ran")
    # Path files that would add the documents' folder, where modules wait too, to the search.
    for where in (folder, docs):
        for module in PLANTED_MODULES:
            (where / f"{module}.py").write_text(PLANTED.format(marker=marker))
        for pth in (runtime_names()["pth"], "pdf-docinfo._pth"):
            (where / pth).write_text(f"{windows_path(docs)}\nimport pypdf\n")
    (docs / "report.pdf").write_bytes(pdf_bytes())
    result = run("report.pdf", cwd=docs, input="x\n\n", tool=folder / "pdf-docinfo.exe")
    assert (result.returncode, result.stderr.decode()) == (0, crlf(NOTHING_DESCRIBING))
    assert result.stdout.decode() == echo(docs / "report.pdf") + crlf(PROMPT + SHOWING + SOMEONE + CLOSING)
    assert not (tmp_path / "planted-ran").exists()


def test_earlier_copy_open_in_another_program_is_kept_and_nothing_is_left(tmp_path):
    # Another Windows program (here Python's own open()) holds the earlier copy open without
    # letting it be deleted or replaced. (Wine, like Windows, needs pipes for its handles.)
    (tmp_path / "report.pdf").write_bytes(pdf_bytes())
    (tmp_path / "report_output.pdf").write_bytes(b"open elsewhere")
    holder = subprocess.Popen(
        ["wine", str(PYTHON), "-I", "-B", "-c",
         "import sys; f = open(sys.argv[1], 'rb'); print('open', flush=True); sys.stdin.read()",
         windows_path(tmp_path / "report_output.pdf")],
        stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
        # Its VC runtime is not beside it: Wine's own stands in.
        env=wine_env(WINEDLLOVERRIDES=""))
    try:
        assert holder.stdout.readline().strip() == b"open"
        result = clear(tmp_path)
    finally:
        holder.communicate(b"", timeout=60)
    assert result.returncode == 1
    assert result.stdout.decode().endswith(crlf(DELETING))
    assert "PermissionError" in result.stderr.decode()
    assert (tmp_path / "report_output.pdf").read_bytes() == b"open elsewhere"
    assert others(tmp_path, "report.pdf", "report_output.pdf") == []
