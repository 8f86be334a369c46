# What every package of the tool says of itself, stated once: the Debian development package,
# the Windows zip and installer, the portable tarballs and their .deb and .rpm.
set(CPACK_PACKAGE_NAME pdf-docinfo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "pdf-docinfo maintainers")
set(CPACK_PACKAGE_CONTACT "pdf-docinfo maintainers <maintainers@pdf-docinfo.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "show or clear the document information of a PDF file")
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
