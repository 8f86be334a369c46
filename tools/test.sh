#!/usr/bin/env bash
# Installs what is missing, then builds, runs the C++ units through CTest and makes the Debian
# package (the workflow preset "default"), and runs the black-box suite against
# build/pdf-docinfo.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
cmake --workflow --preset default
build/dev/bin/python -m pytest tests
