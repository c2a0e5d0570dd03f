#!/usr/bin/env bash
# scripts/windows/third_party.sh [x86_64|i686]: builds, for Windows, the
# libraries Velmora links (Qt's qtbase, static; Highway; GoogleTest; the libm
# subset of scripts/windows/libm) from Debian's source packages with Debian's
# MinGW-w64, installs them into one prefix and prints its path on the last
# line. The prefix lives in the user's cache, outside the tree, named by a key
# of everything that decides its contents (the source packages' versions, this
# script and the toolchain files with their flags, the compiler's version), so
# that a second run finds it and only says where it is. Needs the packages and
# the deb-src entry that `scripts/velmora.sh windows` installs.
set -euo pipefail

arch=${1:-x86_64}
case "$arch" in
  x86_64|i686) ;;
  *) echo "usage: $0 [x86_64|i686]" >&2; exit 2 ;;
esac
triplet=$arch-w64-mingw32
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
home=${HOME:-$(getent passwd "$(id -u)" | cut -d: -f6)}
cache=${XDG_CACHE_HOME:-$home/.cache}/velmora-windows
jobs=$(nproc)

# The source packages, fetched once (apt-get source checks their hashes).
sources=$cache/sources
packages=(qt6-base highway googletest musl)
mkdir -p "$sources"
for p in "${packages[@]}"; do
  if ! compgen -G "$sources/${p}_*.dsc" >/dev/null; then
    # Root's download cannot be sandboxed as apt's own user, which apt says.
    if ! (cd "$sources" && apt-get source --download-only -qq "$p" 2>&1) | { grep -v unsandboxed || true; } >&2 ||
      ! compgen -G "$sources/${p}_*.dsc" >/dev/null; then
      echo "apt-get source $p failed (is there a deb-src entry? scripts/velmora.sh windows adds one)" >&2
      exit 1
    fi
  fi
done
orig() { local f; f=$(compgen -G "$sources/${1}_*.orig.tar.*" | grep -v '\.asc$' | sort | tail -1); echo "$f"; }

# The configure flags of each library; with the rest of what decides the
# builds they make the cache key. layout counts changes to what this script
# installs besides (bump it with them).
layout=1
hwy_flags=(-DHWY_ENABLE_TESTS=OFF -DHWY_ENABLE_EXAMPLES=OFF -DHWY_ENABLE_CONTRIB=OFF -DHWY_ENABLE_INSTALL=ON
           -DHWY_FORCE_STATIC_LIBS=ON)
gtest_flags=(-Dgtest_force_shared_crt=OFF)
# Qt: Core, Gui, Widgets and Test, with the windows, offscreen and minimal
# platform plugins; what Velmora does not use is off, and the third-party
# libraries are Qt's bundled copies. The host tools are Debian's
# (qt6-base-dev-tools). The dfsg tarball has no Wintab headers (hence no
# tablet events); without Direct2D, DirectWrite 3 must go too, or every
# program misses QWindowsDirectWriteFontDatabase at link time.
qt_flags=(-DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
          -DQt6HostInfo_DIR=/usr/lib/x86_64-linux-gnu/cmake/Qt6HostInfo
          -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF
          -DFEATURE_dbus=OFF -DFEATURE_opengl=OFF -DINPUT_opengl=no -DFEATURE_vulkan=OFF -DFEATURE_network=OFF
          -DFEATURE_sql=OFF -DFEATURE_xml=OFF -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF
          -DFEATURE_icu=OFF -DFEATURE_zstd=OFF -DFEATURE_jpeg=OFF -DFEATURE_gif=OFF
          -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF -DFEATURE_freetype=ON -DFEATURE_system_freetype=OFF
          -DFEATURE_harfbuzz=ON -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_pcre2=OFF
          -DFEATURE_system_doubleconversion=OFF -DFEATURE_tabletevent=OFF -DFEATURE_direct2d=OFF
          -DFEATURE_directwrite3=OFF)
