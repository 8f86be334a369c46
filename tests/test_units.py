"""The units of the plain C++ of plain/ (the readers of the file's bytes: the JPEG segment
walker, the XFA packet remover, the XMP text decoder, the header scan; the conformance rules and
the copy's XMP packet; and the output copy's steps over a fake file system: a name taken, a
failing sync or move), built by each build's own compiler beside its tool and run where that
tool runs: natively, under Wine, in the Debian roots, under qemu."""

import re

import pytest


@pytest.mark.short
def test_units_of_the_plain_cpp_pass_where_the_tool_runs(target, tmp_path):
    result = target.run_units(tmp_path)
    report = (result.stdout + result.stderr).decode(errors="replace")
    assert result.returncode == 0, report
    assert "[  PASSED  ]" in report and "FAILED" not in report, report
    # A unit that skips shows nothing: it skips only for a reason its target states.
    reasons = re.findall(r": Skipped\r?\n(.*?)\r?\n", report)
    skipped = re.search(r"\[  SKIPPED \] (\d+) tests?\.", report)
    assert len(reasons) == (int(skipped.group(1)) if skipped else 0), report
    assert set(reasons) <= target.unit_skips, report
