#!/usr/bin/env bash
# Installs every Debian package the build, the tests, the benchmarks and the fuzzers need, and
# builds the Windows cross build's libraries (scripts/build-win64-deps.sh).
# Safe to run again: apt-get skips what is already there.
set -euo pipefail
if [ "$(id -u)" -ne 0 ]; then
  echo "install-deps.sh: run as root (it calls apt-get)" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update
apt-get install -y --no-install-recommends \
  build-essential cmake ninja-build pkg-config git ca-certificates curl \
  clang libclang-rt-14-dev \
  qt6-base-dev qt6-base-dev-tools qt6-tools-dev qt6-tools-dev-tools qt6-qpa-plugins qt6-translations-l10n \
  libgl-dev qtkeychain-qt6-dev \
  libcurl4-openssl-dev libssl-dev openssl libcpp-httplib-dev libsqlite3-dev libxlsxwriter-dev python3-openpyxl \
  rapidjson-dev nlohmann-json3-dev libsimdjson-dev \
  libgtest-dev libgmock-dev libbenchmark-dev \
  qt6-webengine-dev qt6-webchannel-dev libqt6webenginecore6-bin libqt6webengine6-data \
  fonts-noto-cjk fonts-noto-color-emoji xvfb xauth dbus-x11 \
  g++-mingw-w64-x86-64-posix mingw-w64-tools wine64 dpkg-dev tcl
# The Windows build's libraries, from Debian's source packages (cached; see the script).
bash "$(dirname "$0")/build-win64-deps.sh"
