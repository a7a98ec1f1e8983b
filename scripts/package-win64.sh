#!/usr/bin/env bash
# Makes build/Corvanta-win64-<version>.zip from the window's Windows build (preset win64-gui):
# main.exe and corvanta.exe, exactly the DLLs they and the Qt plugins they load import (read
# from their import tables with objdump, the way windeployqt would for a native build), the
# windows platform plugin and the Windows style, Qt's Chinese translations, the deployment
# example and a short 使用说明.txt. Everything is stripped. Prints the zip's path and size.
# With --check it then unpacks the zip into an empty folder and starts its main.exe under Wine,
# in a new prefix, with no DLL but those in the package, up to the disclaimer gate.
set -euo pipefail
cd "$(dirname "$0")/.."
check=0
if [ "${1:-}" = --check ]; then
  check=1
  shift
fi
build=${1:-build/win64-gui}
deps=${CORVANTA_WIN64_DEPS:-/var/cache/corvanta/win64-deps}
qt=$(readlink -f "$deps/qt6-current")
host=x86_64-w64-mingw32
for program in app/main.exe cli/corvanta.exe; do
  if [ ! -f "$build/$program" ]; then
    echo "package-win64.sh: $build/$program is missing: cmake --preset win64-gui && cmake --build --preset win64-gui" >&2
    exit 1
  fi
done
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$build/CMakeCache.txt")
name=Corvanta-win64-${version:-0}
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
out=$stage/$name
mkdir -p "$out/platforms" "$out/styles" "$out/translations"

# Where a DLL an import names may come from; anything found in none of them is Windows' own.
search=("$qt/bin" "$(dirname "$($host-g++-posix -print-file-name=libstdc++-6.dll)")"
  "$(dirname "$(readlink -f "$($host-g++-posix -print-file-name=libwinpthread-1.dll)")")")
imports() { $host-objdump -p "$1" | sed -n 's/^[[:space:]]*DLL Name: //p'; }
# deploy FILE: FILE's imports found in the search folders, and theirs, copied beside main.exe.
deploy() {
  local dll folder
  for dll in $(imports "$1"); do
    [ -e "$out/$dll" ] && continue
    for folder in "${search[@]}"; do
      if [ -f "$folder/$dll" ]; then
        cp "$folder/$dll" "$out/$dll"
        deploy "$out/$dll"
        break
      fi
    done
  done
}

cp "$build/app/main.exe" "$build/cli/corvanta.exe" "$out/"
cp "$qt/plugins/platforms/qwindows.dll" "$out/platforms/"
cp "$qt/plugins/styles/qwindowsvistastyle.dll" "$out/styles/"
for file in "$out"/*.exe "$out"/platforms/*.dll "$out"/styles/*.dll; do deploy "$file"; done
cp "$qt"/translations/*.qm "$out/translations/"
cp resources/deployment.example.ini "$out/"
cp resources/使用说明.txt "$out/"
find "$out" \( -name '*.exe' -o -name '*.dll' \) -exec $host-strip --strip-unneeded {} +

mkdir -p build
zip_file=$PWD/build/$name.zip
rm -f "$zip_file"
# Names in UTF-8 with the zip's UTF-8 flag, so Windows shows 使用说明.txt as it is.
(cd "$stage" && LC_ALL=C.UTF-8 cmake -E tar cf "$zip_file" --format=zip "$name")
echo "package-win64.sh: $zip_file ($(du -k "$zip_file" | cut -f1) KiB; $(find "$out" -type f | wc -l) files)"
if [ "$check" = 1 ]; then
  unpacked=$PWD/build/package-check
  rm -rf "$unpacked"
  mkdir -p "$unpacked"
  (cd "$unpacked" && cmake -E tar xf "$zip_file")
  CORVANTA_WINE_OWN_DLLS_ONLY=1 sh tests/app/wine-gate-smoke.sh "$PWD/scripts/wine-with-qt.sh" "$unpacked/wine" \
    "$unpacked/$name/main.exe"
fi
