# Run by cpack after it makes packages (CPACK_POST_BUILD_SCRIPTS, before cmake/sha256sums.cmake):
# a Debian package's outer members get the mode dpkg-deb gives them, whatever the builder's
# umask (packaging/deb_modes.py).
if(CPACK_GENERATOR STREQUAL "DEB")
  execute_process(COMMAND ${CPACK_PDF_DOCINFO_PYTHON} -I ${CMAKE_CURRENT_LIST_DIR}/deb_modes.py ${CPACK_PACKAGE_FILES}
                  COMMAND_ERROR_IS_FATAL ANY)
endif()
