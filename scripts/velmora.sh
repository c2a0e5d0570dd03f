#!/usr/bin/env bash
# One entry point for newcomers and CI. Builds and tests are CMake presets
# (CMakePresets.json); this script installs what they need and calls them.
#   scripts/velmora.sh run          build (Release) and start Velmora
#   scripts/velmora.sh test [--keep-going] [PART...]
#                                   every part of the test suite, or the parts named (code,
#                                   release, package, asan, fuzz, tsan, arm64, windows), each
#                                   timed (docs/testing.md); --keep-going runs every part
#                                   after a failing one and names the failures at the end
#   scripts/velmora.sh bench        build and run the benchmarks (arguments go to Google Benchmark)
#   scripts/velmora.sh package      build the Debian packages (build/package/velmora_*.deb)
#   scripts/velmora.sh screenshots  take the README's pictures of the real program (docs/*.png)
#   scripts/velmora.sh windows [32] the Windows program (64-bit, or 32-bit with 32), its zip and
#                                   installer, cross-built with MinGW-w64 (README, Windows)
#   scripts/velmora.sh test-windows [32]
#                                   the same, then its tests and the installer under Wine
#   scripts/velmora.sh test-release the Release build and tests, arm64 under QEMU, the package
#                                   and its lintian
#   scripts/velmora.sh test-fresh-debian [SUITE]
#                                   test-release in a fresh root of another Debian release
#                                   (trixie, Debian 13, unless named), its package installed
#                                   into a minimal one
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
build="$root/build"
# Commands that need root run through sudo unless this is root already.
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

# What building with the Release preset (the program, its tests and
# benchmarks) and running the program need.
build_packages=(cmake ninja-build g++ qt6-base-dev libgl-dev libgtest-dev libbenchmark-dev libhwy-dev
                librsvg2-bin desktop-file-utils appstream fonts-liberation2 fonts-ipafont-gothic)
# The X server and the tools that drive it: the end-to-end test, the package
# checks and the screenshots.
x11_packages=(xvfb xauth xdotool imagemagick python3)
# What building the Debian package adds.
package_packages=(build-essential debhelper dpkg-dev)
# What only the test command needs besides: the fuzzer's compiler and runtime,
# Wayland, lintian, and the fresh roots.
test_packages=("${build_packages[@]}" "${x11_packages[@]}" "${package_packages[@]}"
               clang libclang-rt-dev weston qt6-wayland lintian mmdebstrap curl
               clang-format clang-tidy shellcheck)
# What the Windows builds add: the cross compilers, Wine, NSIS, the Qt host
# tools for the cross-built Qt, and dpkg-source for the source packages.
windows_packages=(g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix wine wine64 nsis qt6-base-dev-tools
                  dpkg-dev zip)

# install_packages PACKAGE...: installs those not installed yet, with apt-get
# as root or through sudo.
install_packages() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
}

# The Windows packages, and apt's source package lists, which
# scripts/windows/third_party.sh fetches Qt, Highway, GoogleTest and musl
# from: a deb-src entry for this release is added where apt has none.
install_windows() {
  install_packages "${build_packages[@]}" "${windows_packages[@]}"
  [ "$1" = 32 ] && install_wine32
  if [ -z "$(apt-get indextargets 'Created-By: Sources' 2>/dev/null)" ]; then
    if ! grep -rqsE '^(deb-src |Types:.*deb-src)' /etc/apt/sources.list /etc/apt/sources.list.d; then
      local suite
      suite=$(sed -n 's/^VERSION_CODENAME=//p' /etc/os-release)
      echo "Adding a deb-src entry for Debian $suite (/etc/apt/sources.list.d/velmora-deb-src.sources)"
      printf 'Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: %s %s-updates\nComponents: main\n%s\n' \
        "$suite" "$suite" "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg" |
        $sudo tee /etc/apt/sources.list.d/velmora-deb-src.sources >/dev/null
    fi
    $sudo apt-get update -qq
  fi
}

# 32-bit Wine, for the 32-bit build's tests (Debian multiarch).
install_wine32() {
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    $sudo dpkg --add-architecture i386
    $sudo apt-get update -qq
  fi
  install_packages wine32:i386
}

# windows_build [32]: the third-party libraries (cached), the Windows build of
# the program and its tests, and the zip and installer; sets windows_preset,
# windows_zip and windows_installer.
windows_build() {
  local arch=x86_64 packages
  windows_preset=windows
  if [ "${1:-}" = 32 ]; then arch=i686; windows_preset=windows32; fi
  VELMORA_WINDOWS_PREFIX=$("$root/scripts/windows/third_party.sh" "$arch" | tail -1)
  export VELMORA_WINDOWS_PREFIX
  cmake --preset "$windows_preset" >/dev/null
  "$root/scripts/windows/wine_run.sh" --prepare "$root/build-$windows_preset"
  keep_windows_tests_wine "$root/build-$windows_preset/wine-prefix"
  cmake --build --preset "$windows_preset"
  packages=$("$root/scripts/windows/package.sh" "$root/build-$windows_preset")
  windows_zip=$(echo "$packages" | sed -n 1p)
  windows_installer=$(echo "$packages" | sed -n 2p)
  echo "Zip: $windows_zip, $(du -k "$windows_zip" | cut -f1) KiB"
  echo "Installer: $windows_installer, $(du -k "$windows_installer" | cut -f1) KiB"
}

