# The portable build's compiler, fetched with its pinned hash and unpacked where the toolchain
# file cmake/zig.cmake names it (cmake/pinned.cmake), before the first language is enabled: the
# portable presets name this file in CMAKE_PROJECT_TOP_LEVEL_INCLUDES.
include(${CMAKE_CURRENT_LIST_DIR}/pinned.cmake)
pdf_docinfo_zig()
