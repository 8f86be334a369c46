#!/usr/bin/env bash
# Builds the checkout's commit twice, as the reproducible-builds project checks a build, and
# compares every artefact byte for byte: where two differ, diffoscope's report says how. Exits 0
# when every artefact is identical, 1 when one differs.
#
# Each build is a clone of the commit (committed work only) in a folder of its own; the second
# varies what must not matter:
#                  first build                      second build
#   folder         $work/a/pdf-docinfo               $work/b/another/folder/pdf-docinfo
#   HOME, cache    the caller's (its cache reused)   a new home: its cache holds only the fetched
#                                                    downloads (Debian sources, wheels, sdist),
#                                                    so the runtimes and pyexpat are built afresh
#   time           now                               later, after the first
#   TZ, LC_ALL     UTC, C.UTF-8                      Pacific/Kiritimati (+14), C
#   umask          022                               002
#   cores          all, half as many jobs            the first half (taskset)
#   host name      the machine's                     another (a UTS namespace of its own)
# The two run at once, each with half the machine's jobs (memory: compiling against pybind11
# takes much); the second's CPython builds wait for the first's (cmake/cpython.cmake). With
# --built the first is the checkout's own build, in its own environment (CI's).
#
# Usage: tools/reproducible.sh [--built] [FLAVOUR...]      (default: default portable windows)
#   --built           the first build is this checkout's own, made already (CI's earlier stages
#                     build the default flavour in build/): only the second is built, on the
#                     first half of the cores, while nothing else runs. The checkout must hold
#                     no uncommitted change, so that both are the commit's.
#   default           the Debian package of the development build (build/*.deb)
#   portable          the x86-64 tarball, .deb and .rpm (build-portable/)
#   portable-aarch64  the arm64 ones
#   windows           the Windows zip and installer (build-windows/)
# Each flavour's SHA256SUMS is compared too. REPRODUCIBLE_WORK names the folder to build in
# (default: a new one under /tmp), kept afterwards with the logs and the reports: a.log, b.log,
# diffoscope/FOLDER_NAME.txt (diffoscope bounded to 10 minutes and 4 MB an artefact). The
# flavours' own Debian packages come with tools/test.sh, tools/build-portable.sh and
# tools/test-windows.sh; this installs diffoscope.
set -euo pipefail
cd "$(dirname "$0")/.."
checkout=$(pwd)
commit=$(git rev-parse HEAD)
built=false
if [ "${1:-}" = --built ]; then
  built=true
  shift
fi
flavours=("$@")
((${#flavours[@]})) || flavours=(default portable windows)
for flavour in "${flavours[@]}"; do
  case $flavour in default | portable | portable-aarch64 | windows) ;; *) echo "unknown flavour: $flavour" >&2; exit 2 ;; esac
done
if $built && [ -n "$(git status --porcelain --untracked-files=no)" ]; then
  echo "--built: the checkout has uncommitted changes, so its build is not the commit's" >&2
  exit 2
fi
bash tools/deps.sh diffoscope=240+deb12u1

work=${REPRODUCIBLE_WORK:-$(mktemp -d /tmp/reproducible.XXXXXX)}
mkdir -p "$work"
work=$(realpath "$work")
echo "reproducible: commit $commit, flavours ${flavours[*]}, in $work"

# build NAME FOLDER: clones the commit into FOLDER and builds every flavour there, timing each
# into $work/NAME.times; run in the environment the caller gives it.
build() {
  local name=$1 folder=$2 flavour start
  rm -rf "$folder"
  mkdir -p "$(dirname "$folder")"
  git clone -q --no-checkout "$checkout" "$folder"
  git -C "$folder" checkout -q --detach "$commit"
  cd "$folder"
  : > "$work/$name.times"
  for flavour in "${flavours[@]}"; do
    start=$(date +%s)
    echo "== $flavour"
    case $flavour in
      default)
        # What its package holds only (the tool, its runtime, its documents), not the C++ units.
        cmake --preset default -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON || return 1
        cmake --build --preset default --target pdf-docinfo package_documents || return 1
        cpack --preset default || return 1 ;;
      portable | portable-aarch64)
        cmake --preset "$flavour" || return 1
        cmake --build --preset "$flavour" || return 1
        cpack --preset "$flavour" || return 1 ;;
      windows)
        cmake --preset windows || return 1
        cmake --build --preset windows || return 1
        cpack --preset windows || return 1
        cmake --build --preset windows-installer || return 1 ;;
    esac
    echo "$flavour $(($(date +%s) - start))" >> "$work/$name.times"
  done
}
export -f build
export checkout commit work
export flavours_list="${flavours[*]}"

