#!/usr/bin/env bash
# Fetches the CPython source tarball pinned in PINS ("# debian-source PACKAGE TARBALL sha256=...":
# the upstream tarball of Debian's python3.11 source package) into DIR unless it is there with
# its hash, checks it, and copies the texts named MEMBER=NAME (paths in the source tree) into
# OUT as NAME: CPython's licence texts come from it.
# Usage: tools/cpython-source.sh PINS DIR OUT MEMBER=NAME...
set -euo pipefail
pins=$1
deps=$2
out=$3
shift 3
mkdir -p "$deps"
read -r source_package source_tarball source_sha <<<"$(sed -n 's/^# debian-source //p' "$pins")"
source_sha=${source_sha#sha256=}
verified() { [ -f "$1" ] && echo "$2  $1" | sha256sum --check --quiet --status -; }
if ! verified "$deps/$source_tarball" "$source_sha"; then
  # Source entries beside the system's binary ones (its release suites: the upstream tarball is
  # the same in every revision), in an apt state of our own.
  apt_state=$PWD/$deps/apt
  mkdir -p "$apt_state/sources" "$apt_state/lists/partial" "$apt_state/cache/archives/partial"
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    /usr/bin/python3.11 - /etc/apt/sources.list.d/debian.sources > "$apt_state/sources/debian-src.sources" <<'EOF'
import re, sys
for stanza in re.split(r"\n\s*\n", open(sys.argv[1]).read()):
    if re.search(r"^Types:\s*deb\s*$", stanza, re.M) and not re.search(r"^Suites:.*-security", stanza, re.M):
        print(re.sub(r"^Types:.*$", "Types: deb-src", stanza, flags=re.M) + "\n")
EOF
  else
    sed -n '/-security/d; s/^deb /deb-src /p' /etc/apt/sources.list > "$apt_state/sources/debian-src.list"
  fi
  apt=(-o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$apt_state/sources"
       -o Dir::State::Lists="$apt_state/lists" -o Dir::Cache="$apt_state/cache")
  apt-get "${apt[@]}" update -qq >&2
  (cd "$deps" && apt-get "${apt[@]}" source --download-only -qq "$source_package" >/dev/null 2>&1)
fi
if ! verified "$deps/$source_tarball" "$source_sha"; then
  echo "error: $deps/$source_tarball does not have the pinned SHA-256 $source_sha" >&2
  exit 1
fi
/usr/bin/python3.11 - "$deps/$source_tarball" "$out" "$@" <<'EOF'
import sys, tarfile
from pathlib import Path
wanted = dict(argument.split("=", 1) for argument in sys.argv[3:])
with tarfile.open(sys.argv[1]) as tarball:
    for member in tarball:
        name = member.name.split("/", 1)[-1]
        if name in wanted:
            Path(sys.argv[2], wanted.pop(name)).write_bytes(tarball.extractfile(member).read())
if wanted:
    sys.exit(f"not in the CPython source: {', '.join(wanted)}")
EOF
