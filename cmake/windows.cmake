# The Windows build: the embedded runtime is the official CPython for Windows (its headers,
# import library and DLL), fetched and unpacked from the jar pinned in requirements/windows.txt
# (cmake/pinned.cmake). build-windows/cpython links to it.
include(${PROJECT_SOURCE_DIR}/cmake/pinned.cmake)
set(PDF_DOCINFO_WINDOWS_PINS ${PROJECT_SOURCE_DIR}/requirements/windows.txt)
pdf_docinfo_cpython_jar(${PDF_DOCINFO_WINDOWS_PINS} maven PDF_DOCINFO_WINDOWS_CPYTHON)
file(CREATE_LINK ${PDF_DOCINFO_WINDOWS_CPYTHON} ${CMAKE_BINARY_DIR}/cpython SYMBOLIC)

enable_language(RC)

target_link_libraries(embedded_python INTERFACE pybind11::headers
                      ${PDF_DOCINFO_WINDOWS_CPYTHON}/libs/python${PDF_DOCINFO_PYTHON_TAG}.lib)
target_include_directories(embedded_python SYSTEM INTERFACE ${PDF_DOCINFO_WINDOWS_CPYTHON}/include)
# The runtime's pyconfig.h says 64-bit only to Microsoft's compiler.
target_compile_definitions(embedded_python INTERFACE MS_WIN64)

# The executable needs only Windows' own DLLs, python3N.dll and the VC runtime shipped beside
# it: GCC's C++ runtime, libgcc and winpthread are linked in. It carries its manifest (runs as
# the invoking user, long paths) and version information.
function(pdf_docinfo_windows_executable target)
  # Both with the project's name, version and summary filled in.
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/${PROJECT_NAME}.manifest.in
                 ${CMAKE_CURRENT_BINARY_DIR}/${PROJECT_NAME}.manifest @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/${PROJECT_NAME}.rc.in
                 ${CMAKE_CURRENT_BINARY_DIR}/${PROJECT_NAME}.rc @ONLY)
  target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${PROJECT_NAME}.rc)
  set_property(SOURCE ${CMAKE_CURRENT_BINARY_DIR}/${PROJECT_NAME}.rc APPEND PROPERTY OBJECT_DEPENDS
               ${CMAKE_CURRENT_BINARY_DIR}/${PROJECT_NAME}.manifest)
  target_link_options(${target} PRIVATE -static -s)
endfunction()
