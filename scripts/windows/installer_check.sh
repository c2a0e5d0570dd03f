#!/usr/bin/env bash
# The Windows installer as a user meets it, under Wine on Xvfb: install it
# silently for the current user into a fresh Wine prefix, start the program from
# its Start-menu entry, wait for its window "Velmora" and its grey drawing area
# (which must have the size and the bodies' colours of the Linux program's,
# when one is named), run the clock and see the picture move, type "1.2.3x"
# and Return into a field and see the error box, close the window as a window
# manager does and expect exit code 0; then uninstall and check that nothing
# is left. Screenshots stay in the work folder (VELMORA_WINDOWS_SHOTS, else
# build-windows/installer-check beside the installer's folder).
#   installer_check.sh INSTALLER.exe [LINUX_PROGRAM]
# Exit code 0 passed, 1 failed, 77 skipped (a tool missing).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=scripts/x11_window.sh
source "$here/../x11_window.sh"
# shellcheck source=scripts/window_picture.sh
source "$here/../window_picture.sh"

fail() {
  report_failure "$@"
  echo "Screenshots and logs: $work" >&2
  exit 1
}

installer=$(realpath "${1:?usage: installer_check.sh INSTALLER.exe [LINUX_PROGRAM]}")
linux_program=${2:-}
for tool in Xvfb xdotool import convert compare python3 /usr/lib/wine/wine64; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIPPED: $tool is not installed (scripts/velmora.sh installs Wine, Xvfb, xdotool and ImageMagick)"
    exit 77
  fi
done

if [ -z "${VELMORA_WINDOWS_DISPLAY_READY:-}" ]; then
  export VELMORA_WINDOWS_DISPLAY_READY=1
  exec "$here/../under_xvfb.sh" "$0" "$@"
fi

work=${VELMORA_WINDOWS_SHOTS:-$(dirname "$(dirname "$installer")")/installer-check}
rm -rf "$work"
mkdir -p "$work"
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree=;mshtml="
wine=/usr/lib/wine/wine64
case "$(basename "$installer")" in
  *-x86-setup.exe) wine=/usr/lib/wine/wine ;;
esac
pid=""
finish() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; fi
  /usr/lib/wine/wineserver -k 2>/dev/null || true
}
trap finish EXIT
# wine_step SECONDS COMMAND...: a Wine command with a time limit, its output in the log.
wine_step() {
  local limit=$1
  shift
  timeout -k 10 "$limit" "$@" </dev/null >>"$work/wine.log" 2>&1
}

# The Linux program's drawing area and colours, to compare with.
if [ -n "$linux_program" ]; then
  QT_QPA_PLATFORM=xcb "$linux_program" 2>"$work/linux-stderr" &
  pid=$!
  wait_for_velmora_window
  wait_for_drawing_area "$work/linux.png" import -window root "$work/linux.png"
  linux_size=${area%%+*}
  linux_colours=$(drawing_colours "$work/linux.png" "$area")
  close_velmora_window
  [ "$exit_code" -eq 0 ] || fail "the Linux program ended with exit code $exit_code"
fi

wine_step 300 "$wine" cmd.exe /c exit || fail "Wine did not start in a fresh prefix"
wine_step 300 "$wine" "$installer" /S /CurrentUser || fail "the silent install ended with an error"
user=$(id -un)  # Wine names the Windows user after the Unix one
programs=$WINEPREFIX/drive_c/users/$user/AppData/Local/Programs/Velmora
shortcut=$WINEPREFIX/drive_c/users/$user/AppData/Roaming/Microsoft/Windows/Start\ Menu/Programs/Velmora.lnk
for file in "$programs/velmora.exe" "$programs/uninstall.exe" "$programs/LICENSE.txt" "$shortcut"; do
  [ -f "$file" ] || fail "the install left no $file"
done
wine_step 60 "$wine" reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Velmora' ||
  fail "the install made no entry in the list of installed programs"
echo "Installed $(basename "$installer") silently for the current user into $programs"

# As from the Start menu: Wine's start opens the shortcut and returns once the
# program runs; the program is then found among the processes.
(cd "$work" && wine_step 60 "$wine" start /unix "$shortcut") || fail "Wine's start could not open the Start-menu entry"
pid=""
for _ in $(seq 50); do
  pid=$(pgrep -f -x 'C:\\users\\.*\\Programs\\Velmora\\velmora\.exe' | head -1 || true)
  [ -n "$pid" ] && break
  sleep 0.2