# windows_tests [32]: the Windows build (64-bit unless 32), every test program
# under Wine, and the installer installed, started, closed and uninstalled; the
# Windows part of the test command, where the Linux program (Release build)
# is there to compare the installed one with.
windows_tests() {
  timed "Windows packages" install_windows "${1:-64}"
  timed "Windows build (third-party libraries cached), zip and installer" windows_build "${1:-}"
  timed "Windows tests under Wine" ctest --preset "$windows_preset"
  stop_windows_tests_wine
  grep -h "^Instruction sets checked bit for bit" "$root/build-$windows_preset/Testing/Temporary/LastTest.log" |
    sort -u || true
  local linux_program=()
  [ -x "$build/app/velmora" ] && linux_program=("$build/app/velmora")
  timed "Windows installer check under Wine" skippable "$root/scripts/windows/installer_check.sh" \
    "$windows_installer" "${linux_program[@]}"
}

# keep_windows_tests_wine PREFIX: a Windows program that waits (cmd.exe
# reading a pipe nobody writes) keeps Wine's services running from the test
# discovery of the build to the end of the tests. Without one they stop
# whenever no test runs, and a test that starts just then gets no Windows.
windows_keeper=""
keep_windows_tests_wine() {
  [ -z "$windows_keeper" ] || return 0
  WINEPREFIX=$1 WINEDEBUG=-all setsid bash -c 'sleep 86400 | exec /usr/lib/wine/wine64 cmd.exe' \
    </dev/null >/dev/null 2>&1 &
  windows_keeper=$!
}

# Ends the keeper, and the tests' wineserver and Wine's services, which would
# outlive them by a little.
stop_windows_tests_wine() {
  local preset
  if [ -n "$windows_keeper" ]; then
    kill -- "-$windows_keeper" 2>/dev/null || true
    windows_keeper=""
  fi
  for preset in windows windows32; do
    if [ -d "$root/build-$preset/wine-prefix" ]; then
      WINEPREFIX="$root/build-$preset/wine-prefix" /usr/lib/wine/wineserver -k 2>/dev/null || true
    fi
  done
}

# The cross compiler, QEMU, and the arm64 builds (Debian multiarch) of the
# libraries sim/ and its tests link.
install_arm64() {
  if ! dpkg --print-foreign-architectures | grep -qx arm64; then
    $sudo dpkg --add-architecture arm64
  fi
  install_packages g++-aarch64-linux-gnu qemu-user-static libhwy-dev:arm64 libgtest-dev:arm64
}

# The arm64 build and tests under QEMU, or a word that the Release tests ran
# natively on an arm64 machine.
arm64_tests() {
  if [ "$(dpkg --print-architecture)" = arm64 ]; then
    echo "This machine is arm64: the Release tests above ran there natively, no emulation needed."
  else
    timed "arm64 packages" install_arm64
    timed "arm64 build and tests under QEMU" test_preset arm64
  fi
}

# build_preset NAME [LAUNCHER...]: configures and builds with the preset NAME.
build_preset() {
  local preset=$1
  shift
  cmake --preset "$preset" >/dev/null
  # The build runs the test programs too (to list their tests), hence the launcher.
  "$@" cmake --build --preset "$preset"
}

# test_preset NAME [LAUNCHER...]: builds with the preset NAME and runs its
# tests, then names the instruction sets they checked bit for bit.
test_preset() {
  local preset=$1 dir="$root/build-$1"
  [ "$preset" = release ] && dir="$build"  # as CMakePresets.json places them
  build_preset "$@"
  shift
  "$@" ctest --preset "$preset"
  grep -h "^Instruction sets checked bit for bit" "$dir/Testing/Temporary/LastTest.log" 2>/dev/null | sort -u || true
}

total_start=$SECONDS
# timed LABEL COMMAND...: runs the command, then says how long it took.
timed() {
  local label=$1 start=$SECONDS
  shift
  "$@"
  echo "== $label: $((SECONDS - start)) s"
}

