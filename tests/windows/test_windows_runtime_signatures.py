"""The Windows build takes its runtime only as its signer made it: the Authenticode check it runs
on each program and library of the fetched distribution passes on them as they are, and stops
the build on one altered by a byte, on one that carries no signature, on one whose signer is not
the pinned certificate, and on one whose chain ends outside Debian's certificate authorities."""

import re
import shutil
import subprocess

import pytest

from targets import ROOT
from wine import BUILD, runtime_names

RUNTIME = BUILD / "cpython"


def signer():
    pins = (ROOT / "requirements" / "windows.txt").read_text(encoding="utf-8")
    return re.search(r"^# signer sha256=([0-9a-f]{64})$", pins, re.MULTILINE).group(1)


def require_authenticode(file, required, tmp_path):
    """The build's check on `file`, as the build runs it, requiring the signer `required`."""
    script = tmp_path / "check.cmake"
    script.write_text(f"include({ROOT}/cmake/pinned.cmake)\n"
                      f"pdf_docinfo_require_authenticode({required} {file})\n")
    return subprocess.run(["cmake", "-P", str(script)], capture_output=True, text=True, timeout=120)


def altered(source, target):
    """`source` copied to `target` with one byte in the middle of its code changed."""
    data = bytearray(source.read_bytes())
    data[len(data) // 2] ^= 0x01
    target.write_bytes(data)
    return target


@pytest.mark.parametrize("case, verifies", [
    ("as fetched", True),
    ("a byte altered", False),
    ("unsigned", False),
    ("another signer required", False),
    ("signed by Microsoft", False),
])
def test_the_runtime_is_taken_only_as_its_signer_signed_it(case, verifies, tmp_path):
    dll = RUNTIME / runtime_names()["dll"]
    required = "0" * 64 if case == "another signer required" else signer()
    file = {
        "as fetched": lambda: shutil.copyfile(dll, tmp_path / dll.name),
        "another signer required": lambda: shutil.copyfile(dll, tmp_path / dll.name),
        "a byte altered": lambda: altered(dll, tmp_path / dll.name),
        # The build's own module, which nobody signs.
        "unsigned": lambda: shutil.copyfile(BUILD / "pdf-docinfo" / "runtime" / "pyexpat.pyd",
                                            tmp_path / "pyexpat.pyd"),
        "signed by Microsoft": lambda: shutil.copyfile(RUNTIME / "vcruntime140.dll", tmp_path / "vcruntime140.dll"),
    }[case]()
    result = require_authenticode(file, required, tmp_path)
    assert (result.returncode == 0) == verifies, result.stdout + result.stderr
    if not verifies:
        assert "its Authenticode signature does not verify" in result.stderr
