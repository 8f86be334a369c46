# Read by cpack for each generator: which components of the build its package holds, under which
# prefix, and the tarball's name. Every file of every package bears the build's one time, the
# packages' own time too, whenever they are made (packaging/cpack_time.cmake).
include(${CMAKE_CURRENT_LIST_DIR}/../cpack_time.cmake)
set(build "${CPACK_PDF_DOCINFO_BUILD};${CPACK_PACKAGE_NAME}")
if(CPACK_GENERATOR STREQUAL "TXZ")
  set(CPACK_INSTALL_CMAKE_PROJECTS "${build};folder;/")
  set(CPACK_PACKAGING_INSTALL_PREFIX "")
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
  set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${CPACK_PACKAGE_VERSION}-linux-${CPACK_PDF_DOCINFO_ARCH})
elseif(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_INSTALL_CMAKE_PROJECTS "${build};system;/;${build};deb;/")
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
elseif(CPACK_GENERATOR STREQUAL "RPM")
  set(CPACK_INSTALL_CMAKE_PROJECTS "${build};system;/;${build};rpm;/")
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  # The files CPack lists that RPM marks: the licence texts (those the build staged), the
  # changelog, the Japanese manual page (listed, as CPack lists manual pages, with whatever
  # suffix a distribution's compression gives it).
  file(GLOB licences RELATIVE ${CPACK_PDF_DOCINFO_BUILD}/packaging/portable/stage/licenses
       ${CPACK_PDF_DOCINFO_BUILD}/packaging/portable/stage/licenses/*)
  list(SORT licences)
  list(TRANSFORM licences PREPEND "%license /usr/share/licenses/${CPACK_PACKAGE_NAME}/")
  set(CPACK_RPM_USER_FILELIST ${licences} "%doc /usr/share/doc/${CPACK_PACKAGE_NAME}/changelog.gz"
      "%lang(ja) /usr/share/man/ja/man1/${CPACK_PACKAGE_NAME}.1.gz*")
  # Installed where it is built for: no prefix to move it to.
  set(CPACK_PACKAGE_RELOCATABLE OFF)
endif()
