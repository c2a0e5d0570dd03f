#!/usr/bin/env bash
# End to end on a real X server: start the program under Xvfb, type into a
# field, run the clock, drag a body; on the multi-body tab, a count whose step
# takes long, its progress dialog cancelled with Escape, then the window closed
# the way a window manager does (WM_DELETE_WINDOW) during such a step. Checks
# the picture at each step, the exit code and that no sanitizer reported
# anything.
#   e2e_x11.sh /path/to/velmora
# Exit code 77 (skipped) only when a tool it needs is missing.
set -euo pipefail

program=${1:?usage: e2e_x11.sh /path/to/velmora}
# shellcheck source=../../scripts/x11_window.sh
source "$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/../../scripts/x11_window.sh"

for tool in Xvfb xdotool import convert compare python3; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIPPED: $tool is not installed (scripts/velmora.sh installs xvfb, xdotool and imagemagick)"
    exit 77
  fi
done

if [ -z "${VELMORA_E2E_DISPLAY_READY:-}" ]; then
  export VELMORA_E2E_DISPLAY_READY=1
  exec "$x11_window_helpers/under_xvfb.sh" "$0" "$@"
fi

fail() {
  report_failure "$@"
  # VELMORA_E2E_SHOTS names a folder that keeps the screenshots of a failed run.
  if [ -n "${VELMORA_E2E_SHOTS:-}" ]; then
    if mkdir -p "$VELMORA_E2E_SHOTS"; then cp "$work"/*.png "$VELMORA_E2E_SHOTS"/ 2>/dev/null || true; fi
  fi
  exit 1
}

shot() { import -window root "$work/$1.png"; }

# Bounding box "w h x y" of the pixels of one exact colour, or nothing; only
# right of and below the optional corner "x y" (screen coordinates throughout).
colour_box() {
  local left=${3:-0} top=${4:-0}
  convert "$work/$1.png" -crop "+${left}+${top}" +repage -fill black +opaque "$2" -fill white -opaque "$2" \
    -format '%@\n' info: |
    sed -n 's/^\([0-9]*\)x\([0-9]*\)+\([0-9]*\)+\([0-9]*\)$/\1 \2 \3 \4/p' |
    { read -r w h x y && echo "$w $h $((x + left)) $((y + top))"; } || true
}

# Number of differing pixels of two shots within the box "w h x y".
differing_pixels() {
  local w h x y
  read -r w h x y <<<"$3"
  compare -metric AE -crop "${w}x${h}+${x}+${y}" "$work/$1.png" "$work/$2.png" null: 2>&1 | cut -d' ' -f1 || true
}

# Clock, dragging and typing all happen on the real X server here, not offscreen.
start_velmora "$program"

wait_for_velmora_window
# Without a window manager nobody gives the window the keyboard: take it.
xdotool windowfocus --sync "$wid"
sleep 0.5  # first paint

position=$(xdotool getwindowgeometry "$wid" | sed -n 's/^ *Position: \([0-9]*,[0-9]*\).*/\1/p')
[ "$position" = "192,113" ] || fail "window at $position, not at 192,113"

# The drawing area is the grey picture right of the 204-pixel control column;
# the controls sit at fixed places from the column's top-left corner.
# Text in the control column may hold a pixel of the same grey: look right of it.
area_w=0 area_h=0
for _ in $(seq 50); do
  shot start
  read -r area_w area_h area_x area_y <<<"$(colour_box start '#808080' $((192 + 204)) 113)" || true
  [ "${area_w:-0}" -gt 100 ] && [ "${area_h:-0}" -gt 100 ] && break
  sleep 0.2
done
if [ "${area_w:-0}" -le 100 ] || [ "${area_h:-0}" -le 100 ]; then fail "no grey drawing area on the screen within 10 s"; fi
area="$area_w $area_h $area_x $area_y"
panel_x=$((area_x - 204))
panel_y=$area_y
click() { xdotool mousemove "$((panel_x + $1))" "$((panel_y + $2))" click 1; sleep 0.3; }
run_button=(37 12)
reset_button=(117 12)
velocity_1y=(158 135)  # group "body #1" at (0, 64), its field at (124, 61)

# Typing: a vertical velocity of -7 puts body 1's velocity handle one world
# unit above it, which draws a long red line.
click "${velocity_1y[@]}"
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 20 -- "-7"
xdotool key Return
changed=0
for _ in $(seq 25); do
  sleep 0.2
  shot typed
  changed=$(differing_pixels start typed "$area")
  [ "$changed" -gt 50 ] && break
done
[ "$changed" -gt 50 ] || fail "typing -7 + Return in a velocity field did not change the picture"

# Running: two shots a second apart differ in the drawing area.
click "${run_button[@]}"
sleep 0.5
shot running1
sleep 1
shot running2
[ "$(differing_pixels running1 running2 "$area")" -gt 50 ] || fail "the picture did not change while the clock ran"

# Stop, back to the snapshot (which holds the typed velocity).
click "${run_button[@]}"
click "${reset_button[@]}"
sleep 0.3
shot reset
read -r red_w red_h red_x red_y <<<"$(colour_box reset '#ff0000')" || true
[ -n "${red_w:-}" ] || fail "body 1 (red) not in the picture after Reset"
[ "$red_h" -gt 100 ] || fail "the typed velocity's handle line is missing (red box ${red_w}x${red_h})"
lime_before=$(colour_box reset '#00ff00')

# Drag body 1 by its disc (radius 7 at mass 0.5, below its upward handle line).
body_x=$((red_x + red_w / 2))
body_y=$((red_y + red_h - 1 - 7))
to_x=$((body_x + 80))
to_y=$((body_y - 60))
xdotool mousemove "$body_x" "$body_y" mousedown 1
for step in 1 2 3 4; do
  xdotool mousemove "$((body_x + 20 * step))" "$((body_y - 15 * step))"
  sleep 0.05
done
xdotool mouseup 1
sleep 0.3
shot dragged
# The disc itself (radius 7), not just the end of a handle line, is now
# centred under the pointer.
for offset in "0 0" "-4 0" "4 0" "0 -4" "0 4"; do
  read -r dx dy <<<"$offset"
  pixel=$(convert "$work/dragged.png" -format "%[hex:u.p{$((to_x + dx)),$((to_y + dy))}]" info:)
  [ "${pixel^^}" = "FF0000" ] || fail "after the drag, #$pixel at $((to_x + dx)),$((to_y + dy)): body 1's disc is not under the pointer"
done
[ "$(colour_box dragged '#00ff00')" = "$lime_before" ] || fail "the drag moved more than body 1 (body 2 moved too)"

# The multi-body tab with 100 000 bodies, whose step takes seconds: the
# progress dialog opens over the window, Escape cancels the step and stops the
# clock, and the picture shows the state from before it.
xdotool mousemove --window "$wid" 216 35 click 1  # the tab "Multi-Body Problem"
sleep 0.3
number_field=(87 86)
click "${number_field[@]}"
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 20 -- "100000"
xdotool key Return
sleep 2
shot many
# The program's windows other than the main one: the progress dialog.
dialog() { xdotool search --onlyvisible --name '^Velmora$' 2>/dev/null | grep -v -x "$wid" | head -1 || true; }
wait_for_dialog() {
  dialog_wid=""
  for _ in $(seq 100); do
    dialog_wid=$(dialog)
    [ -n "$dialog_wid" ] && return 0
    sleep 0.1
  done
  fail "no progress dialog within 10 s of starting a step of 100 000 bodies"
}
click "${run_button[@]}"
wait_for_dialog
shot dialog
xdotool windowfocus --sync "$dialog_wid"
xdotool key Escape
for _ in $(seq 600); do
  [ -z "$(dialog)" ] && break
  sleep 0.1
done
[ -z "$(dialog)" ] || fail "the progress dialog was still up a minute after Escape"
sleep 2
[ -z "$(dialog)" ] || fail "after Cancel the clock went on: another step's dialog"
shot cancelled
[ "$(differing_pixels many cancelled "$area")" -eq 0 ] || fail "a cancelled step changed the picture"

# Close during a step as a window manager does, then the program must end by
# itself with 0, once the step has stopped at its next look at the cancel
# (within a minute even unoptimised and under a sanitizer).
click "${run_button[@]}"
wait_for_dialog
close_velmora_window 60
[ "$exit_code" -eq 0 ] || fail "the program ended with exit code $exit_code"
if grep -E -q 'ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:' "$work/stderr"; then
  fail "a sanitizer reported a problem"
fi
echo "PASS: typed, ran, dragged, cancelled a long step and closed during one; exit code 0, no sanitizer report"
