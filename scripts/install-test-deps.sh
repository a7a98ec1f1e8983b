#!/usr/bin/env bash
# Installs what the tests, the benchmarks, the fuzzers and the Windows build need on top of
# scripts/install-deps.sh, and builds the Windows build's libraries (scripts/build-win64-deps.sh).
# Safe to run again: apt-get skips what is already there, the libraries are cached.
set -euo pipefail
here=$(dirname "$0")
bash "$here/install-deps.sh"
export DEBIAN_FRONTEND=noninteractive
apt-get install -y --no-install-recommends \
  clang libclang-rt-14-dev qt6-tools-dev qt6-tools-dev-tools \
  libgtest-dev libgmock-dev libbenchmark-dev rapidjson-dev libsimdjson-dev python3-openpyxl \
  g++-mingw-w64-x86-64-posix mingw-w64-tools wine wine64 dpkg-dev tcl x11-utils x11-apps netpbm xdotool xclip stress
# The Windows build's libraries, from Debian's source packages (cached; see the script).
bash "$here/build-win64-deps.sh"
