#!/usr/bin/env bash
# Pictures of the real program for the README and the metainfo: starts it under
# Xvfb and works it as a user would with xdotool (clicks, typing, Return), then
# grabs the window.
#   take_screenshots.sh /path/to/velmora OUTPUT_FOLDER
# Writes three-body.png (three bodies a few seconds into their run) and
# multi-body.png (two rings of thirty bodies around a heavy one, running).
set -euo pipefail

program=$(realpath "${1:?usage: take_screenshots.sh /path/to/velmora OUTPUT_FOLDER}")
out=${2:?usage: take_screenshots.sh /path/to/velmora OUTPUT_FOLDER}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=x11_window.sh
source "$here/x11_window.sh"

for tool in Xvfb xdotool import convert python3; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed (scripts/velmora.sh installs it)" >&2; exit 1; }
done

if [ -z "${VELMORA_SHOTS_DISPLAY_READY:-}" ]; then
  export VELMORA_SHOTS_DISPLAY_READY=1
  exec "$x11_window_helpers/under_xvfb.sh" "$0" "$@"
fi

mkdir -p "$out"
fail() {
  report_failure "$@"
  exit 1
}

start_velmora "$program"
wait_for_velmora_window
# Without a window manager nobody gives the window the keyboard: take it.
xdotool windowfocus --sync "$wid"
sleep 1  # first paint

# The controls sit at fixed places in the 204-pixel column left of the grey
# drawing area; find the area's top-left corner on the screen.
read -r win_x win_y < <(xdotool getwindowgeometry "$wid" |
  sed -n 's/^ *Position: \([0-9]*\),\([0-9]*\).*/\1 \2/p')
import -window root "$work/start.png"
read -r area_x area_y < <(convert "$work/start.png" -crop "+$((win_x + 204))+${win_y}" +repage \
  -fill black +opaque '#808080' -fill white -opaque '#808080' -format '%@\n' info: |
  sed -n 's/^[0-9]*x[0-9]*+\([0-9]*\)+\([0-9]*\)$/\1 \2/p')
[ -n "${area_x:-}" ] || fail "no grey drawing area on the screen"
column_x=$((win_x + area_x))
column_y=$((win_y + area_y))

click() { xdotool mousemove "$((column_x + $1))" "$((column_y + $2))" click 1; sleep 0.15; }
# type_into X Y TEXT: replaces a field's text and presses Return in it.
type_into() {
  click "$1" "$2"
  xdotool key --clearmodifiers ctrl+a
  xdotool type --delay 5 -- "$3"
  xdotool key Return
  sleep 0.05
}
shoot() { import -window "$wid" "$work/shot.png" && convert "$work/shot.png" -strip "$out/$1"; }

run_button=(37 12)
adjust_button=(37 44)
number_field=(86 86)
selector=(122 110)
# The fields of the group "body #i" at (0, 156).
mass_field=(122 179)
position_fields=(86 203 158 203)
velocity_fields=(86 227 158 227)

# Three-body tab: run its default bodies for a few seconds.
click "${run_button[@]}"
sleep 4
shoot three-body.png
click "${run_button[@]}"

# Multi-body tab: a heavy body circled by two rings of light ones, each body
# as fast as a circular orbit needs: the pull of the mass inside its ring plus
# that of its own ring (m/r² times a quarter of the sum of 1/sin(πk/n)).
xdotool key --clearmodifiers ctrl+Tab
sleep 0.5
heavy=1.5
light=0.25
python3 - "$heavy" "$light" >"$work/bodies" <<'PY'
import math, sys
heavy, light = float(sys.argv[1]), float(sys.argv[2])
inside = heavy
for count, radius, turn in ((10, 1.2, 0.0), (20, 2.2, 0.5)):
    own_ring = light / 4 * sum(1 / math.sin(math.pi * k / count) for k in range(1, count))
    speed = math.sqrt((inside + own_ring) / radius)
    for k in range(count):
        angle = 2 * math.pi * (k + turn) / count
        print(f"{radius * math.cos(angle):.6g} {radius * math.sin(angle):.6g} "
              f"{-speed * math.sin(angle):.6g} {speed * math.cos(angle):.6g}")
    inside += count * light
PY
count=$(($(wc -l <"$work/bodies") + 1))
type_into "${number_field[@]}" "$count"
# "body #*" is the last entry: every body gets the light mass first.
click "${selector[@]}"
xdotool key End Return
type_into "${mass_field[@]}" "$light"
click "${selector[@]}"
xdotool key Home Return
type_into "${mass_field[@]}" "$heavy"
while read -r x y vx vy; do
  click "${selector[@]}"
  xdotool key Down Return
  sleep 0.05
  type_into "${position_fields[0]}" "${position_fields[1]}" "$x"
  type_into "${position_fields[2]}" "${position_fields[3]}" "$y"
  type_into "${velocity_fields[0]}" "${velocity_fields[1]}" "$vx"
  type_into "${velocity_fields[2]}" "${velocity_fields[3]}" "$vy"
done <"$work/bodies"
click "${adjust_button[@]}"
click "${run_button[@]}"
sleep 3
shoot multi-body.png
click "${run_button[@]}"

close_velmora_window
[ "$exit_code" -eq 0 ] || fail "the program ended with exit code $exit_code"
echo "Wrote $out/three-body.png and $out/multi-body.png"
