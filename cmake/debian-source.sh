#!/usr/bin/env bash
# Fetches the files of the Debian source packages that PINS names, a line for each file
# ("# debian-source PACKAGE[=VERSION] FILE sha256=..."), into DIR, from the system's own Debian
# mirror (its release and security suites, where Debian's newest fixes are; without a version,
# the newest revision there: its upstream tarball is the same in every revision), in an apt state
# of its own. The caller checks the hashes.
# PYTHON reads the system's sources list.
# Usage: cmake/debian-source.sh PINS DIR PYTHON
set -euo pipefail
pins=$1
deps=$(realpath -m "$2")
python=$3
packages=$(sed -n 's/^# debian-source \([^ ]*\) .*/\1/p' "$pins" | sort -u)
apt_state=$deps/apt
mkdir -p "$apt_state/sources" "$apt_state/lists/partial" "$apt_state/cache/archives/partial"
if [ -f /etc/apt/sources.list.d/debian.sources ]; then
  "$python" -I - /etc/apt/sources.list.d/debian.sources > "$apt_state/sources/debian-src.sources" <<'PY'
import re, sys
for stanza in re.split(r"\n\s*\n", open(sys.argv[1]).read()):
    if re.search(r"^Types:\s*deb\s*$", stanza, re.M):
        print(re.sub(r"^Types:.*$", "Types: deb-src", stanza, flags=re.M) + "\n")
PY
else
  sed -n 's/^deb /deb-src /p' /etc/apt/sources.list > "$apt_state/sources/debian-src.list"
fi
apt=(-o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$apt_state/sources"
     -o Dir::State::Lists="$apt_state/lists" -o Dir::Cache="$apt_state/cache")
apt-get "${apt[@]}" update -qq >&2
for package in $packages; do
  (cd "$deps" && apt-get "${apt[@]}" source --download-only -qq "$package" >/dev/null 2>&1)
done
