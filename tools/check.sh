#!/usr/bin/env bash
# The slower checks: static analysis of our C++, then the C++ units and the black-box suite
# against a build with AddressSanitizer and UndefinedBehaviorSanitizer (build-asan/), then a
# bounded run of each libFuzzer target (tools/fuzz-targets.sh).
# Leak detection is off: the embedded interpreter keeps much of its memory until the process
# ends, by design, and those allocations are not ours to free.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
bash tools/build.sh
bash tools/lint.sh

[ -f build-asan/build.ninja ] || cmake --preset asan
cmake --build build-asan
ctest --preset asan -j "$(nproc)"
export ASAN_OPTIONS=detect_leaks=0:exitcode=99 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:exitcode=99
DOCINFO_BUILD=build-asan build/dev/bin/python -m pytest tests --ignore tests/test_install.py

bash tools/fuzz-targets.sh
