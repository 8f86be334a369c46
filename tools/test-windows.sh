#!/usr/bin/env bash
# Builds the Windows tool (tools/build-windows.sh) and runs its black-box suite under Wine
# (tests/windows), against build-windows/pdf-docinfo/ and the zip made of it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/build-windows.sh

packages=(wine wine64)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

build-windows/dev/bin/python -m pytest tests/windows
