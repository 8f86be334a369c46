#!/usr/bin/env bash
# Benchmark: builds the tool, installs the measuring tools, generates the documents, and prints
# the table of ratios; the plot goes to docs/performance-clearing.png.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
for p in hyperfine qpdf time; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing="${missing:-} $p"
done
if [ -n "${missing:-}" ]; then
  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $missing
fi
bash tools/build.sh
exec build/dev/bin/python bench/bench.py "$@"
