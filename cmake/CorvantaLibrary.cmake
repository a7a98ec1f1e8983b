# corvanta_library(NAME [SOURCES ...] [DEPS ...]): a static library of the listed sources of the
# calling folder; its users include headers by their path from the top of the tree. A folder
# with no source yet gives an interface library, so the tree always configures.
function(corvanta_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  if(ARG_SOURCES)
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# The team's shared folder (test data such as the JSON test suite) stands next to the checkout.
# A folder set to anything else was chosen on purpose: the tests that need it then fail when it
# is missing, instead of skipping.
set(corvanta_default_shared_dir "${PROJECT_SOURCE_DIR}/../shared")
set(CORVANTA_SHARED_DIR "${corvanta_default_shared_dir}" CACHE PATH "The shared folder with the test data")
if(CORVANTA_SHARED_DIR STREQUAL corvanta_default_shared_dir)
  set(CORVANTA_SHARED_DIR_GIVEN 0)
else()
  set(CORVANTA_SHARED_DIR_GIVEN 1)
endif()

include(GoogleTest)

# corvanta_test(NAME [OWN_MAIN] SOURCES ... [LIBS ...] [LABELS ...] [PROPERTIES ...]): one
# GoogleTest program; each of its cases is a CTest entry of its own, named NAME.Suite.Case,
# with the given test properties. The cases are listed when ctest runs, so building never
# starts the program. OWN_MAIN: the sources hold main(). ONE_ENTRY: the whole program is one entry.
function(corvanta_test name)
  cmake_parse_arguments(ARG "OWN_MAIN;ONE_ENTRY" "" "SOURCES;LIBS;LABELS;PROPERTIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock)
  if(NOT ARG_OWN_MAIN)
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_definitions(${name} PRIVATE
    CORVANTA_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    CORVANTA_SHARED_DIR="${CORVANTA_SHARED_DIR}"
    CORVANTA_SHARED_DIR_GIVEN=${CORVANTA_SHARED_DIR_GIVEN})
  set(properties)
  if(ARG_LABELS)
    list(APPEND properties LABELS "${ARG_LABELS}")
  endif()
  list(APPEND properties ${ARG_PROPERTIES})
  if(ARG_ONE_ENTRY)
    # The whole program as one entry: one process instead of one per case (a Wine start each).
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES ${properties})
    return()
  endif()
  gtest_discover_tests(${name} TEST_PREFIX "${name}." DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES ${properties})
endfunction()

# corvanta_fuzzer(NAME SOURCES ... LIBS ...): a libFuzzer program (only in the fuzz preset).
function(corvanta_fuzzer name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
endfunction()

# corvanta_qt_test(NAME SOURCES ... [LIBS ...] [LAUNCHER ...] [ENVIRONMENT ...] [PROPERTIES ...]):
# one QtTest program; each test function is a CTest entry of its own, NAME.function, listed when
# ctest runs. PROPERTIES (test properties; an ENVIRONMENT among them is added to ENVIRONMENT)
# apply only where the program is one entry (under an emulator).
function(corvanta_qt_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LAUNCHER;ENVIRONMENT;PROPERTIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} Qt6::Test)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
  # Under an emulator (Wine) QtTest writes to the debugger channel, not to standard output, so
  # the functions cannot be listed: the program is one CTest entry, its report kept in a file.
  if(CMAKE_CROSSCOMPILING)
    string(REPLACE ";" "|" emulator "${CMAKE_CROSSCOMPILING_EMULATOR}")
    set(platform)
    foreach(variable IN LISTS ARG_ENVIRONMENT)
      if(variable MATCHES "^QT_QPA_PLATFORM=(.*)")
        set(platform "${CMAKE_MATCH_1}")
      endif()
    endforeach()
    add_test(NAME ${name} COMMAND ${ARG_LAUNCHER} ${CMAKE_COMMAND} "-DEMULATOR=${emulator}" "-DPROGRAM=$<TARGET_FILE:${name}>" "-DPLATFORM=${platform}"
             "-DREPORT=${CMAKE_CURRENT_BINARY_DIR}/${name}.txt" -P "${PROJECT_SOURCE_DIR}/cmake/RunEmulatedQtTest.cmake")
    if(ARG_PROPERTIES)
      set_tests_properties(${name} PROPERTIES ${ARG_PROPERTIES})
    endif()
    set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT ${ARG_ENVIRONMENT})
    return()
  endif()
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_include.cmake")
  file(GENERATE OUTPUT "${include_file}" CONTENT
"set(TEST_NAME [==[${name}]==])
set(TEST_EXECUTABLE [==[$<TARGET_FILE:${name}>]==])
set(TEST_LAUNCHER [==[${ARG_LAUNCHER}]==])
set(TEST_ENVIRONMENT [==[${ARG_ENVIRONMENT}]==])
set(TEST_LIST_FILE [==[${CMAKE_CURRENT_BINARY_DIR}/${name}_tests.cmake]==])
include([==[${PROJECT_SOURCE_DIR}/cmake/QtTestDiscovery.cmake]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
