#!/usr/bin/env bash
# The slower checks: static analysis of our C++, then the C++ units (the workflow preset "asan")
# and the black-box suite against a build with AddressSanitizer and UndefinedBehaviorSanitizer
# (build-asan/), then a bounded run of each libFuzzer target (tools/fuzz-targets.sh). The
# sanitizers' options are the asan preset's, for the suite as for CTest. Leak detection is off
# there: the embedded interpreter keeps much of its memory until the process ends, by design,
# and those allocations are not ours to free.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
bash tools/build.sh
bash tools/lint.sh

CTEST_PARALLEL_LEVEL="$(nproc)" cmake --workflow --preset asan
while IFS= read -r setting; do export "$setting"; done < <(build/dev/bin/python -c '
import json
(preset,) = [p for p in json.load(open("CMakePresets.json"))["configurePresets"] if p["name"] == "asan"]
print("\n".join(f"{k}={v}" for k, v in preset["environment"].items()))')
DOCINFO_BUILD=build-asan build/dev/bin/python -m pytest tests --ignore tests/test_install.py

bash tools/fuzz-targets.sh
