# The portable Linux build: the embedded runtime is CPython built for the architecture from the
# Debian sources pinned in requirements/portable.txt (cmake/cpython.cmake): its headers and
# libpython3.N.so.1.0, with the extension modules the tool imports built in. The executable finds
# it in runtime/ beside itself. Configuring also fetches the wheels and gathers the licence texts
# the folder ships; the build tree has each: cpython/ and wheels/ (links), licenses/.
include(${PROJECT_SOURCE_DIR}/cmake/cpython.cmake)
set(PDF_DOCINFO_PORTABLE_PINS ${PROJECT_SOURCE_DIR}/requirements/portable.txt)
pdf_docinfo_built_cpython(${PDF_DOCINFO_PORTABLE_PINS} ${PDF_DOCINFO_ARCH} PDF_DOCINFO_PORTABLE_CPYTHON)
file(CREATE_LINK ${PDF_DOCINFO_PORTABLE_CPYTHON} ${CMAKE_BINARY_DIR}/cpython SYMBOLIC)
pdf_docinfo_wheels(${PDF_DOCINFO_PORTABLE_PINS} manylinux2014_${PDF_DOCINFO_ARCH} wheels)
file(CREATE_LINK ${wheels} ${CMAKE_BINARY_DIR}/wheels SYMBOLIC)

# The licences of everything in the folder: ours, CPython's with the libraries built into its
# modules (the Debian copyright files of those built from Debian's sources), and those of what
# the executable and the runtime carry: pybind11's headers; GCC's startup files and libgcc
# helpers (GPL 3 with the GCC Runtime Library Exception: GCC's copyright file states it); LLVM's
# libc++, libc++abi and libunwind, and zig's own runtime, which zig links in. The packages' come
# from their wheels.
include(${PROJECT_SOURCE_DIR}/cmake/licences.cmake)
pdf_docinfo_zig_folder(zig_folder)
set(zig_lib ${zig_folder}/ziglang)
pdf_docinfo_licence_texts(${PDF_DOCINFO_PORTABLE_PINS} ${CMAKE_BINARY_DIR}/licenses FILES
                          /usr/share/doc/gcc-12-base/copyright=GCC-runtime-libraries.txt
                          ${zig_lib}/LICENSE=zig-runtime.txt
                          ${zig_lib}/lib/libcxx/LICENSE.TXT=llvm-libcxx.txt
                          ${zig_lib}/lib/libcxxabi/LICENSE.TXT=llvm-libcxxabi.txt
                          ${zig_lib}/lib/libunwind/LICENSE.TXT=llvm-libunwind.txt)
pdf_docinfo_debian_copyrights(${PDF_DOCINFO_PORTABLE_PINS} ${CMAKE_BINARY_DIR}/licenses expat zlib libffi)

# A position-independent executable, as distributions build theirs: the code is a little glue
# around libpython, which is position-independent already, so it costs nothing measurable.
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
include(CheckPIESupported)
check_pie_supported(LANGUAGES CXX)

target_link_libraries(embedded_python INTERFACE pybind11::headers
                      ${PDF_DOCINFO_PORTABLE_CPYTHON}/lib${PDF_DOCINFO_PYTHON}.so.1.0)
target_include_directories(embedded_python SYSTEM INTERFACE ${PDF_DOCINFO_PORTABLE_CPYTHON}/include/${PDF_DOCINFO_PYTHON})
# The cache's headers and compiler named as cache/..., wherever the cache is.
add_compile_options(-ffile-prefix-map=${PDF_DOCINFO_CACHE}/=cache/)

function(pdf_docinfo_portable_executable target)
  # Only runtime/ beside the executable: no path of the build machine.
  set_target_properties(${target} PROPERTIES BUILD_WITH_INSTALL_RPATH ON INSTALL_RPATH "\$ORIGIN/runtime")
  target_link_options(${target} PRIVATE -s)
endfunction()
