# shellcheck shell=bash
# Shell functions for driving Velmora's window on an X server, sourced by the
# scripts that start the real program (screenshots, end-to-end test, package
# check). The sourcing script defines fail MESSAGE (which exits); the program
# runs in the background with its process id in $pid.

x11_window_helpers=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# Makes a work folder ($work, removed on exit; the program's standard error
# goes to $work/stderr) and starts the program on the X server in the
# background ($pid), to be ended on exit if it still runs.
start_velmora() {
  work=$(mktemp -d)
  trap stop_velmora EXIT
  QT_QPA_PLATFORM=xcb "$1" 2>"$work/stderr" &
  pid=$!
}

# start_from_launcher LAUNCHER [PLATFORM]: starts the program as a menu does,
# from the launcher entry's Exec= line split into words, on Qt's platform
# PLATFORM if given (QT_QPA_PLATFORM), else on the one Qt chooses itself;
# sets command and pid. The program's standard error goes to $work/stderr.
start_from_launcher() {
  command=$(sed -n 's/^Exec=//p' "$1")
  [ -n "$command" ] || fail "no Exec line in $1"
  # shellcheck disable=SC2086
  env -u QT_QPA_PLATFORM ${2:+QT_QPA_PLATFORM="$2"} $command 2>"$work/stderr" &
  pid=$!
}

# Prints "FAIL: MESSAGE" and the program's standard error, for fail to call.
report_failure() {
  echo "FAIL: $*" >&2
  if [ -s "${work:-}/stderr" ]; then
    echo "--- program stderr ---" >&2
    cat "$work/stderr" >&2
  fi
}

stop_velmora() {
  if [ -n "${pid:-}" ]; then kill "$pid" 2>/dev/null || true; fi
  rm -rf "$work"
}

# Sets wid to the program's visible window "Velmora", waiting up to 10 s;
# fails if the program ends first or no window comes.
wait_for_velmora_window() {
  wid=""
  for _ in $(seq 100); do
    wid=$(xdotool search --onlyvisible --name '^Velmora$' 2>/dev/null | head -1 || true)
    [ -n "$wid" ] && return 0
    kill -0 "$pid" 2>/dev/null || fail "the program ended before its window appeared"
    sleep 0.1
  done
  fail "no visible window named Velmora within 10 s"
}

# Closes window $wid as a window manager does (WM_DELETE_WINDOW), waits up to
# SECONDS (10 unless given) for the program to end by itself and sets
# exit_code to its exit code.
close_velmora_window() {
  local seconds=${1:-10}
  python3 "$x11_window_helpers/x11_close_window.py" "$wid" || fail "could not send WM_DELETE_WINDOW"
  for _ in $(seq $((seconds * 10))); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null && fail "the program did not end within $seconds s of WM_DELETE_WINDOW"
  set +e
  wait "$pid"
  # shellcheck disable=SC2034  # read by the sourcing script
  exit_code=$?
  set -e
  pid=""
}
