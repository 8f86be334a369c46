# Building the portable Linux tool with zig's C/C++ compiler (from the ziglang wheel pinned in
# requirements/zig.txt, installed with its hash into an environment in the cache of pinned
# artefacts, cmake/pinned.cmake): one executable that runs on every glibc distribution from the
# floor its target names up (cmake/architectures.cmake), with libc++ linked in. PDF_DOCINFO_ARCH
# is x86_64 or aarch64.
set(PDF_DOCINFO_ARCH x86_64 CACHE STRING "Target architecture: x86_64 or aarch64")
include(${CMAKE_CURRENT_LIST_DIR}/pinned.cmake)
set(zig_requirements ${CMAKE_CURRENT_LIST_DIR}/../requirements/zig.txt)
file(SHA256 ${zig_requirements} zig_hash)
string(SUBSTRING ${zig_hash} 0 16 zig_hash)
set(zig_environment ${PDF_DOCINFO_CACHE}/zig-${zig_hash})
if(NOT EXISTS ${zig_environment}/.complete)
  file(REMOVE_RECURSE ${zig_environment})
  execute_process(COMMAND /usr/bin/python3.11 -m venv ${zig_environment} COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND ${zig_environment}/bin/python -m pip install -q --disable-pip-version-check --no-input
                          --no-deps --require-hashes -r ${zig_requirements}
                  COMMAND_ERROR_IS_FATAL ANY)
  file(TOUCH ${zig_environment}/.complete)
endif()
set(PDF_DOCINFO_ZIG_PYTHON ${zig_environment}/bin/python)
include(${CMAKE_CURRENT_LIST_DIR}/architectures.cmake)
set(zig_target ${PDF_DOCINFO_ARCH}-linux-gnu.${PDF_DOCINFO_GLIBC_FLOOR_${PDF_DOCINFO_ARCH}})

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${PDF_DOCINFO_ARCH})

# CMake wants one program per tool: small scripts that run zig with the target.
foreach(tool cc c++ ar ranlib)
  set(wrapper ${CMAKE_BINARY_DIR}/zig/${tool})
  if(tool MATCHES "^(cc|c\\+\\+)$")
    set(arguments "${tool} -target ${zig_target}")
  else()
    set(arguments "${tool}")
  endif()
  file(WRITE ${wrapper}.in "#!/bin/sh\nexec '${PDF_DOCINFO_ZIG_PYTHON}' -m ziglang ${arguments} \"$@\"\n")
  file(COPY_FILE ${wrapper}.in ${wrapper} ONLY_IF_DIFFERENT)
  file(CHMOD ${wrapper} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
       WORLD_READ WORLD_EXECUTE)
endforeach()
set(CMAKE_C_COMPILER ${CMAKE_BINARY_DIR}/zig/cc)
set(CMAKE_CXX_COMPILER ${CMAKE_BINARY_DIR}/zig/c++)
set(CMAKE_AR ${CMAKE_BINARY_DIR}/zig/ar CACHE FILEPATH "" FORCE)
set(CMAKE_RANLIB ${CMAKE_BINARY_DIR}/zig/ranlib CACHE FILEPATH "" FORCE)
# Programs (the host's Python for the build environment) come from the host.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
