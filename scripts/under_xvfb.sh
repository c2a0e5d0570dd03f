#!/usr/bin/env bash
# Runs a command on its own Xvfb screen of 1280x1024 at 24 bits and stops the
# server afterwards; exits with the command's exit code.
#   under_xvfb.sh COMMAND [ARGUMENTS...]
# The server picks a free display itself (-displayfd) and tells us which. Two
# runs side by side, or one in a chroot whose /tmp lock files the host cannot
# see, therefore never start on the same display, as "xvfb-run -a" can.
set -euo pipefail

[ "$#" -gt 0 ] || { echo "usage: under_xvfb.sh COMMAND [ARGUMENTS...]" >&2; exit 2; }
command -v Xvfb >/dev/null || { echo "Xvfb is not installed (package xvfb)" >&2; exit 1; }

folder=$(mktemp -d)
server=""
# shellcheck disable=SC2317  # called by the EXIT trap
stop_server() {
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
  fi
  rm -rf "$folder"
}
trap stop_server EXIT

# The server writes its display number to the pipe once it accepts clients;
# should it end first, the pipe closes and the read below fails.
mkfifo "$folder/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$folder/display" 2>"$folder/log" &
server=$!
number=""
read -r -t 30 number <"$folder/display" || true
if ! [[ $number =~ ^[0-9]+$ ]]; then
  echo "Xvfb did not start within 30 s; its log:" >&2
  cat "$folder/log" >&2
  exit 1
fi

status=0
DISPLAY=":$number" "$@" || status=$?
exit "$status"
