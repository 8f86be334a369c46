#!/usr/bin/env bash
# Builds the Windows tool, its zip and its installer (the workflow preset "windows") and runs its
# black-box suite under Wine (tests/windows), against build-windows/pdf-docinfo/, the zip and the
# installer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh g++-mingw-w64-x86-64-posix maven wixl msitools wine wine64
cmake --workflow --preset windows
build-windows/dev/bin/python -m pytest tests/windows "$@"
