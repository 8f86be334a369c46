# Read by cpack for each generator: which components of the build its package holds, under which
# prefix, and the tarball's name. Every file of every package bears one time (2026-01-01), the
# packages' own time too, whenever they are made.
set(ENV{SOURCE_DATE_EPOCH} 1767225600)
set(build "${CPACK_PDF_DOCINFO_BUILD};pdf-docinfo")
if(CPACK_GENERATOR STREQUAL "TXZ")
  set(CPACK_INSTALL_CMAKE_PROJECTS "${build};folder;/")
  set(CPACK_PACKAGING_INSTALL_PREFIX "")
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
  set(CPACK_PACKAGE_FILE_NAME pdf-docinfo-${CPACK_PACKAGE_VERSION}-linux-${CPACK_PDF_DOCINFO_ARCH})
elseif(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_INSTALL_CMAKE_PROJECTS "${build};system;/;${build};deb;/")
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
elseif(CPACK_GENERATOR STREQUAL "RPM")
  set(CPACK_INSTALL_CMAKE_PROJECTS "${build};system;/;${build};rpm;/")
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
endif()
