# The Windows build: the embedded runtime is the official CPython 3.11 for Windows (its headers,
# import library and DLL), unpacked by tools/build-windows.sh into PDF_DOCINFO_WINDOWS_CPYTHON.
set(PDF_DOCINFO_WINDOWS_CPYTHON "" CACHE PATH "The unpacked Windows CPython 3.11 (include/, libs/, python311.dll)")
if(NOT EXISTS "${PDF_DOCINFO_WINDOWS_CPYTHON}/include/Python.h"
   OR NOT EXISTS "${PDF_DOCINFO_WINDOWS_CPYTHON}/libs/python311.lib")
  message(FATAL_ERROR "The Windows CPython runtime is missing from '${PDF_DOCINFO_WINDOWS_CPYTHON}': "
                      "build with tools/build-windows.sh, which fetches and unpacks it")
endif()

enable_language(RC)

target_link_libraries(embedded_python INTERFACE pybind11::headers
                      ${PDF_DOCINFO_WINDOWS_CPYTHON}/libs/python311.lib)
target_include_directories(embedded_python SYSTEM INTERFACE ${PDF_DOCINFO_WINDOWS_CPYTHON}/include)
# The runtime's pyconfig.h says 64-bit only to Microsoft's compiler.
target_compile_definitions(embedded_python INTERFACE MS_WIN64)

# The executable needs only Windows' own DLLs, python311.dll and the VC runtime shipped beside
# it: GCC's C++ runtime, libgcc and winpthread are linked in. It carries its manifest (runs as
# the invoking user, long paths) and version information.
function(pdf_docinfo_windows_executable target)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/pdf-docinfo.rc.in
                 ${CMAKE_CURRENT_BINARY_DIR}/pdf-docinfo.rc @ONLY)
  target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/pdf-docinfo.rc)
  set_property(SOURCE ${CMAKE_CURRENT_BINARY_DIR}/pdf-docinfo.rc APPEND PROPERTY OBJECT_DEPENDS
               ${PROJECT_SOURCE_DIR}/packaging/windows/pdf-docinfo.manifest)
  target_link_options(${target} PRIVATE -static -s)
endfunction()
