# Builds the Wine probe at build time, so that a mingw-w64 installed after the build folder
# was configured is found. Without the compiler nothing is built and the tests say so.
find_program(QV_MINGW_CC x86_64-w64-mingw32-gcc NO_CACHE)
if(NOT QV_MINGW_CC)
  message(STATUS "x86_64-w64-mingw32-gcc not found: the Wine probe is not built")
  return()
endif()
if(NOT EXISTS "${OUTPUT}" OR "${SOURCE}" IS_NEWER_THAN "${OUTPUT}")
  execute_process(COMMAND "${QV_MINGW_CC}" -O2 -Wall -Wextra -o "${OUTPUT}" "${SOURCE}"
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "building the Wine probe failed")
  endif()
endif()
