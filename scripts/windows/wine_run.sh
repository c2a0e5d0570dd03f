#!/usr/bin/env bash
# wine_run.sh PROGRAM.exe ARG...: runs a Windows program under Wine, as CMake's
# emulator for the Windows builds (tests and their discovery) and by hand.
# wine_run.sh --prepare BUILD_DIR: makes the Wine prefix of the programs built
# in BUILD_DIR and starts its services, so that the first test discovery does
# not spend its time limit on them.
#
# - The Wine prefix is VELMORA_WINEPREFIX (or WINEPREFIX), else one beside the
#   program's build folder; it is made on first use, under a lock, so that
#   CTest's parallel tests share it.
# - The 64-bit loader is called directly for 64-bit programs: with 32-bit Wine
#   installed, `wine` would pick the 32-bit one.
# - Wine's services start with the first program of a wineserver and keep its
#   output open, so a program whose output is read (test discovery) would never
#   seem to end: a program with no output starts them first. The wineserver
#   is asked to stay at least 30 s after its last program, so that a run of
#   many tests starts them once (and not once per test, a few seconds each).
# - A run that Wine ends before the program printed anything is made again
#   (below).
# - Every run has a time limit (VELMORA_WINE_TIMEOUT seconds, 1800 unless set),
#   so that nothing waits for ever on a program that hangs.
# - Wine's services and the wineserver may go on after the last program:
#   `WINEPREFIX=PREFIX /usr/lib/wine/wineserver -k` ends them (the test
#   command does so).
# - Wine hands Windows programs no QT_* variable of this environment: those set
#   here are set again inside Windows by running the program through cmd.exe.
set -euo pipefail

program=$1
shift
wine_dir=/usr/lib/wine
if [ "$program" = --prepare ]; then
  VELMORA_WINEPREFIX=$(cd "$1" && pwd)/wine-prefix
  loader=$wine_dir/wine64
elif [ "$(od -An -j "$(( $(od -An -tu4 -j60 -N4 "$program") + 24 ))" -N2 -tx2 "$program" | tr -d ' ')" = 020b ]; then
  loader=$wine_dir/wine64  # PE32+
else
  loader=$wine_dir/wine
fi

if [ -z "${VELMORA_WINEPREFIX:-}" ]; then
  path=$(readlink -f "$program")
  case "$path" in
    */tests/*) VELMORA_WINEPREFIX=${path%%/tests/*}/wine-prefix ;;
    *) VELMORA_WINEPREFIX=${WINEPREFIX:-$(dirname "$path")/wine-prefix} ;;
  esac
fi
export WINEPREFIX=$VELMORA_WINEPREFIX
export WINEDEBUG=${WINEDEBUG:--all}
# No dialogs offering to install Wine's .NET and HTML engines.
export WINEDLLOVERRIDES="mscoree=;mshtml=${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}"
limit=${VELMORA_WINE_TIMEOUT:-1800}

mkdir -p "$(dirname "$WINEPREFIX")"
# The server and the services outlive this script: they must not hold the lock.
# A wineserver that is just ending refuses the program: it is tried again.
(
  flock 9
  for attempt in 1 2 3; do
    "$wine_dir/wineserver" -p 30 </dev/null >/dev/null 2>&1 9>&- || true
    timeout -k 10 300 "$loader" cmd.exe /c exit </dev/null >"$WINEPREFIX.boot.log" 2>&1 9>&- && exit 0
    sleep "$attempt"
  done
  echo "wine_run.sh: Wine did not start in $WINEPREFIX:" >&2
  cat "$WINEPREFIX.boot.log" >&2
  exit 1
) 9>"$WINEPREFIX.lock"

[ "$program" = --prepare ] && exit 0

qt_variables=()
while IFS='=' read -r name value; do
  qt_variables+=("set $name=$value&&")
done < <(env | grep '^QT_' || true)

command=(timeout -k 10 "$limit" "$loader")
[ ${#qt_variables[@]} -eq 0 ] || command+=(cmd.exe /c "${qt_variables[*]}")
command+=("$program" "$@")

# Now and then (a few runs in a thousand, with others starting beside it) Wine
# ends a program at once, before it printed anything, with a failing exit
# code, or fails to start it at all (cmd.exe: "ShellExecuteEx failed: Internal
# error."). The test programs always print on their standard output
# (GoogleTest its first line at once), so such a run is Wine's doing and is
# made again; a time limit reached is not.
# The output of the run that counts is passed on when it ends.
out=$(mktemp)
err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
for attempt in 1 2 3; do
  status=0
  "${command[@]}" >"$out" 2>"$err" || status=$?
  if [ "$status" -eq 0 ] || [ "$status" -eq 124 ] || [ "$status" -eq 137 ] || [ -s "$out" ]; then
    break
  fi
  echo "wine_run.sh: Wine ended $(basename "$program") with exit code $status before it printed anything" \
    "(attempt $attempt of 3): $(head -c 200 "$err")" >&2
done
cat "$out"
cat "$err" >&2
exit "$status"
