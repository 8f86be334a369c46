#!/usr/bin/env bash
# Builds the portable Linux tool and its packages (tools/build-portable.sh) and runs their suite
# (tests/portable): the x86-64 tarball unpacked inside a Debian 11 and a Debian 13 root, and a
# short set of the arm64 tarball under qemu-user with a Debian 11 arm64 root's libraries; the
# .deb installed with apt-get in Debian 11, 12 and 13 roots, the arm64 .deb and the .rpm
# packages unpacked and run, lintian and rpmlint. The roots are made once with debootstrap from
# this machine's Debian mirror and kept outside the clone (PDF_DOCINFO_CHROOTS,
# /var/cache/pdf-docinfo/chroots by default), so a second run takes seconds. Needs root
# (chroot, mounts).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/build-portable.sh
bash tools/deps.sh debootstrap qemu-user qpdf desktop-file-utils lintian rpm rpmlint cpio

cache=${PDF_DOCINFO_CHROOTS:-/var/cache/pdf-docinfo/chroots}
mkdir -p "$cache"
mirror=$(sed -n 's/^URIs: *\(\S*\/debian\)$/\1/p' /etc/apt/sources.list.d/debian.sources 2>/dev/null | head -n 1)
[ -n "$mirror" ] || mirror=$(sed -n 's/^deb \(\S*\/debian\) .*/\1/p' /etc/apt/sources.list | head -n 1)

# root NAME ARGS...: a debootstrap root made once, into a temporary name, moved into place when
# complete.
root() {
  local name=$1
  shift
  if [ ! -d "$cache/$name" ]; then
    rm -rf "$cache/$name.new"
    debootstrap --variant=minbase "$@" "$cache/$name.new" "$mirror" >/dev/null
    mv "$cache/$name.new" "$cache/$name"
  fi
}
root bullseye bullseye
root bookworm bookworm
root trixie trixie
root arm64-bullseye --arch=arm64 --foreign bullseye

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build-portable/x86_64/CMakeCache.txt)
mounted=()
cleanup() {
  for point in "${mounted[@]}"; do umount "$point" 2>/dev/null || umount -l "$point" || true; done
}
trap cleanup EXIT
targets=()
package_roots=()
for name in bullseye bookworm trixie; do
  dir=$cache/$name
  # The loader needs /proc for $ORIGIN; the tests' files are under the host's /tmp.
  mount -t proc proc "$dir/proc" && mounted+=("$dir/proc")
  mount --bind /tmp "$dir/tmp" && mounted+=("$dir/tmp")
  package_roots+=("debian-$name=$dir")
  # The tarball's suite runs in the oldest and the newest.
  [ "$name" != bookworm ] || continue
  rm -rf "$dir/opt/pdf-docinfo"
  mkdir -p "$dir/opt"
  tar -xJf "build-portable/pdf-docinfo-$version-linux-x86_64.tar.xz" -C "$dir/opt"
  targets+=("debian-$name=chroot:$dir")
done
arm64=build-portable/test/aarch64
rm -rf "$arm64"
mkdir -p "$arm64"
tar -xJf "build-portable/pdf-docinfo-$version-linux-aarch64.tar.xz" -C "$arm64"
targets+=("arm64-qemu=qemu:$cache/arm64-bullseye:$PWD/$arm64/pdf-docinfo/pdf-docinfo")

DOCINFO_TARGETS="${targets[*]}" DOCINFO_PACKAGE_ROOTS="${package_roots[*]}" build-portable/dev/bin/python -m pytest -p no:cacheprovider tests/portable "$@"
