# cmake -DIN=FILE -DOUT=FILE.gz -DGZIP=PROGRAM -P gzip.cmake
#
# Compresses IN into OUT as Debian wants its manual pages and changelogs:
# the best compression, and no name or time stamp in the header (-n), so that
# the same page always gives the same bytes.
execute_process(COMMAND ${GZIP} -9n -c ${IN} OUTPUT_FILE ${OUT}.new RESULT_VARIABLE failed)
if(failed)
  file(REMOVE ${OUT}.new)
  message(FATAL_ERROR "gzip -9n ${IN} failed: ${failed}")
endif()
file(RENAME ${OUT}.new ${OUT})
