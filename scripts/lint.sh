#!/usr/bin/env bash
# Runs clang-tidy (the checks of .clang-tidy) over every source of the tree in the compile
# database of the dev build, configuring that build first when it is missing. Fails when any
# check warns. An argument narrows the files, e.g.: bash scripts/lint.sh 'net/'
set -euo pipefail
cd "$(dirname "$0")/.."
if [ ! -f build/dev/compile_commands.json ]; then
  cmake --preset dev >/dev/null
fi
# The window's generated headers (uic) must exist before the window's sources can be read.
if grep -q corvanta_app_autogen build/dev/build.ninja; then
  cmake --build --preset dev --target corvanta_app_autogen >/dev/null
fi
folders='(platform|net|json|collect|store|journal|secrets|browser|app|cli|sim|tests|bench|fuzz)'
pattern="^$PWD/${folders}/.*${1:-}"
out=$(mktemp)
trap 'rm -f "$out"' EXIT
# GCC-only warning options of the build mean nothing to clang: not a finding.
run-clang-tidy-14 -quiet -j "$(nproc)" -p build/dev -clang-tidy-binary clang-tidy-14 \
  -extra-arg=-Wno-unknown-warning-option "$pattern" 2>&1 |
  sed 's/\x1b\[[0-9;]*m//g' >"$out" || true
# Only the findings: the file, line, check and the lines that show the spot.
grep -v -E '^[0-9]+ warnings?( and [0-9]+ errors?)? generated\.$|^Suppressed [0-9]+ warnings|^Use -header-filter|^clang-tidy-14 |^Enabled checks|^ *bugprone-|^Running clang-tidy' "$out" || true
findings=$( { grep -E ': (warning|error): ' "$out" || true; } | sort -u | wc -l)
echo "lint: ${findings} finding(s)"
[ "$findings" = 0 ]