# The Debian package, built by dpkg-buildpackage in a copy of this tree as it
# is (changes not yet committed included, ignored files left out), without the
# tests, which the test command runs itself. Leaves the source and binary
# packages in build/package and sets deb to the program's package and changes
# to the list of them all.
make_package() {
  local dir="$build/package" file
  rm -rf "$dir"
  mkdir -p "$dir/velmora"
  git ls-files -z --cached --others --exclude-standard | while IFS= read -r -d '' file; do
    if [ -e "$file" ]; then printf '%s\0' "$file"; fi
  done | tar --null -T - -cf - | tar -C "$dir/velmora" -xf -
  (cd "$dir/velmora" && DEB_BUILD_OPTIONS="nocheck ${DEB_BUILD_OPTIONS:-}" \
    dpkg-buildpackage -us -uc -Pnocheck -J"$(nproc)" >"$dir/build.log" 2>&1) ||
    { tail -40 "$dir/build.log" >&2; echo "dpkg-buildpackage failed; its log: $dir/build.log" >&2; return 1; }
  rm -rf "$dir/velmora"
  deb=$(echo "$dir"/velmora_*.deb)
  changes=$(echo "$dir"/velmora_*.changes)
  if ! [ -f "$deb" ] || ! [ -f "$changes" ]; then
    echo "dpkg-buildpackage made no package in $dir" >&2
    return 1
  fi
  echo "Package: $deb, $(du -k "$deb" | cut -f1) KiB; Depends: $(dpkg-deb --field "$deb" Depends)"
}

# skippable COMMAND...: runs a check that exits 77 where this machine cannot
# run it (it says why); any other failure fails.
skippable() {
  local status=0
  "$@" || status=$?
  [ "$status" -eq 0 ] || [ "$status" -eq 77 ]
}

# The Debian releases whose minimal roots the package is installed into: the
# one the package is built on and the current stable release.
fresh_suites=(bookworm trixie)
# A minimal Debian root for the fresh-root check takes a few minutes to build,
# mostly downloading and unpacking: each is built in the background, beside the builds.
declare -A fresh_root_pids=()
prepare_fresh_roots() {
  local suite dir
  for suite in "${fresh_suites[@]}"; do
    dir="$build/fresh-root-$suite"
    mkdir -p "$dir"
    rm -f "$dir/prepare.status"
    # In a process group of its own, so that clean_up can stop it with
    # mmdebstrap; its status in a file, which a part run in a subshell can
    # wait for as well as this shell.
    # shellcheck disable=SC2016  # the inner shell expands its own arguments
    setsid bash -c '"$1" --suite "$2" --prepare "$3" >"$3/prepare.log" 2>&1; echo $? >"$3/prepare.status"' \
      _ "$root/tests/package/fresh_root_check.sh" "$suite" "$dir" &
    fresh_root_pids[$suite]=$!
  done
}

# The package installed here (started on X11 and Wayland, closed, removed),
# the source and binary packages judged by lintian, and the package installed
# on each fresh root without recommends.
check_package() {
  timed "Package build (dpkg-buildpackage)" make_package
  skippable "$root/tests/package/install_check.sh" "$deb"
  skippable "$root/tests/package/lintian_check.sh" "$changes"
  local suite dir status
  for suite in "${fresh_suites[@]}"; do
    dir="$build/fresh-root-$suite"
    while ! [ -s "$dir/prepare.status" ]; do sleep 1; done
    status=$(cat "$dir/prepare.status")
    cat "$dir/prepare.log"
    [ "$status" -eq 0 ] || [ "$status" -eq 77 ] || return 1
    skippable "$root/tests/package/fresh_root_check.sh" --suite "$suite" "$deb" "$dir"
  done
}


# The fuzz run keeps one core busy for a minute, whatever the other does: it
# runs beside the sanitizer build and tests, its report shown when they end.
fuzz_pid=""
start_fuzzing() {
  timed "Fuzzing (beside the sanitizers)" test_preset fuzz >"$build/fuzz-part.log" 2>&1 &
  fuzz_pid=$!
}
finish_fuzzing() {
  local status=0
  wait "$fuzz_pid" || status=$?
  fuzz_pid=""
  cat "$build/fuzz-part.log"
  return "$status"
}

# Whatever the test command leaves behind when it ends, also on a failure.
clean_up() {
  local pid
  for pid in "${fresh_root_pids[@]}"; do kill -- "-$pid" 2>/dev/null || true; done
  [ -z "$fuzz_pid" ] || kill "$fuzz_pid" 2>/dev/null || true
  stop_windows_tests_wine
}

# The parts of the test command, in the order they run.
test_parts=(code release package asan fuzz tsan arm64 windows)

# The code's own gates; clang-tidy reads the Release preset's compile
# commands and the window's sources include the headers Qt generates from the
# form, so the preset is configured and those headers made first.
code_checks() {
  cmake --preset release >/dev/null
  cmake --build --preset release --target velmora_app_autogen >/dev/null
  "$root/scripts/check_code.sh"
}

