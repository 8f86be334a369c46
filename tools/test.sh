#!/usr/bin/env bash
# Installs what is missing, then builds, makes the Debian package and runs the C++ units and the
# black-box suite against build/pdf-docinfo through CTest (the workflow preset "default").
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
cmake --workflow --preset default
