#!/usr/bin/env bash
# Runs every fuzz program of build/fuzz for the given number of seconds (default 20),
# starting from its seed corpus under fuzz/<area>/corpus/<target> when there is one.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
found=0
failed=0
while IFS= read -r target; do
  found=1
  name=$(basename "$target")
  work=build/fuzz/corpus/$name
  mkdir -p "$work"
  seeds=$(find fuzz -type d -path "*/corpus/$name" | head -n 1)
  echo "-- $name"
  # A finding ends that target only: the others still run, and the script fails at its end.
  if ! "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -print_final_stats=0 \
    -artifact_prefix="$work-" "$work" ${seeds:+"$seeds"} >"$work.log" 2>&1; then
    failed=$((failed + 1))
    grep -v '^#[0-9]' "$work.log" | tail -n 40
    echo "-- $name FOUND A FAULT (its input: $work-crash-*, the log: $work.log)"
  else
    tail -n 3 "$work.log"
  fi
done < <(find build/fuzz/fuzz -type f -name 'fuzz_*' -perm -u+x 2>/dev/null | sort)
[ "$found" = 1 ] || echo "no fuzz targets built"
[ "$failed" = 0 ]
