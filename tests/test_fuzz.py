"""A short, fixed-seed run of the mutation fuzzer (tools/fuzz.py): no mutant may break the
rules (a clean status 0 or 1, a report with status 1, input unchanged, no stray file, no hang)."""

import sys

from tool import ROOT

sys.path.insert(0, str(ROOT / "tools"))
import fuzz  # noqa: E402


def test_short_fuzz_run_finds_nothing(tmp_path):
    assert fuzz.run(count=60, seed=20261213, findings=tmp_path, jobs=2, log=lambda _: None) == []
