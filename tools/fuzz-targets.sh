#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/, preset "fuzz": clang with AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each: first over the inputs that once broke it
# (fuzz/regressions/<target>/), then coverage-guided for FUZZ_SECONDS seconds (30 by default)
# from its seeds (fuzz/corpus/<target>/), as many targets at once as there are cores. What a run
# learns goes to build-fuzz/corpus/<target>/, never into the checkout; an input that breaks a
# target is saved in build-fuzz/crashes/ and fails the run (after every other target has run):
# commit it under fuzz/regressions/<target>/ with the fix. The whole clearing's target links the
# runtime: the preset builds it against Debian's Python (its dev package comes with
# tools/deps.sh) and the build's pinned pypdf.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh clang-14 libfuzzer-14-dev libclang-rt-14-dev

cmake --workflow --preset fuzz
mkdir -p build-fuzz/crashes build-fuzz/logs

# fuzz TARGET: the inputs that once broke TARGET, then its coverage-guided run; its output goes to
# build-fuzz/logs/TARGET.log, and build-fuzz/logs/TARGET.broken names what broke, if anything.
fuzz() {
  local target=$1 log=build-fuzz/logs/$1.log
  rm -f "build-fuzz/logs/$target.broken"
  if compgen -G "fuzz/regressions/$target/*" >/dev/null; then
    "build-fuzz/$target" fuzz/regressions/"$target"/* >"$log" 2>&1 ||
      { echo "$target (regressions)" > "build-fuzz/logs/$target.broken"; return; }
  fi
  mkdir -p "build-fuzz/corpus/$target"
  "build-fuzz/$target" -max_total_time="${FUZZ_SECONDS:-30}" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="build-fuzz/crashes/$target-" "build-fuzz/corpus/$target" "fuzz/corpus/$target" >>"$log" 2>&1 ||
    echo "$target" > "build-fuzz/logs/$target.broken"
}

# The targets run side by side, one a core (each is one process of one thread), and their
# outputs are printed one after another when all have run.
targets=()
for source in fuzz/*_fuzzer.cc; do targets+=("$(basename "$source" .cc)"); done
for target in "${targets[@]}"; do
  while (($(jobs -rp | wc -l) >= $(nproc))); do wait -n || true; done
  fuzz "$target" &
done
wait
broken=()
for target in "${targets[@]}"; do
  echo "== $target"
  cat "build-fuzz/logs/$target.log"
  if [ -f "build-fuzz/logs/$target.broken" ]; then broken+=("$(cat "build-fuzz/logs/$target.broken")"); fi
done
if ((${#broken[@]})); then
  echo "broken: ${broken[*]}" >&2
  exit 1
fi
