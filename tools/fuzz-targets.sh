#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/, preset "fuzz": clang with AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each: first over the inputs that once broke it
# (fuzz/regressions/<target>/), then coverage-guided for FUZZ_SECONDS seconds (30 by default)
# from its seeds (fuzz/corpus/<target>/). What a run learns goes to build-fuzz/corpus/<target>/,
# never into the checkout; an input that breaks a target is saved in build-fuzz/crashes/ and
# fails the run (after every other target has run): commit it under fuzz/regressions/<target>/
# with the fix. The whole clearing's target links the runtime: the preset builds it against
# Debian's Python (its dev package comes with tools/deps.sh) and the build's pinned pypdf.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh clang-14 libfuzzer-14-dev libclang-rt-14-dev

cmake --workflow --preset fuzz
mkdir -p build-fuzz/crashes
broken=()
for source in fuzz/*_fuzzer.cc; do
  target=$(basename "$source" .cc)
  if compgen -G "fuzz/regressions/$target/*" >/dev/null; then
    "build-fuzz/$target" fuzz/regressions/"$target"/* || { broken+=("$target (regressions)"); continue; }
  fi
  mkdir -p "build-fuzz/corpus/$target"
  "build-fuzz/$target" -max_total_time="${FUZZ_SECONDS:-30}" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="build-fuzz/crashes/$target-" "build-fuzz/corpus/$target" "fuzz/corpus/$target" ||
    broken+=("$target")
done
if ((${#broken[@]})); then
  echo "broken: ${broken[*]}" >&2
  exit 1
fi
