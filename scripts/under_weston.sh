#!/usr/bin/env bash
# Runs a command as a client of its own headless Wayland compositor (Weston,
# 1280x1024, drawn by the CPU) and stops the compositor afterwards; exits with
# the command's exit code, or 77 where Weston is missing or cannot start here.
#   under_weston.sh COMMAND [ARGUMENTS...]
# The compositor's socket lives in a runtime folder of this run's own, so runs
# side by side never meet. It has no X server, so a client can only draw
# through Wayland. It lets clients take screenshots (weston-screenshooter),
# shows a black background and no panel, so that only the clients' windows
# are on the screen, and starts no on-screen keyboard.
set -euo pipefail

[ "$#" -gt 0 ] || { echo "usage: under_weston.sh COMMAND [ARGUMENTS...]" >&2; exit 2; }
command -v weston >/dev/null || { echo "SKIPPED: Weston is not installed (package weston)"; exit 77; }

runtime=$(mktemp -d)
chmod 700 "$runtime"
trap 'rm -rf "$runtime"' EXIT
cat >"$runtime/weston.ini" <<'INI'
[core]
idle-time=0

[shell]
background-image=/nonexistent
background-color=0xff000000
panel-position=none
locking=false

[input-method]
path=
INI
socket=wayland-velmora
# --debug opens the screenshot interface to every client.
XDG_RUNTIME_DIR=$runtime weston --backend=headless-backend.so --use-pixman --width=1280 --height=1024 \
  --config="$runtime/weston.ini" --socket="$socket" --debug >"$runtime/log" 2>&1 &
compositor=$!
trap 'kill "$compositor" 2>/dev/null || true; wait "$compositor" 2>/dev/null || true; rm -rf "$runtime"' EXIT
for _ in $(seq 300); do
  [ -S "$runtime/$socket" ] && break
  kill -0 "$compositor" 2>/dev/null || break
  sleep 0.1
done
if ! [ -S "$runtime/$socket" ]; then
  echo "SKIPPED: Weston did not start within 30 s; its log:"
  cat "$runtime/log"
  exit 77
fi

status=0
env -u DISPLAY XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY="$socket" "$@" || status=$?
exit "$status"
