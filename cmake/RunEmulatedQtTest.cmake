# Runs one QtTest program through the cross build's emulator with its report written to a file
# (QtTest's standard output does not pass through Wine), prints the report and fails with the
# program. In: EMULATOR (the emulator's words, "|" between them), PROGRAM, REPORT, and PLATFORM
# (a Qt platform plugin, given on the command line: Wine does not pass QT_* variables on).
string(REPLACE "|" ";" emulator "${EMULATOR}")
file(REMOVE "${REPORT}")
set(platform)
if(PLATFORM)
  set(platform -platform "${PLATFORM}")
endif()
execute_process(COMMAND ${emulator} "${PROGRAM}" ${platform} -o "${REPORT},txt" RESULT_VARIABLE result)
if(EXISTS "${REPORT}")
  file(READ "${REPORT}" report)
  message("${report}")
endif()
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${PROGRAM}: ${result}")
endif()
