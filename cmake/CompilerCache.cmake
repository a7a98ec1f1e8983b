# Every build goes through ccache when the machine has it: the test command builds the tree in
# five configurations, and a fresh clone would otherwise compile everything again. The cache
# lives outside the clone (CORVANTA_CCACHE_DIR, default /var/cache/corvanta/ccache) so it
# outlives it, and paths are rewritten relative to the source folder, so two clones of the tree
# share their objects.
option(CORVANTA_CCACHE "Compile through ccache when it is installed" ON)
if(NOT CORVANTA_CCACHE OR CMAKE_CXX_COMPILER_LAUNCHER)
  return()
endif()
find_program(CORVANTA_CCACHE_PROGRAM ccache)
if(NOT CORVANTA_CCACHE_PROGRAM)
  return()
endif()
if(DEFINED ENV{CORVANTA_CCACHE_DIR} AND NOT "$ENV{CORVANTA_CCACHE_DIR}" STREQUAL "")
  set(corvanta_ccache_dir "$ENV{CORVANTA_CCACHE_DIR}")
elseif(DEFINED ENV{CCACHE_DIR} AND NOT "$ENV{CCACHE_DIR}" STREQUAL "")
  set(corvanta_ccache_dir "$ENV{CCACHE_DIR}")
else()
  set(corvanta_ccache_dir /var/cache/corvanta/ccache)
endif()
# A folder that cannot be made or written (not root) falls back to ccache's own default.
execute_process(COMMAND ${CMAKE_COMMAND} -E make_directory "${corvanta_ccache_dir}"
                RESULT_VARIABLE corvanta_ccache_unmade OUTPUT_QUIET ERROR_QUIET)
execute_process(COMMAND ${CMAKE_COMMAND} -E touch "${corvanta_ccache_dir}/.writable"
                RESULT_VARIABLE corvanta_ccache_unwritable OUTPUT_QUIET ERROR_QUIET)
if(corvanta_ccache_unmade OR corvanta_ccache_unwritable)
  set(corvanta_ccache_dir "")
endif()
set(corvanta_launcher ${CMAKE_COMMAND} -E env "CCACHE_BASEDIR=${CMAKE_SOURCE_DIR}" CCACHE_NOHASHDIR=true
    CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime CCACHE_MAXSIZE=12G)
if(corvanta_ccache_dir)
  list(APPEND corvanta_launcher "CCACHE_DIR=${corvanta_ccache_dir}")
endif()
list(APPEND corvanta_launcher "${CORVANTA_CCACHE_PROGRAM}")
set(CMAKE_C_COMPILER_LAUNCHER ${corvanta_launcher})
set(CMAKE_CXX_COMPILER_LAUNCHER ${corvanta_launcher})
