# The portable Linux build: the embedded runtime is CPython 3.11 as the JavaCPP presets build it
# for Linux (its headers and libpython3.11.so.1.0), unpacked by tools/build-portable.sh into
# PDF_DOCINFO_PORTABLE_CPYTHON. The executable finds it in runtime/ beside itself.
set(PDF_DOCINFO_PORTABLE_CPYTHON "" CACHE PATH "The unpacked Linux CPython 3.11 (include/, libpython3.11.so.1.0)")
if(NOT EXISTS "${PDF_DOCINFO_PORTABLE_CPYTHON}/include/python3.11/Python.h"
   OR NOT EXISTS "${PDF_DOCINFO_PORTABLE_CPYTHON}/libpython3.11.so.1.0")
  message(FATAL_ERROR "The Linux CPython runtime is missing from '${PDF_DOCINFO_PORTABLE_CPYTHON}': "
                      "build with tools/build-portable.sh, which fetches and unpacks it")
endif()

# A position-independent executable, as distributions build theirs: the code is a little glue
# around libpython, which is position-independent already, so it costs nothing measurable.
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
include(CheckPIESupported)
check_pie_supported(LANGUAGES CXX)

target_link_libraries(embedded_python INTERFACE pybind11::headers
                      ${PDF_DOCINFO_PORTABLE_CPYTHON}/libpython3.11.so.1.0)
target_include_directories(embedded_python SYSTEM INTERFACE ${PDF_DOCINFO_PORTABLE_CPYTHON}/include/python3.11)

function(pdf_docinfo_portable_executable target)
  # Only runtime/ beside the executable: no path of the build machine.
  set_target_properties(${target} PROPERTIES BUILD_WITH_INSTALL_RPATH ON INSTALL_RPATH "\$ORIGIN/runtime")
  target_link_options(${target} PRIVATE -s)
endfunction()
