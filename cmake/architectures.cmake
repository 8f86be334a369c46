# The architectures of the portable Linux build, and what each is called and needs: the oldest
# glibc its executables and runtime run on, and its name in Debian. Plain settings, read by the
# zig toolchain (before project()) and by cmake/facts.cmake.
set(PDF_DOCINFO_ARCHITECTURES x86_64 aarch64)
set(PDF_DOCINFO_GLIBC_FLOOR_x86_64 2.17)
set(PDF_DOCINFO_GLIBC_FLOOR_aarch64 2.27)
set(PDF_DOCINFO_DEBIAN_ARCH_x86_64 amd64)
set(PDF_DOCINFO_DEBIAN_ARCH_aarch64 arm64)
