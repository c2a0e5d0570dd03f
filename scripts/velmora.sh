#!/usr/bin/env bash
# One entry point for newcomers and CI:
#   scripts/velmora.sh run    install what is missing, build (Release) and start Velmora
#   scripts/velmora.sh test   install what is missing, build and run the whole test suite: in a
#                             Release build, then fuzzing the number text for a minute, then
#                             again in a build with AddressSanitizer and UndefinedBehaviorSanitizer,
#                             and the simulation core's tests under ThreadSanitizer; last, sim/
#                             and view/ with their tests cross-built for arm64 and run under QEMU
#   scripts/velmora.sh bench  install what is missing, build and run the benchmarks
#   scripts/velmora.sh package      build the Debian package (build/package/velmora_*.deb)
#   scripts/velmora.sh screenshots  take the README's pictures of the real program (docs/*.png)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build"
# Commands that need root run through sudo unless this is root already.
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

packages=(cmake ninja-build g++ qt6-base-dev libgl-dev libgtest-dev libbenchmark-dev libhwy-dev
          fonts-ipafont-gothic xvfb xauth xdotool imagemagick python3
          clang libclang-rt-dev desktop-file-utils appstream librsvg2-bin dpkg-dev file)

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

install_missing() {
  install_packages "${packages[@]}"
}

# The cross compiler, QEMU, and the arm64 builds (Debian multiarch) of the
# libraries sim/ and its tests link.
install_arm64() {
  if ! dpkg --print-foreign-architectures | grep -qx arm64; then
    $sudo dpkg --add-architecture arm64
  fi
  install_packages g++-aarch64-linux-gnu qemu-user-static libhwy-dev:arm64 libgtest-dev:arm64
}

build_all() {
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" -j 2
}

# timed LABEL COMMAND...: runs the command, then says how long it took.
timed() {
  local label=$1 start=$SECONDS
  shift
  "$@"
  echo "== $label: $((SECONDS - start)) s"
}

run_suite() {
  (cd "$1" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j 2)
}

build_sanitized() {
  cmake -S "$root" -B "$root/build-sanitize" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVELMORA_SANITIZE=ON -DVELMORA_BUILD_BENCH=OFF >/dev/null
  cmake --build "$root/build-sanitize" -j 2
}

# The Debian package from the Release build; dpkg-shlibdeps finds its dependencies.
# Sets deb to the package's path.
make_package() {
  rm -rf "$build/package"
  (cd "$build" && cpack -G DEB -B "$build/package" >"$build/cpack.log" 2>&1) || { cat "$build/cpack.log" >&2; return 1; }
  deb=$(echo "$build"/package/velmora_*.deb)
  [ -f "$deb" ] || { echo "CPack made no package in $build/package" >&2; return 1; }
  echo "Package: $deb, $(du -k "$deb" | cut -f1) KiB; Depends: $(dpkg-deb --field "$deb" Depends)"
}

# Install the package, start the installed program, close it, remove the package.
check_package() {
  make_package
  "$root/tests/package/install_check.sh" "$deb"
}

# The simulation core and its tests under ThreadSanitizer (only sim/ starts
# threads, so the Qt program is left out). GCC's ThreadSanitizer needs its
# shadow memory at fixed addresses, which a kernel with more mmap randomisation
# than it was made for can occupy ("unexpected memory mapping", now and then):
# its processes run with randomisation off (setarch -R) where that is allowed,
# otherwise with vm.mmap_rnd_bits lowered to 28 for the run (as root).
tsan_launcher=()
tsan_restore_rnd_bits=""

choose_tsan_launcher() {
  if setarch "$(uname -m)" -R true 2>/dev/null; then
    tsan_launcher=(setarch "$(uname -m)" -R)
    return 0
  fi
  # Without setarch, ten clean starts in a row stand for "this kernel is fine".
  local dir="$root/build-tsan" starts=0
  mkdir -p "$dir"
  printf 'int main() { return 0; }\n' | g++ -x c++ -fsanitize=thread -o "$dir/tsan_probe" -
  while [ "$starts" -lt 10 ] && "$dir/tsan_probe" 2>/dev/null; do starts=$((starts + 1)); done
  [ "$starts" -eq 10 ] && return 0
  local bits
  bits=$(cat /proc/sys/vm/mmap_rnd_bits)
  echo "ThreadSanitizer cannot start with vm.mmap_rnd_bits=$bits and setarch -R is not allowed here;" \
    "lowering it to 28 for the run."
  echo 28 | $sudo tee /proc/sys/vm/mmap_rnd_bits >/dev/null
  tsan_restore_rnd_bits=$bits
}

restore_rnd_bits() {
  [ -z "$tsan_restore_rnd_bits" ] && return 0
  echo "$tsan_restore_rnd_bits" | $sudo tee /proc/sys/vm/mmap_rnd_bits >/dev/null
}

thread_sanitized_suite() {
  local dir="$root/build-tsan"
  choose_tsan_launcher
  trap restore_rnd_bits EXIT
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_SANITIZE=thread \
    -DVELMORA_BUILD_APP=OFF -DVELMORA_BUILD_BENCH=OFF >/dev/null
  # The build runs the test programs too (to list their tests).
  "${tsan_launcher[@]}" cmake --build "$dir" -j 2
  (cd "$dir" && "${tsan_launcher[@]}" ctest --output-on-failure -j 2)
}

arm64_build="$root/build-arm64"
arm64_multibody_tests="$arm64_build/tests/multi_body/velmora_multibody_tests"

