#!/usr/bin/env bash
# Cross-builds the libraries the Windows build needs and Debian ships only for Linux (libcurl
# with Schannel, SQLite, zlib, libxlsxwriter, GoogleTest, Google Benchmark) from Debian's own
# source packages, static, into ${CORVANTA_WIN64_DEPS:-/var/cache/corvanta/win64-deps}/<versions>/,
# and points "current" there. The deb-src entry lives in a temporary apt configuration: the
# machine's apt sources and lists stay as they were. A second run with the same versions does nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
tree=$PWD
cache=${CORVANTA_WIN64_DEPS:-/var/cache/corvanta/win64-deps}
host=x86_64-w64-mingw32
packages=(curl sqlite3 zlib libxlsxwriter googletest benchmark)
jobs=$(nproc)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A private apt configuration: the machine's deb entries turned into deb-src ones.
mkdir -p "$work/apt/lists/partial" "$work/apt/parts" "$work/apt/cache/archives/partial"
for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
  [ -f "$file" ] || continue
  case "$file" in
    *.list) sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$file" >>"$work/apt/sources.list" ;;
    *.sources) sed 's/^Types:.*/Types: deb-src/' "$file" >"$work/apt/parts/$(basename "$file")" ;;
  esac
done
touch "$work/apt/sources.list"
apt_options=(-o "Dir::Etc::SourceList=$work/apt/sources.list" -o "Dir::Etc::SourceParts=$work/apt/parts"
  -o "Dir::State::Lists=$work/apt/lists" -o "Dir::Cache=$work/apt/cache" -o "APT::Sandbox::User=root"
  -o "Debug::NoLocking=1")
apt-get "${apt_options[@]}" -qq update

# The cache key: the source versions the mirror lists (and this script and the toolchain file,
# which decide how they are built), so nothing is downloaded when they are unchanged.
versions() { apt-cache "${apt_options[@]}" showsrc "$1" | sed -n 's/^Version: //p' | sort -u -r -V; }
key=$( (
  for package in "${packages[@]}"; do echo "$package $(versions "$package" | tr '\n' ' ')"; done
  sha256sum "$tree/scripts/build-win64-deps.sh" "$tree/cmake/toolchain-mingw64.cmake" | cut -c1-64
) | sha256sum | cut -c1-16)
prefix=$cache/$key
if [ -f "$prefix/.complete" ]; then
  ln -sfn "$key" "$cache/current"
  echo "build-win64-deps.sh: up to date ($prefix)"
  exit 0
fi

echo "build-win64-deps.sh: building into $prefix"
rm -rf "$prefix"
mkdir -p "$prefix/lib/pkgconfig" "$prefix/include"
cd "$work"
# The newest version the mirror serves (a security update may be listed before its files are).
for package in "${packages[@]}"; do
  fetched=0
  for version in $(versions "$package"); do
    if apt-get "${apt_options[@]}" -qq source "$package=$version" >/dev/null 2>&1; then
      echo "build-win64-deps.sh: $package $version"
      fetched=1
      break
    fi
  done
  if [ "$fetched" != 1 ]; then
    echo "build-win64-deps.sh: no source of $package could be fetched" >&2
    exit 1
  fi
done
toolchain=(-G Ninja -DCMAKE_TOOLCHAIN_FILE="$tree/cmake/toolchain-mingw64.cmake" -DCORVANTA_WIN64_PREFIX="$prefix"
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF)

