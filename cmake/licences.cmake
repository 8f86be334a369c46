# The licence texts a folder of the tool ships, gathered one way for every build that ships
# them (the Windows folder, the portable Linux folder): the tool's own, pybind11's (the copy the
# build compiles in), the GPL's text (which GCC's runtime library exception points to) and
# CPython's from the pinned Debian source, then what each build carries besides.
include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/pinned.cmake)

# pdf_docinfo_licence_texts(PINS OUT CPYTHON MEMBER=NAME... FILES SOURCE=NAME...): the texts
# above, then the CPython source's MEMBERs and the files SOURCE, into the folder OUT made afresh,
# each under its NAME.
function(pdf_docinfo_licence_texts pins out)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "CPYTHON;FILES")
  file(REMOVE_RECURSE ${out})
  pdf_docinfo_cpython_texts(${pins} ${out} LICENSE=CPython.txt Doc/license.rst=CPython-bundled-libraries.rst
                            ${arg_CPYTHON})
  file(GLOB pybind11_license ${PDF_DOCINFO_DEV_ENV}/lib/${PDF_DOCINFO_PYTHON}/site-packages/pybind11-*.dist-info/licenses/LICENSE)
  foreach(text ${PROJECT_SOURCE_DIR}/LICENSE=${PROJECT_NAME}.txt ${pybind11_license}=pybind11.txt
               /usr/share/common-licenses/GPL-3=GPL-3.txt ${arg_FILES})
    string(REPLACE "=" ";" text ${text})
    list(GET text 0 source)
    list(GET text 1 name)
    configure_file(${source} ${out}/${name} COPYONLY)
  endforeach()
endfunction()

# pdf_docinfo_debian_copyrights(PINS OUT LIBRARY...): Debian's copyright file of each LIBRARY
# built from the Debian sources that the pins file names, from its debian tarball, into OUT as
# LIBRARY-copyright.txt.
function(pdf_docinfo_debian_copyrights pins out_dir)
  pdf_docinfo_debian_sources(${pins} sources)
  foreach(library ${ARGN})
    set(debian_tarball ${sources_FILES})
    list(FILTER debian_tarball INCLUDE REGEX "^${library}_.*\\.debian\\.tar\\.")
    pdf_docinfo_source_texts(${sources}/${debian_tarball} ${out_dir} copyright=${library}-copyright.txt)
  endforeach()
endfunction()
