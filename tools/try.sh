#!/usr/bin/env bash
# Quick start: installs only what building and running need, builds the tool quietly (its
# output in build/try.log), and runs it on the sample document, ending at its question. The
# tests' and linters' packages come with tools/test.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
mkdir -p build
log=build/try.log
if [ -x build/pdf-docinfo ]; then
  echo "pdf-docinfo: building what changed (seconds) ..."
else
  echo "pdf-docinfo: installing the build's Debian packages and building (a few minutes the first time) ..."
fi
if ! {
  bash tools/deps.sh --build
  if [ ! -f build/build.ninja ]; then cmake --preset default; fi
  cmake --build build --target pdf-docinfo
} >"$log" 2>&1; then
  tail -n 20 "$log"
  echo "pdf-docinfo: the build failed; the whole output is in $log" >&2
  exit 1
fi
exec build/pdf-docinfo examples/sample.pdf
