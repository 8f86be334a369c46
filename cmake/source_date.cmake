# The one time that every package, archive and zip the build makes bears, for its files and for
# itself, so that building a commit again gives the same bytes: SOURCE_DATE_EPOCH from the
# environment when it is set (the reproducible-builds convention), else the time of the
# checkout's commit (git log -1 --format=%ct), else, in a tree without git, the time fixed here.
# Read when configuring; a new commit reconfigures.
#   PDF_DOCINFO_SOURCE_DATE_EPOCH   that time, in seconds since 1970
include_guard(GLOBAL)
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(PDF_DOCINFO_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
else()
  set(PDF_DOCINFO_SOURCE_DATE_EPOCH 1767225600)
  execute_process(COMMAND git -C ${PROJECT_SOURCE_DIR} log -1 --format=%ct
                  OUTPUT_VARIABLE commit_time OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE failed ERROR_QUIET)
  if(NOT failed AND commit_time MATCHES "^[0-9]+$")
    set(PDF_DOCINFO_SOURCE_DATE_EPOCH ${commit_time})
    # HEAD, and the log git appends to on every commit, checkout and reset.
    foreach(what HEAD logs/HEAD)
      execute_process(COMMAND git -C ${PROJECT_SOURCE_DIR} rev-parse --path-format=absolute --git-path ${what}
                      OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
      if(path AND EXISTS ${path})
        set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${path})
      endif()
    endforeach()
  endif()
endif()
if(NOT PDF_DOCINFO_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$" OR PDF_DOCINFO_SOURCE_DATE_EPOCH LESS 315532800)
  # Zip stores no time before 1980.
  message(FATAL_ERROR "SOURCE_DATE_EPOCH is '${PDF_DOCINFO_SOURCE_DATE_EPOCH}': seconds since 1970, from 1980 on")
endif()