key=$({
  echo "layout $layout" "${hwy_flags[@]}" "${gtest_flags[@]}" "${qt_flags[@]}"
  cat "$root/cmake/mingw-w64-common.cmake" "$root/cmake/$triplet.cmake"
  find "$root/scripts/windows/libm" -type f | LC_ALL=C sort | xargs cat
  for p in "${packages[@]}"; do basename "$(compgen -G "$sources/${p}_*.dsc" | sort | tail -1)"; done
  "$triplet-g++-posix" --version | head -1
  dpkg-query -W -f='${Package} ${Version}\n' qt6-base-dev-tools
} | sha256sum | cut -c1-16)
prefix=$cache/$triplet-$key
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

work=$cache/build-$triplet-$key
rm -rf "$work" "$prefix"
mkdir -p "$work"
log=$work/build.log
echo "Building Qt, Highway, GoogleTest and the libm subset for $triplet into $prefix (log: $log)" >&2
toolchain=(-G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/$triplet.cmake" -DVELMORA_WINDOWS_PREFIX="$prefix"
           -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF -DCMAKE_INSTALL_PREFIX="$prefix")

# unpack PACKAGE: unpacks the source package with Debian's patches, as its
# Linux build has them (Highway's install its CMake package, for one), into
# $work and prints the folder it made.
unpack() {
  local dsc
  dsc=$(compgen -G "$sources/${1}_*.dsc" | sort | tail -1)
  dpkg-source --no-check -x "$dsc" "$work/$1" >/dev/null
  echo "$work/$1"
}
# unpack_upstream PACKAGE: the same, the upstream tarball alone.
unpack_upstream() {
  local tarball top
  tarball=$(orig "$1")
  top=$(tar tf "$tarball" | head -1 | cut -d/ -f1)
  tar -C "$work" -xf "$tarball"
  echo "$work/$top"
}

# step LABEL COMMAND...: runs a build step with its output in the log, and
# shows the log's end when it fails.
step() {
  local label=$1 start=$SECONDS
  shift
  if ! "$@" >>"$log" 2>&1; then
    tail -40 "$log" >&2
    echo "$label failed; its log: $log" >&2
    exit 1
  fi
  echo "  $label: $((SECONDS - start)) s" >&2
}

cmake_project() {  # cmake_project SOURCE BUILD ARG...: configures, builds, installs
  local source=$1 build=$2
  shift 2
  cmake -S "$source" -B "$build" "${toolchain[@]}" "$@" &&
    cmake --build "$build" -j "$jobs" && cmake --install "$build"
}

# The libm subset: glibc's bits for pow and fma (scripts/windows/libm/README).
step "libm subset" "$root/scripts/windows/libm/build.sh" "$triplet" "$(unpack musl)" "$work/libm" "$prefix"

step "Highway" cmake_project "$(unpack highway)" "$work/hwy-build" "${hwy_flags[@]}"
step "GoogleTest" cmake_project "$(unpack googletest)" "$work/gtest-build" "${gtest_flags[@]}"
# Qt from its upstream tarball: Debian's patches are for Debian's own systems.
step "Qt" cmake_project "$(unpack_upstream qt6-base)" "$work/qt-build" "${qt_flags[@]}"

# The licences the zip and the installer ship beside the program.
licences=$prefix/share/licences
mkdir -p "$licences"
cp "$work"/qtbase-*/LICENSES/LGPL-3.0-only.txt "$licences/Qt-LGPL-3.0-only.txt"
cp "$work"/qtbase-*/LICENSES/GPL-3.0-only.txt "$licences/Qt-GPL-3.0-only.txt"
for third in freetype harfbuzz-ng libpng zlib pcre2 double-conversion md4c; do
  for f in "$work"/qtbase-*/src/3rdparty/"$third"/{LICENSE*,COPYING*,FTL.TXT,docs/FTL.TXT,LICENCE*}; do
    [ -f "$f" ] && cp "$f" "$licences/Qt-3rdparty-$third-$(basename "$f")"
  done
done
cp "$work/highway/LICENSE" "$licences/Highway-LICENSE"
cp "$work/musl/COPYRIGHT" "$licences/musl-COPYRIGHT"

rm -rf "$work"
touch "$prefix/.complete"
echo "$prefix"