done
[ -n "$pid" ] || fail "opening the Start-menu entry started no velmora.exe"
wait_for_velmora_window
xdotool windowfocus --sync "$wid" 2>/dev/null || true
wait_for_drawing_area "$work/window.png" import -window root "$work/window.png"
size=${area%%+*}
colours=$(drawing_colours "$work/window.png" "$area")
[ "$(grep -c . <<<"$colours")" -eq 3 ] ||
  fail "the drawing area shows $(grep -c . <<<"$colours") colours beside its grey, not the three bodies' (picture: $work/window.png)"
if [ -n "$linux_program" ]; then
  [ "$size" = "$linux_size" ] || fail "the drawing area is $size under Wine but $linux_size on Linux"
  [ "$colours" = "$linux_colours" ] ||
    fail "the drawing area shows $(tr '\n' ' ' <<<"$colours")under Wine but $(tr '\n' ' ' <<<"$linux_colours")on Linux"
fi
echo "Started from the Start-menu entry: window \"Velmora\", drawing area $size with $(tr '\n' ' ' <<<"$colours")beside the grey"

# The controls sit at fixed places from the control column's top-left corner,
# the column 204 pixels wide left of the drawing area (tests/reliability/e2e_x11.sh).
IFS='x+' read -r area_w area_h area_x area_y <<<"$area"
panel_x=$((area_x - 204))
panel_y=$area_y
click() { xdotool mousemove "$((panel_x + $1))" "$((panel_y + $2))" click 1; sleep 0.3; }
crop="${area_w}x${area_h}+${area_x}+${area_y}"
differing() { compare -metric AE -crop "$crop" "$work/$1.png" "$work/$2.png" null: 2>&1 | cut -d' ' -f1 || true; }

click 37 12  # Run
sleep 0.5
import -window root "$work/running1.png"
sleep 1
import -window root "$work/running2.png"
[ "$(differing running1 running2)" -gt 50 ] || fail "the picture did not change while the clock ran"
click 37 12  # Stop
echo "Ran the clock: the picture moved"

# A number that is none: the error box, a second window titled Velmora.
click 158 135  # body 1's vertical velocity
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 20 -- "1.2.3x"
xdotool key Return
box=""
for _ in $(seq 50); do
  box=$(xdotool search --onlyvisible --name '^Velmora$' 2>/dev/null | grep -v -x "$wid" | head -1 || true)
  [ -n "$box" ] && break
  sleep 0.2
done
[ -n "$box" ] || fail "typing 1.2.3x and Return showed no error box"
sleep 0.5
import -window root "$work/error-box.png"
xdotool windowfocus --sync "$box" 2>/dev/null || true
xdotool key Return
for _ in $(seq 50); do
  xdotool search --onlyvisible --name '^Velmora$' 2>/dev/null | grep -q -v -x "$wid" || break
  sleep 0.2
done
echo "Typed 1.2.3x and Return: the error box (picture: $work/error-box.png), closed with Return"

# Closed as a window manager does, the program ends by itself.
python3 "$here/../x11_close_window.py" "$wid" || fail "could not send WM_DELETE_WINDOW"
for _ in $(seq 100); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "the program did not end within 10 s of WM_DELETE_WINDOW"
# Its exit code, from the program the entry names started once more by Wine
# itself, whose exit code is the program's.
target="$programs/velmora.exe"
if ! grep -q -x 'velmora.exe' <(strings -a -el "$shortcut") ||
  ! grep -q -F 'Programs\Velmora' <(strings -a -el "$shortcut"); then
  fail "the Start-menu entry does not name $target"
fi
(cd "$work" && exec timeout -k 10 600 "$wine" "$target" 2>"$work/stderr") &
pid=$!
wait_for_velmora_window
close_velmora_window
[ "$exit_code" -eq 0 ] || fail "the program ended with exit code $exit_code"
echo "Closed as a window manager does: ended by itself, exit code 0"

# NSIS's uninstaller runs from a copy of itself and returns at once: wait for
# what it removes.
wine_step 120 "$wine" "$programs/uninstall.exe" /S /CurrentUser || fail "the silent uninstall ended with an error"
for _ in $(seq 100); do
  [ -e "$programs" ] || [ -e "$shortcut" ] || break
  sleep 0.3
done
[ -e "$programs" ] && fail "the uninstaller left $programs: $(ls -A "$programs")"
[ -e "$shortcut" ] && fail "the uninstaller left the Start-menu entry"
wine_step 60 "$wine" reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Velmora' &&
  fail "the uninstaller left the entry in the list of installed programs"
echo "Uninstalled: no file, Start-menu entry or registry entry left"
