# The window's cross build for 64-bit Windows: toolchain-mingw64.cmake plus the shared Qt that
# scripts/build-win64-qt.sh builds into the Windows dependency cache ("qt6-current"). Qt's own
# toolchain file finds its packages under find-root mode and the host's moc, rcc and uic; it
# loads ours first.
if(DEFINED ENV{CORVANTA_WIN64_DEPS} AND NOT "$ENV{CORVANTA_WIN64_DEPS}" STREQUAL "")
  set(corvanta_win64_qt_deps "$ENV{CORVANTA_WIN64_DEPS}")
else()
  set(corvanta_win64_qt_deps /var/cache/corvanta/win64-deps)
endif()
set(CORVANTA_WIN64_QT "${corvanta_win64_qt_deps}/qt6-current" CACHE PATH "Qt for Windows (scripts/build-win64-qt.sh)")
set(corvanta_qt_toolchain "${CORVANTA_WIN64_QT}/lib/cmake/Qt6/qt.toolchain.cmake")
if(NOT EXISTS "${corvanta_qt_toolchain}")
  message(FATAL_ERROR "Qt for Windows is missing (${CORVANTA_WIN64_QT}): run scripts/build-win64-qt.sh")
endif()

set(QT_CHAINLOAD_TOOLCHAIN_FILE "${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw64.cmake")
set(QT_HOST_PATH /usr CACHE PATH "The host's Qt, whose tools the build runs")
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake CACHE PATH "The host Qt's CMake packages")
include("${corvanta_qt_toolchain}")

# The Qt DLLs import the compiler's runtime DLLs, which ship beside them anyway: the programs
# share them rather than carrying a second, static copy of libstdc++ and winpthread.
set(CMAKE_EXE_LINKER_FLAGS_INIT "")