build_arm64() {
  cmake -S "$root" -B "$arm64_build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/aarch64-linux-gnu.cmake" -DVELMORA_BUILD_APP=OFF -DVELMORA_BUILD_BENCH=OFF >/dev/null
  # The build runs the test programs under QEMU too (to list their tests).
  cmake --build "$arm64_build" -j 2
}

# arm64_targets CPU TARGET...: names the instruction sets the bit-identity tests
# run on with QEMU's processor CPU, and fails unless each TARGET is among them.
arm64_targets() {
  local cpu=$1 targets target
  shift
  targets=$(qemu-aarch64-static -cpu "$cpu" "$arm64_multibody_tests" --gtest_list_tests |
    sed -n 's|^  MatchesTheLiteralDerivativeBitForBit/\(.*\)_OneThread.*|\1|p' | tr '\n' ' ')
  echo "arm64 instruction sets checked bit for bit on QEMU's $cpu: $targets"
  for target in "$@"; do
    [[ " $targets" == *" $target "* ]] || { echo "$target is not among them." >&2; return 1; }
  done
}

# sve_length_check BITS TARGET: the SVE kernels against the literal ones again
# with vectors of BITS bits, where Highway's TARGET for that length runs too.
sve_length_check() {
  local cpu="max,sve-max-vq=$(($1 / 128))"
  arm64_targets "$cpu" "$2" SVE SVE2
  qemu-aarch64-static -cpu "$cpu" "$arm64_multibody_tests" --gtest_brief=1 \
    --gtest_filter='*BitIdentity*/SVE*:InverseSquares.*'
}

# Every cross-built test on QEMU's "max" processor (NEON, and SVE and SVE2 at
# QEMU's default vector length of 512 bits), then the SVE code, which is
# written for any vector length, at 256 and 128 bits, and at 2048, where one
# vector's lanes take more than a byte of mask bits.
test_arm64() {
  run_suite "$arm64_build"
  arm64_targets max NEON SVE SVE2
  sve_length_check 256 SVE_256
  sve_length_check 128 SVE2_128
  sve_length_check 2048 SVE2
}

fuzz_seconds=60

# libFuzzer on the two text-to-number conversions, with its corpus kept in the
# fuzz build so that later runs start from what earlier ones found.
fuzz_number_text() {
  local dir="$root/build-fuzz"
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DVELMORA_FUZZ=ON -DVELMORA_BUILD_APP=OFF -DVELMORA_BUILD_BENCH=OFF -DBUILD_TESTING=OFF >/dev/null
  cmake --build "$dir" -j 2 --target velmora_number_text_fuzzer
  mkdir -p "$dir/corpus"
  if ! "$dir/fuzz/velmora_number_text_fuzzer" -max_total_time="$fuzz_seconds" -dict="$root/fuzz/number_text.dict" \
      -artifact_prefix="$dir/" "$dir/corpus" 2>"$dir/fuzz.log"; then
    tail -n 40 "$dir/fuzz.log"
    echo "Fuzzing the number text found a failure; the input is saved in $dir/ (crash-*)." >&2
    return 1
  fi
  local done_line
  done_line=$(grep -E '^Done [0-9]+ runs in [0-9]+ second' "$dir/fuzz.log" | tail -n 1)
  echo "Fuzzing the number text: ${done_line#Done } (inputs tried), no failure"
}

case "${1:-}" in
  run)
    install_missing
    build_all
    if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
      echo "Velmora needs a display, and none is set (DISPLAY and WAYLAND_DISPLAY are empty)." >&2
      echo "Start it on a desktop, or under a virtual one: xvfb-run -a scripts/velmora.sh run" >&2
      exit 1
    fi
    exec "$build/app/velmora"
    ;;
  test)
    install_missing
    # The sanitizers stop at their first report; Qt's own libraries may leak at
    # exit, which the suppressions name (third-party libraries only).
    export ASAN_OPTIONS=detect_leaks=1
    export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
    export LSAN_OPTIONS="suppressions=$root/tests/lsan_suppressions.txt"
    timed "Release build" build_all
    timed "Release tests" run_suite "$build"
    timed "Package install check" check_package
    timed "Fuzzing" fuzz_number_text
    timed "Sanitizer build" build_sanitized
    run_suite "$root/build-sanitize"
    # halt_on_error: the first data race fails its test; nothing is suppressed.
    # The inverse square check runs on one thread: ten million inputs per
    # instruction set are plenty here, the Release suite takes a hundred million.
    TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1" VELMORA_INVERSE_SQUARE_INPUTS=10000000 \
      timed "ThreadSanitizer build and suite" thread_sanitized_suite
    if [ "$(dpkg --print-architecture)" = arm64 ]; then
      echo "This machine is arm64: the Release suite above ran there natively, no emulation needed."
    else
      timed "arm64 packages" install_arm64
      timed "arm64 build" build_arm64
      # Emulation is slow: the inverse square check takes a million inputs per
      # instruction set instead of ten or a hundred million.
      VELMORA_INVERSE_SQUARE_INPUTS=1000000 timed "arm64 tests under QEMU" test_arm64
    fi
    ;;
  bench)
    install_missing
    build_all
    exec "$build/bench/velmora_bench" "${@:2}"
    ;;
  package)
    install_missing
    build_all
    make_package
    ;;
  screenshots)
    install_missing
    build_all
    "$root/scripts/take_screenshots.sh" "$build/app/velmora" "$root/docs"
    ;;
  *)
    echo "usage: $0 run|test|bench|package|screenshots" >&2
    exit 2
    ;;
esac
