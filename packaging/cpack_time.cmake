# Read by cpack before it makes a package (CPACK_PROJECT_CONFIG_FILE): every file of the package,
# and the package itself, bear the build's one time (cmake/source_date.cmake), whenever cpack runs;
# in UTC, so that the zip, which stores the time of day without a zone, holds the same bytes in
# every time zone.
set(ENV{SOURCE_DATE_EPOCH} ${CPACK_PDF_DOCINFO_SOURCE_DATE_EPOCH})
set(ENV{TZ} UTC0)
