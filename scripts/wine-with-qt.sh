#!/bin/sh
# wine-with-qt.sh PREFIX PROGRAM [ARGUMENTS]: runs a program of the window's Windows build under
# Wine in the prefix PREFIX (made on first use), finding the Qt DLLs of scripts/build-win64-qt.sh
# and the compiler's runtime DLLs through WINEPATH, so a test program needs no copies beside it
# (not with CORVANTA_WINE_OWN_DLLS_ONLY=1). The exit code is the program's.
set -eu
prefix=$1
shift
deps=${CORVANTA_WIN64_DEPS:-/var/cache/corvanta/win64-deps}
compiler=x86_64-w64-mingw32-g++-posix
windows_path() { printf 'Z:%s' "$(readlink -f "$1")" | tr / '\\'; }
libstdcxx=$(dirname "$($compiler -print-file-name=libstdc++-6.dll)")
winpthread=$(dirname "$($compiler -print-file-name=libwinpthread-1.dll)")
WINEPATH="$(windows_path "$deps/qt6-current/bin");$(windows_path "$libstdcxx");$(windows_path "$winpthread")"
# Debian's wine64 package alone has no "wine" command.
wine=$(command -v wine || echo /usr/lib/wine/wine64)
export WINEPREFIX="$prefix" WINEDEBUG="${WINEDEBUG:--all}"
sh "$(dirname "$0")/wine-prefix.sh" "$prefix"
# A packaged program must start with the DLLs beside it alone.
if [ "${CORVANTA_WINE_OWN_DLLS_ONLY:-0}" = 1 ]; then
  exec "$wine" "$@"
fi
WINEPATH=$WINEPATH exec "$wine" "$@"