# run_part PART: one part of the test command, timed.
run_part() {
  case "$1" in
    code) timed "Code checks (format, tidy, shell)" code_checks ;;
    release) timed "Release build and tests" test_preset release ;;
    package) timed "Package checks (install, lintian, fresh root)" check_package ;;
    asan) timed "Sanitizer build and tests (ASan, UBSan)" test_preset asan ;;
    fuzz) timed "Fuzzing" test_preset fuzz ;;
    tsan) timed "ThreadSanitizer build and tests" test_preset tsan "$root/scripts/tsan_run.sh" ;;
    arm64) arm64_tests ;;
    windows) windows_tests ;;
  esac
}

# run_tests [--keep-going] [PART...]: the parts named, or all of them. Each
# part stops at its first failure; without --keep-going so does the command,
# with it the other parts still run and the failed ones are named at the end.
run_tests() {
  local keep_going=0 part status
  local -a parts=() failed=()
  for part in "$@"; do
    case "$part" in
      --keep-going) keep_going=1 ;;
      code | release | package | asan | fuzz | tsan | arm64 | windows) parts+=("$part") ;;
      *)
        echo "unknown test part: $part (parts: ${test_parts[*]})" >&2
        exit 2
        ;;
    esac
  done
  [ ${#parts[@]} -gt 0 ] || parts=("${test_parts[@]}")
  local -A chosen=()
  for part in "${parts[@]}"; do chosen[$part]=1; done
  trap clean_up EXIT
  timed "Packages" install_packages "${test_packages[@]}"
  [ -z "${chosen[package]:-}" ] || prepare_fresh_roots
  for part in "${test_parts[@]}"; do
    [ -n "${chosen[$part]:-}" ] || continue
    # The minute of fuzzing keeps one core busy whatever the other does: with
    # the sanitizers it runs beside them, its report shown when they end.
    [ "$part" = fuzz ] && [ -n "${chosen[asan]:-}" ] && continue
    [ "$part" = asan ] && [ -n "${chosen[fuzz]:-}" ] && start_fuzzing
    status=0
    if [ "$keep_going" -eq 1 ]; then
      set +e
      (set -e; run_part "$part")
      status=$?
      set -e
    else
      run_part "$part"
    fi
    [ "$status" -eq 0 ] || failed+=("$part")
    if [ "$part" = asan ] && [ -n "${chosen[fuzz]:-}" ]; then
      status=0
      finish_fuzzing || status=$?
      if [ "$status" -ne 0 ]; then
        [ "$keep_going" -eq 1 ] || exit "$status"
        failed+=(fuzz)
      fi
    fi
  done
  echo "== Total: $((SECONDS - total_start)) s"
  if [ ${#failed[@]} -gt 0 ]; then
    echo "Failed parts: ${failed[*]}" >&2
    exit 1
  fi
}

case "${1:-}" in
  run)
    install_packages "${build_packages[@]}"
    build_preset release
    if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
      echo "Velmora needs a display, and none is set (DISPLAY and WAYLAND_DISPLAY are empty)." >&2
      echo "Start it on a desktop, or under a virtual one: xvfb-run -a scripts/velmora.sh run" >&2
      exit 1
    fi
    exec "$build/app/velmora"
    ;;
  test)
    shift
    run_tests "$@"
    ;;
  windows)
    trap stop_windows_tests_wine EXIT
    install_windows "${2:-64}"
    windows_build "${2:-}"
    ;;
  test-windows)
    trap stop_windows_tests_wine EXIT
    install_packages "${x11_packages[@]}"
    windows_tests "${2:-}"
    echo "== Total: $((SECONDS - total_start)) s"
    ;;
  test-release)
    timed "Packages" install_packages "${test_packages[@]}"
    timed "Release build and tests" test_preset release
    arm64_tests
    timed "Package" make_package
    skippable "$root/tests/package/lintian_check.sh" "$changes"
    echo "== Total: $((SECONDS - total_start)) s"
    ;;
  test-fresh-debian)
    install_packages mmdebstrap git curl
    suite=${2:-trixie}
    exec "$root/tests/package/release_in_fresh_root.sh" "$suite" "$build/fresh-debian-$suite"
    ;;
  bench)
    install_packages "${build_packages[@]}"
    build_preset release
    exec "$build/bench/velmora_bench" "${@:2}"
    ;;
  package)
    install_packages "${build_packages[@]}" "${package_packages[@]}"
    make_package
    ;;
  screenshots)
    install_packages "${build_packages[@]}" "${x11_packages[@]}"
    build_preset release
    "$root/scripts/take_screenshots.sh" "$build/app/velmora" "$root/docs"
    ;;
  *)
    echo "usage: $0 run|test [--keep-going] [PART...]|bench|package|screenshots|windows [32]|test-windows [32]|test-release|test-fresh-debian [SUITE]" >&2
    exit 2
    ;;
esac
