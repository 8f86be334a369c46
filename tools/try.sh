#!/usr/bin/env bash
# Quick start: installs what is missing, builds, and runs the tool on the sample document.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
bash tools/build.sh
exec build/pdf-docinfo examples/sample.pdf
