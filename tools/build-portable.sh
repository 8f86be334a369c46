#!/usr/bin/env bash
# Builds the portable Linux tool for x86-64 and arm64 on Debian (workflow presets portable and
# portable-aarch64): compiled with zig's C++ compiler for the glibc floors of cmake/architectures.cmake
# against CPython built here from Debian's sources (cmake/cpython.cmake; once, into the cache),
# then for each architecture the folder
# build-portable/<arch>/dist/pdf-docinfo/, and with CPack the tarball
# build-portable/pdf-docinfo-<version>-linux-<arch>.tar.xz and the packages that install the
# folder for every glibc distribution: build-portable/pdf-docinfo_<version>-1_<amd64|arm64>.deb
# and build-portable/pdf-docinfo-<version>-1.<x86_64|aarch64>.rpm.
#
# Installs the Debian packages it needs; configuring each build fetches the artefacts pinned in
# requirements/portable.txt and the compiler pinned in requirements/zig.txt when they are
# missing from the cache (cmake/pinned.cmake), checks each against its pinned hash, and gathers
# the licence texts. The runtime's profile-guided optimisation uses Debian's LLVM 19 profile
# runtime and merger (the version whose profile format zig's compiler writes). Safe to repeat.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh maven xz-utils rpm binutils-aarch64-linux-gnu binutils-x86-64-linux-gnu llvm-19 libclang-rt-19-dev
cmake --workflow --preset portable
cmake --workflow --preset portable-aarch64
