#!/usr/bin/env bash
# One entry point for newcomers and CI:
#   scripts/velmora.sh run    install what is missing, build (Release) and start Velmora
#   scripts/velmora.sh test   install what is missing, build and run the whole test suite
#   scripts/velmora.sh bench  install what is missing, build and run the benchmarks
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build"

packages=(cmake ninja-build g++ qt6-base-dev libgl-dev libgtest-dev libbenchmark-dev
          fonts-ipafont-gothic xvfb xauth xdotool imagemagick)

install_missing() {
  local missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
}

build_all() {
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" -j 2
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
    build_all
    cd "$build"
    QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j 2
    ;;
  bench)
    install_missing
    build_all
    exec "$build/bench/velmora_bench" "${@:2}"
    ;;
  *)
    echo "usage: $0 run|test|bench" >&2
    exit 2
    ;;
esac
