# Run by ctest before the tests (through TEST_INCLUDE_FILES): lists the test functions of one
# QtTest program with "-functions" and registers each as a CTest entry of its own, NAME.function.
# The list is remade only when the program is newer than it.
# In: TEST_NAME, TEST_EXECUTABLE, TEST_LAUNCHER (a list, may be empty), TEST_ENVIRONMENT (a list),
#     TEST_LIST_FILE.
if(NOT EXISTS "${TEST_EXECUTABLE}")
  add_test("${TEST_NAME}_NOT_BUILT" "${TEST_NAME}_NOT_BUILT")
  return()
endif()
if(NOT EXISTS "${TEST_LIST_FILE}" OR "${TEST_EXECUTABLE}" IS_NEWER_THAN "${TEST_LIST_FILE}")
  # Listing needs no screen.
  set(ENV{QT_QPA_PLATFORM} offscreen)
  execute_process(COMMAND "${TEST_EXECUTABLE}" -functions
                  OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE result TIMEOUT 60)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${TEST_EXECUTABLE} -functions failed (${result}): ${errors}")
  endif()
  string(REGEX MATCHALL "[A-Za-z_][A-Za-z_0-9]*\\(\\)" functions "${listing}")
  set(script "")
  foreach(function IN LISTS functions)
    string(REPLACE "()" "" function "${function}")
    set(entry "${TEST_NAME}.${function}")
    string(APPEND script "add_test([==[${entry}]==]")
    foreach(word IN LISTS TEST_LAUNCHER)
      string(APPEND script " [==[${word}]==]")
    endforeach()
    string(APPEND script " [==[${TEST_EXECUTABLE}]==] [==[${function}]==])\n")
    if(TEST_ENVIRONMENT)
      string(APPEND script "set_tests_properties([==[${entry}]==] PROPERTIES ENVIRONMENT [==[${TEST_ENVIRONMENT}]==])\n")
    endif()
  endforeach()
  file(WRITE "${TEST_LIST_FILE}" "${script}")
endif()
include("${TEST_LIST_FILE}")
