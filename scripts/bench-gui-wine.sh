#!/usr/bin/env bash
# Runs the window's benchmark (100 000 rows arriving, sort, export, restore) on Linux and, as the
# Windows program, under Wine, one after the other, and prints their figures side by side with
# Wine's over Linux's. Build both first:
#   cmake --preset release && cmake --build --preset release --target bench_gui
#   cmake --preset win64-gui && cmake --build --preset win64-gui --target bench_gui
set -euo pipefail
cd "$(dirname "$0")/.."
linux=build/release/bench/gui/bench_gui
windows=build/win64-gui/bench/gui/bench_gui.exe
for program in "$linux" "$windows"; do
  if [ ! -f "$program" ]; then
    echo "bench-gui-wine.sh: $program is missing (see the head of this script)" >&2
    exit 1
  fi
done
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
"$linux" >"$out/linux" 2>&1
sh scripts/wine-with-qt.sh "$PWD/build/win64-gui/wine" "$windows" >"$out/windows" 2>&1
figures() { sed -n 's/^figure \([^:]*\): \([0-9.]*\).*/\1 \2/p' "$1" | sort; }
join <(figures "$out/linux") <(figures "$out/windows") |
  awk 'BEGIN { printf "%-40s %10s %10s %10s\n", "figure", "Linux", "Wine", "Wine/Linux" }
       { printf "%-40s %10s %10s %10.2f\n", $1, $2, $3, ($2 > 0 ? $3 / $2 : 0) }'
