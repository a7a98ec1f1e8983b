#!/usr/bin/env bash
# Builds and runs every test: the debug build (warnings are errors), the same tests under
# AddressSanitizer and UBSan, and each fuzz target for a short bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${CORVANTA_SKIP_INSTALL:-0}" != 1 ]; then
  bash scripts/install-deps.sh
fi
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp
jobs=$(nproc)
log=$(mktemp)
trap 'rm -f "$log"' EXIT

echo "== debug build"
cmake --preset dev >/dev/null
cmake --build --preset dev -j "$jobs"
ctest --preset dev -j "$jobs" | tee -a "$log"

echo "== AddressSanitizer and UBSan build"
cmake --preset asan >/dev/null
cmake --build --preset asan -j "$jobs"
ctest --preset asan -j "$jobs" | tee -a "$log"

echo "== fuzz targets, ${CORVANTA_FUZZ_SECONDS:-20} s each"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs"
bash scripts/run-fuzzers.sh "${CORVANTA_FUZZ_SECONDS:-20}"

# One closing line for both test runs (ctest stops the script above on any failure).
passed=$(sed -n 's/.*tests passed, \([0-9]*\) tests failed out of \([0-9]*\).*/\2 \1/p' "$log" |
  awk '{ total += $1; failed += $2 } END { print total - failed " passed, " failed+0 " failed" }')
echo "$passed"
