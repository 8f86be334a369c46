# SHA256SUMS beside the packages, in the form `sha256sum --check` reads ("HASH  NAME"), one line
# for each package of the folder, sorted by name. Run by cpack after it makes packages
# (CPACK_POST_BUILD_SCRIPTS: CPACK_PACKAGE_FILES names them), and as a script by the build's
# other packages (the Windows installer):
#   cmake -DPDF_DOCINFO_SUMS_FILES="FILE;..." -P cmake/sha256sums.cmake
# The files named get their lines (anew); the lines of the folder's other packages stay while
# those files are there (hashed again), so that the builds sharing a folder (the portable
# architectures) each add theirs.
# cpack runs it on the packages where it made them, before it moves them into their folder
# (CPACK_PACKAGE_DIRECTORY); the Windows installer's rule, on the package in its folder.
cmake_policy(VERSION 3.25)
if(DEFINED CPACK_PACKAGE_FILES)
  set(files ${CPACK_PACKAGE_FILES})
  get_filename_component(folder ${CPACK_PACKAGE_DIRECTORY} REALPATH)
else()
  set(files ${PDF_DOCINFO_SUMS_FILES})
  list(GET files 0 first)
  get_filename_component(folder ${first} DIRECTORY)
  get_filename_component(folder ${folder} REALPATH)
endif()
if(NOT files)
  message(FATAL_ERROR "cmake/sha256sums.cmake: no package named")
endif()
set(names "")
foreach(file IN LISTS files)
  get_filename_component(name ${file} NAME)
  list(APPEND names ${name})
  file(SHA256 ${file} sum_${name})
endforeach()
set(sums ${folder}/SHA256SUMS)
if(EXISTS ${sums})
  file(STRINGS ${sums} lines REGEX "^[0-9a-f]+  [^/]+$")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[0-9a-f]+  " "" name "${line}")
    if(NOT name IN_LIST names AND EXISTS ${folder}/${name})
      list(APPEND names ${name})
      file(SHA256 ${folder}/${name} sum_${name})
    endif()
  endforeach()
endif()
list(SORT names)
set(text "")
foreach(name IN LISTS names)
  string(APPEND text "${sum_${name}}  ${name}\n")
endforeach()
file(WRITE ${sums}.new "${text}")
file(RENAME ${sums}.new ${sums})
message(STATUS "Package sums: ${sums}")
