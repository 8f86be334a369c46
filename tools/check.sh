#!/usr/bin/env bash
# The slower checks: static analysis of our C++, then the C++ units and the black-box suite
# against a build with AddressSanitizer and UndefinedBehaviorSanitizer (build-asan/, the workflow
# preset "asan", whose sanitizers' options CTest gives both), then a bounded run of each
# libFuzzer target (tools/fuzz-targets.sh). Leak detection is off
# there: the embedded interpreter keeps much of its memory until the process ends, by design,
# and those allocations are not ours to free.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
bash tools/build.sh
bash tools/lint.sh

CTEST_PARALLEL_LEVEL="$(nproc)" cmake --workflow --preset asan

bash tools/fuzz-targets.sh
