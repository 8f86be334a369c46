#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, and the packages named as
# arguments, only when one is missing, so that a second run costs a few dpkg look-ups. With
# --build first, only what building and running the tool need (tools/try.sh). An argument
# NAME=VERSION wants exactly that version (apt-get installs it, in place of another).
set -euo pipefail

# The Python the tool embeds, as cmake/python.cmake states its version; the build fetches its
# pinned wheels with that Python's pip.
python=python$(sed -n 's/^set(PDF_DOCINFO_PYTHON_VERSION \([0-9.]*\))$/\1/p' "$(dirname "$0")/../cmake/python.cmake")
[ "$python" != python ] || { echo "cmake/python.cmake states no Python version" >&2; exit 1; }
# Building and running (configuring the units needs GoogleTest's headers).
build_packages=(
  g++ cmake ninja-build pkg-config
  "$python" "lib$python-dev" "$python-venv" python3-pip
  libgtest-dev
)
# The tests, the judges of the copies, the packages' checks and the linters.
test_packages=(
  groff-base desktop-file-utils dpkg-dev lintian
  qpdf poppler-utils mupdf-tools libopenjp2-tools libimage-exiftool-perl xterm xvfb xdotool
  openjdk-17-jdk-headless maven
  clang-tidy cppcheck
)
if [ "${1:-}" = --build ]; then
  shift
  packages=("${build_packages[@]}" "$@")
else
  packages=("${build_packages[@]}" "${test_packages[@]}" "$@")
fi

missing=()
for p in "${packages[@]}"; do
  if [[ $p == *=* ]]; then
    [ "$(dpkg-query -W -f='${Status} ${Version}' "${p%%=*}" 2>/dev/null)" = "install ok installed ${p#*=}" ] ||
      missing+=("$p")
  else
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  fi
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
