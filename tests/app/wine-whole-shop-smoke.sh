#!/bin/sh
# wine-whole-shop-smoke.sh RUNNER PREFIX MAIN_EXE CORVANTA: main.exe as a seller meets it, under
# Wine (RUNNER PREFIX, a prefix of its own) with the windows platform plugin on a virtual screen,
# against the simulator of the Linux command line CORVANTA (`corvanta sim`): it passes the
# disclaimer gate, pastes a shop owner's user ID on the 全店采集 tab, starts the collection and
# waits for the run to end clean in the journal, with the program still running afterwards.
# Everything is done as a user would, with the mouse and the clipboard (xdotool, xclip), at the
# places the layouts give the gate's and the tab's controls. The screen at the end is kept as
# PREFIX-whole-shop.png (with xwd and netpbm).
set -eu
if [ -z "${SMOKE_DISPLAY_READY:-}" ]; then
  exec env SMOKE_DISPLAY_READY=1 xvfb-run -a -s "-screen 0 1280x1024x24" sh "$0" "$@"
fi
runner=$1 prefix=$2 program=$3 corvanta=$4
folder=$(mktemp -d)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
cleanup() {
  WINEPREFIX=$prefix "$wineserver" -k 2>/dev/null || true
  [ -z "${sim:-}" ] || kill "$sim" 2>/dev/null || true
  rm -rf "$folder"
}
trap cleanup EXIT
fail() {
  echo "whole-shop smoke: $1" >&2
  [ ! -f "$folder/output" ] || cat "$folder/output" >&2
  picture "$prefix-whole-shop.png"
  exit 1
}
picture() {
  if command -v xwd >/dev/null && command -v pnmtopng >/dev/null; then
    xwd -root -silent | xwdtopnm 2>/dev/null | pnmtopng >"$1" 2>/dev/null && echo "the screen: $1"
  fi
}
windows_path() { printf 'Z:%s' "$1" | tr / '\\'; }
# wait_for SECONDS COMMAND...: until COMMAND succeeds.
wait_for() {
  limit=$1
  shift
  waited=0
  until "$@"; do
    waited=$((waited + 1))
    [ "$waited" -lt "$limit" ] || return 1
    sleep 1
  done
}
window_of_size() { xwininfo -root -tree | sed -n "s/^ *\(0x[0-9a-f]*\) .*(\"main.exe\" \"main.exe\")  $1+.*/\1/p" | head -n 1; }

# The simulator, and the deployment that points main.exe at it (its files have CRLF lines).
"$corvanta" sim --state-dir "$folder/sim" >"$folder/sim.out" 2>&1 &
sim=$!
wait_for 30 grep -q '^running' "$folder/sim.out" || fail "the simulator did not start"
value() { tr -d '\r' <"$folder/sim/credentials.ini" | sed -n "s/^$1=//p"; }
hosts() {
  printf 'MiniProgramHost=%s\nAppHost=%s\nMerchantHost=%s\nLoginHost=%s\nShortLinkHost=%s\nMiniProgramFrameHost=%s\n' \
    "$(value miniProgram)" "$(value app)" "$(value merchant)" "$(value login)" "$(value shortLink)" \
    "$(value miniProgramFrame)"
}
resolve=$(tr -d '\r' <"$folder/sim/credentials.ini" | sed -n 's/^resolve[0-9]*=//p' | paste -sd, -)
for side in linux windows; do
  mkdir -p "$folder/$side"
  ca=$folder/sim/ca.pem
  [ "$side" = linux ] || ca=$(windows_path "$ca")
  printf '[hosts]\n%s\n[network]\nresolve=%s\nca_bundle=%s\n[pauses]\nshelf_page_ms=0\nanalysis_ms=0\n' \
    "$(hosts)" "$resolve" "$ca" >"$folder/$side/deployment.ini"
  printf '[secrets]\nmini_program_cookie=%s\nns_sig3=%s\n' "$(value miniProgramCookie)" "$(value nsSig3)" \
    >"$folder/$side/secrets.ini"
  chmod 600 "$folder/$side/secrets.ini"
done
# A shop owner the simulator knows: the first product's shop of the selection pool.
value poolToken >"$folder/token"
chmod 600 "$folder/token"
echo 口红 | "$corvanta" --settings "$folder/linux/deployment.ini" pool --token-file "$folder/token" \
  --output "$folder/pool.csv" --utf8 >/dev/null 2>&1 || fail "the selection pool gave no shop"
shop=$(sed -n '2p' "$folder/pool.csv" | grep -o ',[0-9]\{6,\},' | tail -n 1 | tr -d ,)
[ -n "$shop" ] || fail "no shop owner in the selection pool's rows"

# The prefix is this test's own: its journal starts empty, so the run found there is this one.
journal="$prefix/drive_c/users/$(id -un)/AppData/Local/corvanta/journal.sqlite"
rm -rf "$(dirname "$journal")"

# Qt's FreeType font engine, not its GDI one: under Wine the GDI engine at times faults while it
# loads a fallback face for the emoji in product titles (inside QWindowsFontEngine::getCMap, on
# Wine's font data), which says nothing of the program on Windows.
QT_QPA_PLATFORM=windows CORVANTA_DEPLOYMENT=$(windows_path "$folder/windows/deployment.ini") \
  CORVANTA_DISCLAIMER_INI=$(windows_path "$folder/免责声明.ini") \
  sh "$runner" "$prefix" "$program" -platform windows:fontengine=freetype >"$folder/output" 2>&1 &
gate=""
find_gate() { gate=$(window_of_size 895x567); [ -n "$gate" ]; }
wait_for 180 find_gate || fail "no disclaimer gate within 180 s"
# A window on the screen may not take input yet on a busy machine: each click is repeated
# until what it does is seen.
main=""
find_main() { main=$(window_of_size 992x568); [ -n "$main" ]; }
attempt=0
until [ -n "$main" ]; do
  attempt=$((attempt + 1))
  [ "$attempt" -le 12 ] || fail "no main window after agreeing to the gate 12 times"
  xdotool mousemove --window "$gate" 736 547 click 1 2>/dev/null || true  # 已阅读并同意该协议
  wait_for 10 find_main || true
done
sessions() { "$corvanta" history list --journal "$journal" 2>/dev/null | grep -c "	shop	" || true; }
started() { [ "$(sessions)" -gt 0 ]; }
attempt=0
until started; do
  attempt=$((attempt + 1))
  [ "$attempt" -le 5 ] || fail "no whole-shop run started after 5 tries"
  sleep 2
  xdotool mousemove --window "$main" 123 12 click 1  # the 全店采集 tab
  sleep 1
  printf '%s' "$shop" | xclip -selection clipboard
  xdotool mousemove --window "$main" 628 339 click 1  # 粘贴用户ID
  sleep 1
  xdotool mousemove --window "$main" 920 469 click 1  # 开始采集
  wait_for 30 started || true
done
# A try whose start was lost leaves its pasted task: the run may hold the shop twice.
finished() { "$corvanta" history list --journal "$journal" 2>/dev/null | grep -q "	shop	[12]	[1-9][0-9]*	clean"; }
wait_for 180 finished || fail "the whole-shop run did not end clean within 180 s"
sleep 3  # the window shows the end
window_of_size 992x568 | grep -q . || fail "main.exe is gone after the run"
grep -q "Unhandled" "$folder/output" && fail "main.exe failed after the run"
echo "whole shop $shop collected by main.exe: $("$corvanta" history list --journal "$journal" | tail -n 1)"
picture "$prefix-whole-shop.png"
