# The Windows build: the embedded runtime is CPython's official embeddable distribution for
# Windows, fetched, unpacked and verified from the pins of requirements/windows.txt
# (cmake/pinned.cmake); build-windows/cpython links to it. The distribution carries neither
# headers nor an import library: the headers are those of the pinned CPython source of the same
# minor version, whose ABI is fixed within it, and the import library is made from the DLL's own
# export table (cmake/pe_exports.py). Its pyexpat is replaced by one built from Debian's patched
# sources (cmake/cpython/pyexpat-windows.sh). Headers, import library and module are made once,
# into the lasting cache, in a folder named by the hash of everything that makes them.
include(${PROJECT_SOURCE_DIR}/cmake/pinned.cmake)
set(PDF_DOCINFO_WINDOWS_PINS ${PROJECT_SOURCE_DIR}/requirements/windows.txt)
pdf_docinfo_windows_runtime(${PDF_DOCINFO_WINDOWS_PINS} PDF_DOCINFO_WINDOWS_CPYTHON)
file(CREATE_LINK ${PDF_DOCINFO_WINDOWS_CPYTHON} ${CMAKE_BINARY_DIR}/cpython SYMBOLIC)

# pdf_docinfo_windows_built(PINS RUNTIME OUT): the folder of what the Windows build makes for the
# runtime RUNTIME: include/ (the headers), libpython3N.dll.a (the import library), pyexpat.pyd.
function(pdf_docinfo_windows_built pins runtime out)
  set(scripts ${PDF_DOCINFO_CMAKE_DIR}/cpython)
  pdf_docinfo_debian_sources(${pins} sources)
  pdf_docinfo_zig()
  pdf_docinfo_zig_folder(zig_folder)
  set(dll ${runtime}/python${PDF_DOCINFO_PYTHON_TAG}.dll)
  set(inputs ${pins} ${dll} ${PDF_DOCINFO_CMAKE_DIR}/pe_exports.py ${scripts}/pyexpat-windows.sh ${scripts}/expat.sh
             ${scripts}/unpack.sh)
  # Named by what makes it, never by where the cache is.
  pdf_docinfo_inputs_key(key "zig ${zig_folder_sha256}" ${inputs})
  set(built ${PDF_DOCINFO_CACHE}/cpython-windows-built-${key})
  if(NOT EXISTS ${built})
    message(STATUS "Making the Windows runtime's headers, import library and pyexpat (kept in ${built})")
    set(work ${built}.new)
    file(REMOVE_RECURSE ${work})
    set(orig ${sources_FILES})
    list(FILTER orig INCLUDE REGEX "^${PDF_DOCINFO_PYTHON}_.*\\.orig\\.tar\\.")
    file(ARCHIVE_EXTRACT INPUT ${sources}/${orig} DESTINATION ${work}/source PATTERNS */Include */PC/pyconfig.h)
    file(GLOB include ${work}/source/*/Include)
    file(GLOB pyconfig ${work}/source/*/PC/pyconfig.h)
    file(COPY ${include}/ ${pyconfig} DESTINATION ${work}/include)
    set(library ${work}/libpython${PDF_DOCINFO_PYTHON_TAG}.dll.a)
    execute_process(COMMAND ${PDF_DOCINFO_HOST_PYTHON} -I ${PDF_DOCINFO_CMAKE_DIR}/pe_exports.py ${dll} ${work}/exports.def
                    COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND x86_64-w64-mingw32-dlltool -d ${work}/exports.def -D python${PDF_DOCINFO_PYTHON_TAG}.dll
                            -l ${library}
                    COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env PDF_DOCINFO_PYTHON=${PDF_DOCINFO_PYTHON}
                            bash ${scripts}/pyexpat-windows.sh ${zig_folder}/ziglang/zig ${sources} ${work}/include
                            ${library} ${work}/pyexpat ${work}/pyexpat.pyd
                    COMMAND_ERROR_IS_FATAL ANY)
    file(REMOVE_RECURSE ${work}/source ${work}/pyexpat ${work}/exports.def)
    file(RENAME ${work} ${built})
  endif()
  set(${out} ${built} PARENT_SCOPE)
endfunction()
pdf_docinfo_windows_built(${PDF_DOCINFO_WINDOWS_PINS} ${PDF_DOCINFO_WINDOWS_CPYTHON} PDF_DOCINFO_WINDOWS_BUILT)

enable_language(RC)

target_link_libraries(embedded_python INTERFACE pybind11::headers
                      ${PDF_DOCINFO_WINDOWS_BUILT}/libpython${PDF_DOCINFO_PYTHON_TAG}.dll.a)
target_include_directories(embedded_python SYSTEM INTERFACE ${PDF_DOCINFO_WINDOWS_BUILT}/include)
# The cache's headers named as cache/..., wherever the cache is.
add_compile_options(-ffile-prefix-map=${PDF_DOCINFO_CACHE}/=cache/)
# The runtime's pyconfig.h says 64-bit only to Microsoft's compiler.
target_compile_definitions(embedded_python INTERFACE MS_WIN64)

# The executable needs only Windows' own DLLs, python3N.dll and the VC runtime shipped beside
# it: GCC's C++ runtime, libgcc and winpthread are linked in. It carries its manifest (runs as
# the invoking user, long paths) and version information. Its PE header bears no time stamp (0),
# so that the header's checksum, and every other byte, follow from the content alone.
function(pdf_docinfo_windows_executable target)
  # Both with the project's name, version and summary filled in.
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/${PROJECT_NAME}.manifest.in
                 ${CMAKE_CURRENT_BINARY_DIR}/${PROJECT_NAME}.manifest @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/${PROJECT_NAME}.rc.in
                 ${CMAKE_CURRENT_BINARY_DIR}/${PROJECT_NAME}.rc @ONLY)
  target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${PROJECT_NAME}.rc)
  set_property(SOURCE ${CMAKE_CURRENT_BINARY_DIR}/${PROJECT_NAME}.rc APPEND PROPERTY OBJECT_DEPENDS
               ${CMAKE_CURRENT_BINARY_DIR}/${PROJECT_NAME}.manifest)
  target_link_options(${target} PRIVATE -static -s -Wl,--no-insert-timestamp)
endfunction()
