#!/usr/bin/env bash
# Builds the portable Linux tool and its packages (tools/build-portable.sh) and runs the
# black-box suite on them: the x86-64 tarball inside a Debian 11 and a Debian 13 root, and the
# short set on the arm64 tarball under qemu-user (with a Debian 11 arm64 root's libraries) and on
# the files of each .deb and .rpm; then tests/portable for what only they have: the tarballs'
# contents, the .deb installed with apt-get in Debian 11, 12 and 13 roots, lintian and rpmlint.
# The roots are made once with debootstrap from this machine's Debian mirror and kept outside the
# clone (PDF_DOCINFO_CHROOTS, /var/cache/pdf-docinfo/chroots by default), so a second run takes
# seconds. Needs root (chroot, mounts).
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

# The x86-64 tarball in the oldest and the newest root, the arm64 one under qemu, and each
# package's files laid out as installed, as the test preset "portable" names them from the roots'
# folder; the suite unpacks them (tests/targets.py).
PDF_DOCINFO_CHROOTS=$cache ctest --preset portable
