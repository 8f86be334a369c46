#!/usr/bin/env bash
# Builds the Windows tool, its zip and its installer and runs the black-box suite on it under
# Wine (the workflow preset "windows"; its test preset sets DOCINFO_TARGETS=windows): every
# behaviour the Windows build shares, and tests/windows for what only it has (its console,
# folder, zip and installer).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh g++-mingw-w64-x86-64-posix osslsigncode ca-certificates wixl msitools wine wine64
cmake --workflow --preset windows
