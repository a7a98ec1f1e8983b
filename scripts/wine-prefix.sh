#!/bin/sh
# wine-prefix.sh PREFIX: makes the Wine prefix PREFIX for the tests once, by one caller while
# the others wait: Wine's own set-up, then scripts/wine-prefix.reg (fonts, no crash dialog).
# A prefix it made already is left as it is.
set -eu
prefix=$1
here=$(dirname "$0")
# Debian's wine64 package alone has no "wine" command.
wine=$(command -v wine || echo /usr/lib/wine/wine64)
windows_path() { printf 'Z:%s' "$(readlink -f "$1")" | tr / '\\'; }
[ ! -f "$prefix/.corvanta-prefix" ] || exit 0
mkdir -p "$(dirname "$prefix")"
(
  flock 9
  if [ ! -f "$prefix/.corvanta-prefix" ]; then
    export WINEPREFIX="$prefix" WINEDEBUG=-all
    "$wine" wineboot --init >/dev/null 2>&1 || true
    "$wine" regedit /S "$(windows_path "$here/wine-prefix.reg")" >/dev/null 2>&1
    touch "$prefix/.corvanta-prefix"
  fi
) 9>"$prefix.lock"
