#!/usr/bin/env bash
# Installs the Debian packages that building and running the program need: the compiler and
# CMake, Qt 6 with Qt WebEngine, libcurl, OpenSSL and the other libraries, the fonts, Xvfb, and
# ccache. The tests, the fuzzers and the Windows build need more: scripts/install-test-deps.sh.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail
if [ "$(id -u)" -ne 0 ]; then
  echo "install-deps.sh: run as root (it calls apt-get)" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update
apt-get install -y --no-install-recommends \
  build-essential cmake ninja-build pkg-config git ca-certificates curl ccache \
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins qt6-translations-l10n libgl-dev qtkeychain-qt6-dev \
  qt6-webengine-dev qt6-webchannel-dev libqt6webenginecore6-bin libqt6webengine6-data \
  libcurl4-openssl-dev libssl-dev openssl libcpp-httplib-dev libsqlite3-dev libxlsxwriter-dev \
  nlohmann-json3-dev \
  fonts-noto-cjk fonts-noto-color-emoji xvfb xauth dbus-x11
