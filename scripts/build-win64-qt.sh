#!/usr/bin/env bash
# Cross-builds Qt (Core, Gui, Widgets, Test, the windows and offscreen platform plugins and the
# Windows style) for 64-bit Windows from Debian's own qt6-base source, the same version as the
# machine's Qt, whose moc, rcc and uic the build uses. Shared: the DLLs go beside main.exe.
# It installs into ${CORVANTA_WIN64_DEPS:-/var/cache/corvanta/win64-deps}/qt6-<key>/ with Qt's
# Chinese translations and points "qt6-current" there; the key covers the source version, this
# script and the compilers, so a second run does nothing. An interrupted build resumes where it
# stopped. The compiles run under nice: the build takes the better part of an hour.
set -euo pipefail
cd "$(dirname "$0")/.."
tree=$PWD
cache=${CORVANTA_WIN64_DEPS:-/var/cache/corvanta/win64-deps}
host=x86_64-w64-mingw32
jobs=${CORVANTA_QT_JOBS:-2}
translations=/usr/share/qt6/translations

installed() { dpkg-query -W -f='${Version}' "$1" 2>/dev/null || true; }
# The host tools and the Windows libraries must come from one version.
version=$(installed qt6-base-dev)
if [ -z "$version" ]; then
  echo "build-win64-qt.sh: qt6-base-dev is not installed (its moc, rcc and uic build the Windows Qt)" >&2
  exit 1
fi
for file in qt_zh_CN.qm qtbase_zh_CN.qm; do
  if [ ! -f "$translations/$file" ]; then
    echo "build-win64-qt.sh: $translations/$file is missing (package qt6-translations-l10n)" >&2
    exit 1
  fi
done

key=$( (
  echo "qt6-base $version"
  echo "translations $(installed qt6-translations-l10n)"
  for package in g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev binutils-mingw-w64-x86-64; do
    echo "$package $(installed "$package")"
  done
  $host-g++-posix --version | head -n 1
  # The commands of this script, not its comments.
  grep -v '^[[:space:]]*#' "$tree/scripts/build-win64-qt.sh" | sha256sum | cut -c1-64
) | sha256sum | cut -c1-16)
prefix=$cache/qt6-$key
if [ -f "$prefix/.complete" ]; then
  ln -sfn "qt6-$key" "$cache/qt6-current"
  echo "build-win64-qt.sh: up to date ($prefix)"
  exit 0
fi
started=$(date +%s)

# The work folder (about 1 GB) stays until the install is complete, so a second run after an
# interruption goes on from the objects already built. It lives outside the cache folder, which
# build-win64-deps.sh prunes.
work=${CORVANTA_QT_WORK:-/var/tmp/corvanta-qt6-$key}
echo "build-win64-qt.sh: building Qt $version into $prefix (work folder $work)"
mkdir -p "$work"
cd "$work"

if [ ! -f source/.extracted ]; then
  rm -rf source apt
  # A private apt configuration: the machine's deb entries turned into deb-src ones; the
  # machine's own sources and lists stay as they were.
  mkdir -p apt/lists/partial apt/parts apt/cache/archives/partial
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] || continue
    case "$file" in
      *.list) sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$file" >>apt/sources.list ;;
      *.sources) sed 's/^Types:.*/Types: deb-src/' "$file" >"apt/parts/$(basename "$file")" ;;
    esac
  done
  touch apt/sources.list
  apt_options=(-o "Dir::Etc::SourceList=$work/apt/sources.list" -o "Dir::Etc::SourceParts=$work/apt/parts"
    -o "Dir::State::Lists=$work/apt/lists" -o "Dir::Cache=$work/apt/cache" -o "APT::Sandbox::User=root"
    -o "Debug::NoLocking=1")
  apt-get "${apt_options[@]}" -qq update
  mkdir download
  if ! (cd download && apt-get "${apt_options[@]}" -qq source --download-only "qt6-base=$version" >/dev/null); then
    echo "build-win64-qt.sh: the source of qt6-base $version could not be fetched" >&2
    exit 1
  fi
  dpkg-source -x download/qt6-base_*.dsc source >/dev/null
  rm -rf download apt
  touch source/.extracted
fi

# The Qt libraries link the MinGW runtime as DLLs (deployed beside them); only the system
# folder of the cross compiler is searched, never the machine's own libraries.
cat >toolchain.cmake <<EOF
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER $host-gcc-posix)
set(CMAKE_CXX_COMPILER $host-g++-posix)
set(CMAKE_RC_COMPILER $host-windres)
set(CMAKE_AR /usr/bin/$host-gcc-ar-posix)
set(CMAKE_RANLIB /usr/bin/$host-gcc-ranlib-posix)
set(CMAKE_FIND_ROOT_PATH /usr/$host)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
EOF

# Only what the window and its tests use. The +dfsg source has no wintab (tablet events); no
# OpenGL of any kind (dynamic OpenGL stays on unless all three are off); the offscreen plugin
# needs FreeType (the bundled one); direct2d1_1 off skips only the Direct2D plugin and keeps
# the DirectWrite font engine.
if [ ! -f build/build.ninja ]; then
  nice -n 10 cmake -G Ninja -S source -B build -DCMAKE_TOOLCHAIN_FILE="$work/toolchain.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DQT_HOST_PATH=/usr \
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake -DQT_QMAKE_TARGET_MKSPEC=win32-g++ \
    -DBUILD_SHARED_LIBS=ON -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
    -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DFEATURE_concurrent=OFF \
    -DFEATURE_xml=OFF -DFEATURE_printsupport=OFF \
    -DINPUT_opengl=no -DFEATURE_opengl=OFF -DFEATURE_opengl_dynamic=OFF -DFEATURE_dynamicgl=OFF \
    -DFEATURE_vulkan=OFF -DFEATURE_direct2d1_1=OFF -DFEATURE_tabletevent=OFF -DFEATURE_pkg_config=OFF \
    -DFEATURE_system_zlib=OFF -DFEATURE_zstd=OFF -DFEATURE_icu=OFF -DFEATURE_jpeg=OFF \
    -DFEATURE_freetype=ON >configure.log 2>&1 || {
    tail -n 40 configure.log >&2
    rm -f build/build.ninja
    exit 1
  }
fi
nice -n 10 cmake --build build -j "$jobs" >build.log 2>&1 || {
  grep -m 20 -B 2 -A 8 'error:\|FAILED:' build.log >&2 || tail -n 40 build.log >&2
  exit 1
}
rm -rf "$prefix"
cmake --install build >install.log 2>&1
mkdir -p "$prefix/translations"
cp "$translations/qt_zh_CN.qm" "$translations/qtbase_zh_CN.qm" "$prefix/translations/"
echo "build-win64-qt.sh: built in $(($(date +%s) - started)) s, installed $(du -sm "$prefix" | cut -f1) MB"

touch "$prefix/.complete"
ln -sfn "qt6-$key" "$cache/qt6-current"
cd "$cache"
rm -rf "$work"
# Older Qt builds are of no further use.
find "$cache" -mindepth 1 -maxdepth 1 -type d -name 'qt6-*' ! -name "qt6-$key" -exec rm -rf {} +
echo "build-win64-qt.sh: done ($prefix)"
