#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the C++ units through CTest,
# then the black-box suite against build/pdf-docinfo.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
bash tools/build.sh
ctest --test-dir build --output-on-failure -j "$(nproc)"
build/dev/bin/python -m pytest tests
