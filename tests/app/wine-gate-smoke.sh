#!/bin/sh
# wine-gate-smoke.sh RUNNER PREFIX MAIN_EXE: starts main.exe under Wine (RUNNER PREFIX, a Wine
# prefix of its own) with the windows platform plugin on a virtual screen and a disclaimer file
# not yet answered, and passes once the disclaimer gate is on the screen: an X window of
# main.exe with the agreement's designed size, 895x567. Anything shown before it (a message box
# about the browser, a crash dialog) keeps the gate away and fails the test within two minutes.
# The screen is kept as PREFIX.png (when xwd and netpbm are there) for a person to look at.
set -eu
if [ -z "${SMOKE_DISPLAY_READY:-}" ]; then
  exec env SMOKE_DISPLAY_READY=1 xvfb-run -a -s "-screen 0 1280x1024x24" sh "$0" "$@"
fi
runner=$1 prefix=$2 program=$3
folder=$(mktemp -d)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
cleanup() {
  WINEPREFIX=$prefix "$wineserver" -k 2>/dev/null || true
  rm -rf "$folder"
}
trap cleanup EXIT
# A fresh answer file, as a Windows path (Wine's Z: drive is the Linux root).
disclaimer="Z:$(printf '%s' "$folder/免责声明.ini" | tr / '\\')"
QT_QPA_PLATFORM=windows CORVANTA_DISCLAIMER_INI=$disclaimer sh "$runner" "$prefix" "$program" \
  >"$folder/output" 2>&1 &
started=$(date +%s)
while [ $(($(date +%s) - started)) -lt 120 ]; do
  if xwininfo -root -tree | grep -q '("main.exe" "main.exe")  895x567'; then
    echo "the disclaimer gate is on the screen after $(($(date +%s) - started)) s"
    if command -v xwd >/dev/null && command -v pnmtopng >/dev/null; then
      sleep 2  # its first frame painted
      xwd -root -silent | xwdtopnm 2>/dev/null | pnmtopng >"$prefix.png" 2>/dev/null && echo "the screen: $prefix.png"
    fi
    exit 0
  fi
  sleep 1
done
echo "no disclaimer gate within 120 s; windows of main.exe:" >&2
xwininfo -root -tree | grep main.exe >&2 || true
cat "$folder/output" >&2
exit 1