# zlib: libxlsxwriter writes its zip through it.
(
  cd zlib-*/
  # Debian's source has no Windows makefile: the library is its C files.
  for source in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate inftrees \
    trees uncompr zutil; do
    $host-gcc-posix -O2 -c "$source.c" -o "$source.o"
  done
  $host-ar rcs "$prefix/lib/libz.a" ./*.o
  cp zlib.h zconf.h "$prefix/include/"
  version=$(sed -n 's/^#define ZLIB_VERSION "\(.*\)"/\1/p' zlib.h)
  printf 'prefix=%s\nName: zlib\nDescription: zlib\nVersion: %s\nLibs: -L${prefix}/lib -lz\nCflags: -I${prefix}/include\n' \
    "$prefix" "$version" >"$prefix/lib/pkgconfig/zlib.pc"
)

# SQLite: the amalgamation is generated natively (tclsh), then compiled for Windows.
(
  cd sqlite3-*/
  mkdir native && cd native
  ../configure -q >/dev/null
  make -s sqlite3.c >/dev/null
  $host-gcc-posix -O2 -DSQLITE_THREADSAFE=1 -DSQLITE_ENABLE_FTS5=0 -DSQLITE_OMIT_LOAD_EXTENSION -c sqlite3.c -o sqlite3.o
  $host-ar rcs "$prefix/lib/libsqlite3.a" sqlite3.o
  cp sqlite3.h sqlite3ext.h "$prefix/include/"
  version=$(sed -n 's/^#define SQLITE_VERSION *"\(.*\)"/\1/p' sqlite3.h)
  printf 'prefix=%s\nName: SQLite\nDescription: SQL database engine\nVersion: %s\nLibs: -L${prefix}/lib -lsqlite3\nCflags: -I${prefix}/include\n' \
    "$prefix" "$version" >"$prefix/lib/pkgconfig/sqlite3.pc"
)

# libcurl: Schannel (the system's TLS and roots), HTTP and HTTPS only.
(
  cd curl-*/
  cmake -S . -B build "${toolchain[@]}" -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF -DHTTP_ONLY=ON \
    -DCURL_USE_LIBSSH2=OFF -DCURL_USE_LIBPSL=OFF -DCURL_ZLIB=OFF -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF \
    -DUSE_NGHTTP2=OFF -DUSE_LIBIDN2=OFF -DENABLE_MANUAL=OFF -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF \
    -DCURL_DISABLE_LDAP=ON -DCURL_DISABLE_LDAPS=ON -DENABLE_UNICODE=ON >/dev/null
  cmake --build build -j "$jobs" >/dev/null
  cmake --install build >/dev/null
)

# libxlsxwriter with its own bundled minizip over the zlib above.
(
  cd libxlsxwriter-*/
  cmake -S . -B build "${toolchain[@]}" -DZLIB_ROOT="$prefix" -DUSE_SYSTEM_MINIZIP=OFF -DBUILD_TESTS=OFF \
    -DBUILD_EXAMPLES=OFF >/dev/null
  cmake --build build -j "$jobs" >/dev/null
  cmake --install build >/dev/null
  version=$(sed -n 's/^#define LXW_VERSION *"\(.*\)"/\1/p' include/xlsxwriter.h)
  printf 'prefix=%s\nName: libxlsxwriter\nDescription: Excel workbooks\nVersion: %s\nRequires.private: zlib\nLibs: -L${prefix}/lib -lxlsxwriter -lz\nCflags: -I${prefix}/include\n' \
    "$prefix" "$version" >"$prefix/lib/pkgconfig/xlsxwriter.pc"
)

# GoogleTest and GoogleMock.
(
  cd googletest-*/
  cmake -S . -B build "${toolchain[@]}" -Dgtest_force_shared_crt=ON >/dev/null
  cmake --build build -j "$jobs" >/dev/null
  cmake --install build >/dev/null
)

# Google Benchmark: the window's benchmark runs under Wine beside the Linux figures. Debian's
# source takes its version from nobody (GIT_VERSION 0.0.0: the project's own), and the checks
# that would run a test program cannot in a cross build: what MinGW's library has is given.
(
  cd benchmark-*/
  cmake -S . -B build "${toolchain[@]}" -DBENCHMARK_ENABLE_TESTING=OFF -DBENCHMARK_ENABLE_GTEST_TESTS=OFF \
    -DBENCHMARK_ENABLE_WERROR=OFF -DBENCHMARK_ENABLE_INSTALL=ON -DGIT_VERSION=0.0.0 -DHAVE_STD_REGEX=ON \
    -DHAVE_STEADY_CLOCK=ON >/dev/null 2>&1
  cmake --build build -j "$jobs" >/dev/null
  cmake --install build >/dev/null
)

touch "$prefix/.complete"
ln -sfn "$key" "$cache/current"
# Older version sets are of no further use; the Qt builds beside them are build-win64-qt.sh's.
find "$cache" -mindepth 1 -maxdepth 1 -type d ! -name "$key" ! -name 'qt6-*' -exec rm -rf {} +
echo "build-win64-deps.sh: done ($prefix)"
