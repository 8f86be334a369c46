#!/usr/bin/env bash
# Benchmark: builds the tool and its portable build, installs the measuring tools, generates
# the documents, and prints the table of ratios (the plot goes to docs/performance-clearing.png),
# what copies weigh against their documents, over other PDF projects' test files too
# (bench/sizes.py), where a clearing's time and memory go by stage (bench/stages.py), the floor
# that pypdf's own work sets under them (bench/floor.py), the display's survey against the
# clearing (bench/display.py), then what hostile XMP packets and a 100 MB attachment cost
# (bench/hostile.py).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh qpdf time
bash tools/build.sh
bash tools/build-portable.sh
build/dev/bin/python bench/bench.py "$@"
build/dev/bin/python bench/sizes.py --corpus "$@"
build/dev/bin/python bench/stages.py
build/dev/bin/python bench/floor.py
build/dev/bin/python bench/display.py
exec build/dev/bin/python bench/hostile.py