first=$work/a/pdf-docinfo
! $built || first=$checkout
second=$work/b/another/folder/pdf-docinfo
home=$work/b/home
# The second home's cache: the downloads only, each checked against its pin again when used.
cache=${PDF_DOCINFO_CACHE:-$HOME/.cache/pdf-docinfo}
rm -rf "$home"
mkdir -p "$home/.cache/pdf-docinfo"
for download in "$cache"/source "$cache"/sdist-* "$cache"/wheels-*; do
  [ -e "$download" ] && cp -a "$download" "$home/.cache/pdf-docinfo/"
done
# The first half of the cores this process may use (all of the machine's, unless taskset said).
cores=$(nproc)
half=$(( cores > 1 ? cores / 2 : 1 ))
first_half=$(/usr/bin/python3.11 -c 'import os, sys; print(",".join(map(str, sorted(os.sched_getaffinity(0))[:int(sys.argv[1])])))' "$half")

start=$(date +%s)
if $built; then
  : > "$work/a.times"
else
  (umask 022; export TZ=UTC LC_ALL=C.UTF-8 CMAKE_BUILD_PARALLEL_LEVEL=$half
   bash -c 'set -euo pipefail; flavours=($flavours_list); build a "$1" || exit 1' _ "$first") > "$work/a.log" 2>&1 &
  first_job=$!
  sleep 10
fi
(umask 002; export TZ=Pacific/Kiritimati LC_ALL=C HOME=$home; unset PDF_DOCINFO_CACHE
 unshare --uts taskset -c "$first_half" \
   bash -c 'set -euo pipefail; hostname another-build-host; flavours=($flavours_list); build b "$1" || exit 1' _ "$second") > "$work/b.log" 2>&1 &
second_job=$!
status=0
$built || wait $first_job || { echo "the first build failed: $work/a.log" >&2; tail -n 30 "$work/a.log" >&2; status=1; }
wait $second_job || { echo "the second build failed: $work/b.log" >&2; tail -n 30 "$work/b.log" >&2; status=1; }
((status == 0)) || exit 2
if $built; then
  echo "reproducible: the second build took $(( ($(date +%s) - start + 59) / 60 )) minutes (per flavour:"
  while read -r flavour b; do echo "  $flavour: $(( (b + 59) / 60 )) minutes"; done < "$work/b.times"
else
  echo "reproducible: both built in $(( ($(date +%s) - start + 59) / 60 )) minutes (together; per flavour, first and second:"
  join <(sort "$work/a.times") <(sort "$work/b.times") | while read -r flavour a b; do
    echo "  $flavour: $(( (a + 59) / 60 )) and $(( (b + 59) / 60 )) minutes"
  done
fi
echo ")"

# The artefacts of each flavour (its packages and SHA256SUMS), relative to the checkout.
artefacts() {
  local flavour
  for flavour in "${flavours[@]}"; do
    case $flavour in
      default) (cd "$1" && find build -maxdepth 1 -type f \( -name '*.deb' -o -name SHA256SUMS \)) ;;
      portable) (cd "$1" && find build-portable -maxdepth 1 -type f \( -name '*x86_64*' -o -name '*amd64*' -o -name SHA256SUMS \)) ;;
      portable-aarch64) (cd "$1" && find build-portable -maxdepth 1 -type f \( -name '*aarch64*' -o -name '*arm64*' -o -name SHA256SUMS \)) ;;
      windows) (cd "$1" && find build-windows -maxdepth 1 -type f \( -name '*.zip' -o -name '*.msi' -o -name SHA256SUMS \)) ;;
    esac
  done | LC_ALL=C sort -u
}
mkdir -p "$work/diffoscope"
different=0
while read -r artefact; do
  if [ ! -f "$second/$artefact" ]; then
    echo "MISSING    $artefact (the second build has none)"
    different=1
  elif cmp -s "$first/$artefact" "$second/$artefact"; then
    echo "identical  $artefact  $(sha256sum < "$first/$artefact" | cut -c1-16)"
  else
    different=1
    report=$work/diffoscope/${artefact//\//_}.txt
    echo "DIFFERS    $artefact: diffoscope's report in $report"
    diffoscope --no-progress --exclude-directory-metadata=no --timeout 600 --max-report-size 4000000 --text "$report" \
      "$first/$artefact" "$second/$artefact" >/dev/null 2>&1 || true
    sed -n '1,200p' "$report"
    [ "$(wc -l < "$report")" -le 200 ] || echo "... ($(wc -l < "$report") lines in all)"
  fi
done < <(artefacts "$first")
exit $different
