# Building the portable Linux tool with zig's C/C++ compiler, from the ziglang wheel pinned in
# requirements/zig.txt: one executable that runs on every glibc distribution from the floor its
# target names up (cmake/architectures.cmake), with libc++ linked in. PDF_DOCINFO_ARCH is x86_64
# or aarch64. This file only names things: the compiler is fetched, checked and unpacked into
# the cache of pinned artefacts by cmake/zig-fetch.cmake, which the portable presets include
# before any language is enabled (CMAKE_PROJECT_TOP_LEVEL_INCLUDES).
set(PDF_DOCINFO_ARCH x86_64 CACHE STRING "Target architecture: x86_64 or aarch64")
include(${CMAKE_CURRENT_LIST_DIR}/pinned.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/architectures.cmake)
# The checks that try_compile makes run this file again, in a project of their own name: they
# are handed the cache that holds the compiler.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES PDF_DOCINFO_CACHE)
pdf_docinfo_zig_folder(zig_folder)
set(zig_target ${PDF_DOCINFO_ARCH}-linux-gnu.${PDF_DOCINFO_GLIBC_FLOOR_${PDF_DOCINFO_ARCH}})

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${PDF_DOCINFO_ARCH})

# zig with its subcommand and target as the compiler's mandatory arguments; the archiver is the
# architecture's binutils'.
set(CMAKE_C_COMPILER ${zig_folder}/ziglang/zig cc -target ${zig_target})
set(CMAKE_CXX_COMPILER ${zig_folder}/ziglang/zig c++ -target ${zig_target})
set(CMAKE_AR /usr/bin/${PDF_DOCINFO_ARCH}-linux-gnu-ar CACHE FILEPATH "" FORCE)
set(CMAKE_RANLIB /usr/bin/${PDF_DOCINFO_ARCH}-linux-gnu-ranlib CACHE FILEPATH "" FORCE)
# Programs (the host's Python for the build environment) come from the host.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
