# Cross build for 64-bit Windows with Debian's MinGW-w64 (the posix thread model: the win32 one
# has no std::mutex). The libraries Debian does not ship for MinGW (libcurl, SQLite, zlib,
# libxlsxwriter, GoogleTest) come from scripts/build-win64-deps.sh, in CORVANTA_WIN64_DEPS.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(corvanta_mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${corvanta_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${corvanta_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${corvanta_mingw}-windres)

if(DEFINED ENV{CORVANTA_WIN64_DEPS} AND NOT "$ENV{CORVANTA_WIN64_DEPS}" STREQUAL "")
  set(corvanta_win64_deps "$ENV{CORVANTA_WIN64_DEPS}")
else()
  set(corvanta_win64_deps /var/cache/corvanta/win64-deps)
endif()
# The cache folder holds one prefix per set of package versions; "current" names the newest.
set(CORVANTA_WIN64_PREFIX "${corvanta_win64_deps}/current" CACHE PATH "The cross-built libraries")

set(CMAKE_FIND_ROOT_PATH /usr/${corvanta_mingw} "${CORVANTA_WIN64_PREFIX}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config must see the cross-built libraries only, never the machine's own.
set(ENV{PKG_CONFIG_LIBDIR} "${CORVANTA_WIN64_PREFIX}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# One self-contained .exe: no libgcc, libstdc++ or winpthread DLL next to it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
