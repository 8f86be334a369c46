#!/usr/bin/env bash
# Builds the Windows tool (tools/build-windows.sh) and runs its black-box suite under Wine
# (tests/windows), against build-windows/pdf-docinfo/ and the zip made of it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/build-windows.sh

bash tools/deps.sh wine wine64
build-windows/dev/bin/python -m pytest tests/windows
