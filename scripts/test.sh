#!/usr/bin/env bash
# Builds and runs every test: the debug build (warnings are errors), the command line and the
# core with the GUI off (no Qt Widgets needed), the Windows cross build of the core and the
# command line with its tests run under Wine, the window's Windows build with its tests under
# Wine and its package, the same tests as the first under AddressSanitizer and UBSan, and each
# fuzz target for a short bounded time. Every step runs even when an earlier test run
# failed; each step's wall time is printed, the closing line counts the test entries of all runs,
# and any failure fails the script. Compiles go through ccache (cmake/CompilerCache.cmake).
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${CORVANTA_SKIP_INSTALL:-0}" != 1 ]; then
  bash scripts/install-test-deps.sh
fi
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp
jobs=$(nproc)
log=$(mktemp)
trap 'rm -f "$log" "$log.run" "$log.times" "$log.failed"' EXIT
: >"$log.failed"
failed_runs=0
started=$SECONDS

# step TITLE: ends the step before (its wall time noted) and starts the next one.
step_title=""
step_started=$SECONDS
step() {
  if [ -n "$step_title" ]; then
    printf '%5d s  %s\n' $((SECONDS - step_started)) "$step_title" | tee -a "$log.times"
  fi
  step_title=$1
  step_started=$SECONDS
  [ -z "$1" ] || echo "== $1"
}

# run_tests PRESET [CTEST ARGUMENTS]: ctest of one preset, its summary kept for the closing line.
run_tests() {
  local summary status=0
  ctest --preset "$1" -j "$jobs" "${@:2}" | tee "$log.run" || status=$?
  summary=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log.run" | tail -n 1 || true)
  if [ -z "$summary" ]; then
    # ctest could not even list the tests: count the run as one failure.
    echo "0% tests passed, 1 tests failed out of 1" >>"$log"
  else
    echo "$summary" >>"$log"
  fi
  # The names of failed tests are repeated at the end, where a reader of a long log looks first.
  sed -n '/^The following tests FAILED:/,/^$/p' "$log.run" | grep -E '^[[:space:]]+[0-9]+ - ' |
    sed "s/^[[:space:]]*/  $1: /" >>"$log.failed" || true
  rm -f "$log.run"
  [ "$status" = 0 ] || failed_runs=$((failed_runs + 1))
}

# failed_entry WHAT: a check that is no CTest run failed; it counts as one failed entry, named.
failed_entry() {
  echo "0% tests passed, 1 tests failed out of 1" >>"$log"
  echo "  $1" >>"$log.failed"
  failed_runs=$((failed_runs + 1))
}

# build_and_test PRESET: configure, build and run the tests of one preset.
build_and_test() {
  cmake --preset "$1" >/dev/null
  cmake --build --preset "$1" -j "$jobs"
  run_tests "$1"
}

step "debug build"
build_and_test dev

step "command line and core, GUI off (optimised)"
build_and_test core

step "Windows build (MinGW-w64, tests under Wine)"
# The certificate tests meet test peers, the request routine's tests a server with a proxy, and
# the collectors' and the store's tests a simulator, that run as Linux programs of the core build
# (the last two with a control channel).
cmake --preset win64 -DCORVANTA_LINUX_TEST_PEERS="$PWD/build/core/tests/net/corvanta-test-peers" \
  -DCORVANTA_LINUX_TEST_REQUEST_SERVER="$PWD/build/core/tests/net/corvanta-test-request-server" \
  -DCORVANTA_LINUX_TEST_SIMULATOR="$PWD/build/core/tests/remote/corvanta-test-simulator" >/dev/null
cmake --build --preset win64 -j "$jobs"
# A fresh Wine prefix is made once, before the tests start side by side.
sh scripts/wine-prefix.sh "$PWD/build/win64/wine"
# Wine itself now and then faults or loses an event on a loaded machine (a page fault inside its
# ntdll, once in many runs of the Credential Manager's test): under Wine a failed test runs once
# more, and the log keeps both runs. On Linux every test must pass the first time.
wine_retry=(--repeat until-pass:2)
run_tests win64 "${wine_retry[@]}"

step "corvanta.exe under Wine against a simulator: compared with corvanta, and the command line's cases"
cmake --preset core -DCORVANTA_WIN64_CORVANTA="$PWD/build/win64/cli/corvanta.exe" >/dev/null
cmake --build --preset core -j "$jobs"
sh scripts/wine-prefix.sh "$PWD/build/core/tests/cli/wine"
run_tests core -R '^corvanta_wine_cli_(test|suite)' "${wine_retry[@]}"

step "The window for Windows (Qt cross-built, its tests under Wine) and its package"
# Qt for Windows comes from the machine's cache; only a machine without it builds it (long).
bash scripts/build-win64-qt.sh
cmake --preset win64-gui \
  -DCORVANTA_LINUX_TEST_SIMULATOR="$PWD/build/core/tests/remote/corvanta-test-simulator" \
  -DCORVANTA_LINUX_CORVANTA="$PWD/build/core/cli/corvanta" >/dev/null
cmake --build --preset win64-gui -j "$jobs"
run_tests win64-gui "${wine_retry[@]}"
# The package, unpacked into a clean Wine prefix, starts to the disclaimer gate.
bash scripts/package-win64.sh --check || failed_entry "package: scripts/package-win64.sh --check"

step "AddressSanitizer and UBSan build"
build_and_test asan

step "fuzz targets, ${CORVANTA_FUZZ_SECONDS:-20} s each"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs"
# A finding counts as one failed entry; the later steps still run.
if ! bash scripts/run-fuzzers.sh "${CORVANTA_FUZZ_SECONDS:-20}" | tee "$log.run"; then
  failed_entry "fuzz: $(sed -n 's/^-- \(.*\) FOUND A FAULT.*/\1/p' "$log.run" | paste -sd ' ' -)"
fi

step ""
echo "Wall time per step:"
cat "$log.times"
printf '%5d s  in all\n' $((SECONDS - started))
command -v ccache >/dev/null && CCACHE_DIR=${CORVANTA_CCACHE_DIR:-/var/cache/corvanta/ccache} ccache --show-stats 2>/dev/null | grep -E 'Hits|Misses' | head -n 3 || true

# One closing line for all test runs: "N passed, N failed", N counting CTest entries.
sed -n 's/^[0-9]*% tests passed, \([0-9]*\) tests\{0,1\} failed out of \([0-9]*\).*/\2 \1/p' "$log" |
  awk '{ total += $1; failed += $2 } END { print total - failed " passed, " failed + 0 " failed" }'
if [ -s "$log.failed" ]; then
  echo "Failed:"
  cat "$log.failed"
fi
[ "$failed_runs" = 0 ]
