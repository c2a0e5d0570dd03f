#!/usr/bin/env bash
# scripts/windows/package.sh BUILD_DIR: packages the Windows build in BUILD_DIR
# twice, as a portable zip (a Velmora folder: the program, its licence and the
# licences of what it links and carries) and as an NSIS installer
# (packaging/windows/velmora.nsi), both in BUILD_DIR/package. Prints their paths.
set -euo pipefail

build=$(cd "$1" && pwd)
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
case "$(sed -n "s/^CMAKE_TOOLCHAIN_FILE:[A-Z]*=//p" "$build/CMakeCache.txt")" in
  */x86_64-w64-mingw32.cmake) arch=x64 ;;
  *) arch=x86 ;;
esac
out=$build/package
stage=$out/Velmora
rm -rf "$out"
mkdir -p "$out"
cmake --install "$build" --prefix "$stage" --strip >/dev/null

name=Velmora-$version-windows-$arch
# Stored in a fixed order with the source date of the tree, so that one tree
# gives one zip.
epoch=$(git -C "$root" log -1 --format=%ct 2>/dev/null || date +%s)
find "$stage" -exec touch -h -d "@$epoch" {} +
(cd "$out" && find Velmora | LC_ALL=C sort | TZ=UTC zip -X -q -D "$name.zip" -@)
makensis -V2 -DVERSION="$version" -DARCH="$arch" -DSTAGE="$stage" -DOUTFILE="$out/$name-setup.exe" \
  "$root/packaging/windows/velmora.nsi" >&2
echo "$out/$name.zip"
echo "$out/$name-setup.exe"
