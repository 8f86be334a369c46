#!/usr/bin/env bash
# Builds the portable Linux tool for x86-64 and arm64 on Debian: compiled with zig's C++ compiler
# for glibc 2.17 (x86-64) and 2.27 (arm64) against CPython 3.11 built for Linux, then for each
# architecture the folder build-portable/<arch>/dist/pdf-docinfo/, the tarball
# build-portable/pdf-docinfo-<version>-linux-<arch>.tar.xz, and the packages that install the
# folder for every glibc distribution: build-portable/pdf-docinfo_<version>-1_<amd64|arm64>.deb
# and build-portable/pdf-docinfo-<version>-1.<x86_64|aarch64>.rpm.
#
# Installs the Debian packages it needs; configuring each build fetches the artefacts pinned in
# requirements/portable.txt and the compiler pinned in requirements/zig.txt when they are
# missing from the cache (cmake/pinned.cmake), checks each against its pinned hash, and gathers
# the licence texts. Safe to repeat.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh maven xz-utils rpm binutils-aarch64-linux-gnu

for arch in x86_64 aarch64; do
  preset=portable
  [ "$arch" = x86_64 ] || preset=portable-$arch
  cmake --preset "$preset" >/dev/null
  cmake --build "build-portable/$arch"
done

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build-portable/x86_64/CMakeCache.txt)
for arch in x86_64 aarch64; do
  # Bytecode from the runtime's own interpreter (the x86-64 one: the bytecode of one CPython
  # release is the same on every architecture).
  build-portable/x86_64/cpython/bin/python3.11 -I tools/portable_folder.py \
    --exe "build-portable/$arch/pdf-docinfo" --cpython "build-portable/$arch/cpython" \
    --wheels "build-portable/$arch/wheels" --licenses "build-portable/$arch/licenses" \
    --out "build-portable/$arch/dist/pdf-docinfo"
  # The same bytes for the same folder: names sorted, owner root, one time, modes as made.
  tarball=build-portable/pdf-docinfo-$version-linux-$arch.tar.xz
  tar --sort=name --owner=0 --group=0 --numeric-owner --mtime=@1767225600 --mode=go-w \
    -C "build-portable/$arch/dist" -cJf "$tarball" pdf-docinfo
  echo "$tarball"
  /usr/bin/python3.11 tools/linux_packages.py --folder "build-portable/$arch/dist/pdf-docinfo" \
    --arch "$arch" --version "$version" --out build-portable
done
