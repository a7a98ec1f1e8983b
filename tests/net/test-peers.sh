#!/bin/sh
# Starts and stops a Linux helper (corvanta-test-peers, corvanta-test-simulator) around test
# programs that run under Wine: `start PROGRAM FILE` returns once the helper has announced
# itself in FILE, `stop FILE` ends it.
set -eu
case "$1" in
start)
  program=$2
  announce=$3
  rm -f "$announce"
  # Detached from the test's output, so that the fixture ends while the helper runs on.
  "$program" "$announce" >"$announce.log" 2>&1 </dev/null &
  echo $! >"$announce.pid"
  tries=0
  while [ ! -s "$announce" ]; do
    if ! kill -0 "$(cat "$announce.pid")" 2>/dev/null || [ "$tries" -ge 100 ]; then
      echo "$(basename "$program") did not start:" >&2
      cat "$announce.log" >&2
      exit 1
    fi
    tries=$((tries + 1))
    sleep 0.1
  done
  ;;
stop)
  announce=$2
  if [ -f "$announce.pid" ]; then
    kill "$(cat "$announce.pid")" 2>/dev/null || true
    rm -f "$announce.pid"
  fi
  ;;
*)
  echo "usage: test-peers.sh start PROGRAM FILE | stop FILE" >&2
  exit 2
  ;;
esac
