# shellcheck shell=bash
# Shell functions that read Velmora's drawing area from a picture of the
# screen or of its window, whatever the display system; sourced by the checks
# that compare the program's drawing under X11 and Wayland. Needs ImageMagick.

# drawing_area PICTURE: prints the geometry (WxH+X+Y) of the largest patch of
# the drawing area's grey (#808080) in PICTURE, or nothing if no patch is
# 100x100 or larger. The largest connected patch, not every grey pixel, so
# that grey in the controls' text cannot widen it.
drawing_area() {
  convert "$1" -fill black +opaque '#808080' -fill white -opaque '#808080' \
    -define connected-components:verbose=true -connected-components 4 null: |
    awk '$NF ~ /^(srgb\(255,255,255\)|gray\(255\)|white)$/ && $4 > best { best = $4; area = $2 }
         END { if (split(area, s, /[x+]/) == 4 && s[1] >= 100 && s[2] >= 100) print area }'
}

# drawing_colours PICTURE AREA: prints, one a line and sorted, the colours
# (#RRGGBB) that cover at least 20 pixels of AREA in PICTURE, the grey aside:
# the bodies' discs, without the odd pixel of a line's end.
drawing_colours() {
  convert "$1" -crop "$2" +repage -format %c histogram:info:- |
    awk '$1 + 0 >= 20 { for (i = 2; i <= NF; i++) if ($i ~ /^#[0-9A-Fa-f]+$/ && length($i) == 7) print toupper($i) }' |
    grep -v -x '#808080' | sort || true
}

# wait_for_drawing_area PICTURE COMMAND...: runs COMMAND, which saves a
# picture of the screen or window as PICTURE, until the picture shows the
# drawing area, for at most 10 s; sets area to its geometry. Fails (fail
# MESSAGE, defined by the sourcing script) if the program $pid ends first.
wait_for_drawing_area() {
  local picture=$1
  shift
  area=""
  for _ in $(seq 50); do
    "$@"
    area=$(drawing_area "$picture")
    [ -n "$area" ] && return 0
    # shellcheck disable=SC2154  # pid: the sourcing script's program
    kill -0 "$pid" 2>/dev/null || fail "the program ended before it showed its drawing area"
    sleep 0.2
  done
  fail "no grey drawing area of 100x100 pixels or more within 10 s"
}
