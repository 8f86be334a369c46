"""The Windows build takes its runtime only as its signer made it: the Authenticode check it runs
on each program and library of the fetched distribution passes on them as they are, and stops
the build on one altered by a byte, on one that carries no signature, on one whose signer is not
the pinned certificate, and on one whose chain ends outside Debian's certificate authorities."""

import os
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
    # A script has no project to name the cache after: it is given one, which the check leaves empty.
    env = {**os.environ, "PDF_DOCINFO_CACHE": str(tmp_path / "cache")}
    return subprocess.run(["cmake", "-P", str(script)], capture_output=True, text=True, timeout=120, env=env)


def altered(source, target):
    """`source` copied to `target` with one byte in the middle of its code changed."""
    data = bytearray(source.read_bytes())
    data[len(data) // 2] ^= 0x01
    target.write_bytes(data)


@pytest.mark.parametrize("case, verifies", [
    ("as fetched", True),
    ("a byte altered", False),
    ("unsigned", False),
    ("another signer required", False),
    ("signed by Microsoft", False),
])
def test_the_runtime_is_taken_only_as_its_signer_signed_it(case, verifies, tmp_path):
    # The build's own module, which nobody signs; Microsoft's VC runtime; else the runtime's DLL.
    source = {"unsigned": BUILD / "pdf-docinfo" / "runtime" / "pyexpat.pyd",
              "signed by Microsoft": RUNTIME / "vcruntime140.dll"}.get(case, RUNTIME / runtime_names()["dll"])
    file = tmp_path / source.name
    if case == "a byte altered":
        altered(source, file)
    else:
        shutil.copyfile(source, file)
    required = "0" * 64 if case == "another signer required" else signer()
    result = require_authenticode(file, required, tmp_path)
    assert (result.returncode == 0) == verifies, result.stdout + result.stderr
    if not verifies:
        assert "its Authenticode signature does not verify" in result.stderr
