# What every package of the tool says of itself, from the project's facts (cmake/facts.cmake):
# the Debian development package, the Windows zip and installer, the portable tarballs and their
# .deb and .rpm.
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "${PDF_DOCINFO_VENDOR}")
set(CPACK_PACKAGE_CONTACT "${PDF_DOCINFO_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PDF_DOCINFO_SYNOPSIS}")
set(CPACK_PACKAGE_HOMEPAGE_URL "${PROJECT_HOMEPAGE_URL}")
# The fields both Debian packages share (the development one and the portable one).
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
set(CPACK_RPM_PACKAGE_URL "${PROJECT_HOMEPAGE_URL}")
# Every package bears the build's one time (cmake/source_date.cmake), given to cpack by
# packaging/cpack_time.cmake (the portable packages' cpack.cmake includes it); once a package is
# made, a .deb's outer members get dpkg-deb's modes (packaging/deb_modes.cmake), and SHA256SUMS
# beside it names it with its hash (cmake/sha256sums.cmake).
include(${PROJECT_SOURCE_DIR}/cmake/source_date.cmake)
set(CPACK_PDF_DOCINFO_SOURCE_DATE_EPOCH ${PDF_DOCINFO_SOURCE_DATE_EPOCH})
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/packaging/cpack_time.cmake)
set(CPACK_PDF_DOCINFO_PYTHON ${PDF_DOCINFO_HOST_PYTHON})
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/deb_modes.cmake ${PROJECT_SOURCE_DIR}/cmake/sha256sums.cmake)
# Modes whatever the builder's umask.
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/open_directories.cmake)

# The desktop entry and the manual pages, with the summary, name and version filled in.
set(PDF_DOCINFO_DOCUMENTS ${CMAKE_BINARY_DIR}/documents)
set(PDF_DOCINFO_DESKTOP_ENTRY ${PDF_DOCINFO_DOCUMENTS}/${PROJECT_NAME}.desktop)
set(PDF_DOCINFO_MAN_PAGE ${PDF_DOCINFO_DOCUMENTS}/${PROJECT_NAME}.1)
set(PDF_DOCINFO_MAN_PAGE_JA ${PDF_DOCINFO_DOCUMENTS}/${PROJECT_NAME}.ja.1)
configure_file(${PROJECT_SOURCE_DIR}/packaging/pdf-docinfo.desktop.in ${PDF_DOCINFO_DESKTOP_ENTRY} @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/pdf-docinfo.1.in ${PDF_DOCINFO_MAN_PAGE} @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/pdf-docinfo.ja.1.in ${PDF_DOCINFO_MAN_PAGE_JA} @ONLY)
# The description's first sentences; each build adds what it carries.
set(PDF_DOCINFO_DESCRIPTION "A console tool that lists the document information of a PDF file
(/Author, /Title, /Producer ...) or writes a copy beside it with every entry
emptied and /Author set to e.")

# pdf_docinfo_gzip(SOURCE OUT): a build rule making OUT, SOURCE compressed as Debian wants its
# manual pages and changelogs (gzip -9n: no name, no time).
function(pdf_docinfo_gzip source out)
  get_filename_component(directory ${out} DIRECTORY)
  add_custom_command(OUTPUT ${out}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${directory}
                     COMMAND sh -c "gzip -9n < \"$1\" > \"$2\"" gzip ${source} ${out}
                     DEPENDS ${source} VERBATIM)
endfunction()
