#!/usr/bin/env bash
# The Debian package as a user meets it: install it with apt-get, check what it
# put in place, start the program the way the menu entry does under Xvfb, wait
# for its window "Velmora" and its grey drawing area, close it as a window
# manager does and expect exit code 0; then start it once more natively on
# Wayland (a headless Weston), where it must draw the same area with the same
# bodies' colours as under X11; then remove the package again.
#   install_check.sh path/to/velmora_VERSION_ARCH.deb
# Runs as root or through sudo. A machine that already has the package installed
# is left alone (the check says so and passes without touching it).
# Exit code 0 passed, 1 failed, 77 the Wayland part skipped (Weston missing or
# unable to start here; the rest passed).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=../../scripts/x11_window.sh
source "$here/../../scripts/x11_window.sh"
# shellcheck source=../../scripts/window_picture.sh
source "$here/../../scripts/window_picture.sh"

fail() {
  report_failure "$@"
  exit 1
}

# The X11 part, run under Xvfb by the part below: start, see the window and
# its drawing (kept in WORK for the Wayland part), close.
if [ "${1:-}" = "--x11" ]; then
  work=$2
  launcher=$3
  # As from a menu: no build tree around.
  cd "$work"
  start_from_launcher "$launcher"
  trap 'kill "$pid" 2>/dev/null || true' EXIT
  wait_for_velmora_window
  wait_for_drawing_area "$work/x11.png" import -window "$wid" "$work/x11.png"
  drawing_colours "$work/x11.png" "$area" >"$work/x11-colours"
  [ "$(grep -c . "$work/x11-colours")" -eq 3 ] ||
    fail "the drawing area shows $(grep -c . "$work/x11-colours") colours beside its grey, not the three bodies' (picture: $work/x11.png)"
  echo "${area%%+*}" >"$work/x11-size"
  close_velmora_window
  trap - EXIT
  [ "$exit_code" -eq 0 ] || fail "the program ended with exit code $exit_code"
  echo "X11: started '$command' from the launcher entry: window \"Velmora\", drawing area $(cat "$work/x11-size")" \
    "with $(tr '\n' ' ' <"$work/x11-colours")beside the grey; closed, exit code 0"
  exit 0
fi

# The Wayland part, run under Weston by the part below, after the X11 part:
# the window must name itself over Wayland and draw what it drew under X11.
# A compositor without a window manager's close offers no WM_DELETE_WINDOW:
# the program is ended by a signal, and its exit code is the X11 part's concern.
if [ "${1:-}" = "--wayland" ]; then
  work=$2
  launcher=$3
  mkdir "$work/wayland"
  cd "$work/wayland"
  # The client's protocol log tells the title it gives its window.
  export WAYLAND_DEBUG=client
  start_from_launcher "$launcher" wayland
  unset WAYLAND_DEBUG
  trap 'kill "$pid" 2>/dev/null || true' EXIT
  # weston-screenshooter saves the screen into the current folder under a name with the time.
  # shellcheck disable=SC2317  # called by wait_for_drawing_area
  shoot() {
    rm -f wayland-screenshot-*.png
    weston-screenshooter >/dev/null 2>&1 || fail "weston-screenshooter could not take a picture"
    mv wayland-screenshot-*.png screen.png
  }
  wait_for_drawing_area "$work/wayland/screen.png" shoot
  grep -q 'xdg_toplevel@[0-9]*\.set_title("Velmora")' "$work/stderr" ||
    fail "no Wayland window titled Velmora"
  size=${area%%+*}
  [ "$size" = "$(cat "$work/x11-size")" ] ||
    fail "the drawing area is $size under Wayland but $(cat "$work/x11-size") under X11 (picture: $work/wayland/screen.png)"
  colours=$(drawing_colours screen.png "$area")
  [ "$colours" = "$(cat "$work/x11-colours")" ] ||
    fail "the drawing area shows $(tr '\n' ' ' <<<"$colours")under Wayland but $(tr '\n' ' ' <"$work/x11-colours")under X11"
  echo "Wayland: started '$command' with QT_QPA_PLATFORM=wayland: window \"Velmora\", drawing area $size" \
    "with the same colours as under X11"
  exit 0
fi

deb=$(realpath "${1:?usage: install_check.sh path/to/velmora.deb}")
for tool in apt-get dpkg-deb Xvfb xdotool python3 appstreamcli convert import; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/velmora.sh installs what the check needs)"
done
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
name=$(dpkg-deb --field "$deb" Package)
if dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep -q "install ok installed"; then
  echo "SKIPPED: $name is already installed here; the check would replace it (apt-get remove $name to run it)"
  exit 0
fi

work=$(mktemp -d)
installed=0
cleanup() {
  if [ "$installed" -eq 1 ]; then
    DEBIAN_FRONTEND=noninteractive $sudo apt-get purge -y -qq -o DPkg::Lock::Timeout=600 "$name" >/dev/null ||
      echo "could not remove the package $name again" >&2
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# What the package holds, checked together: launcher entry, icon and metainfo.
dpkg-deb --extract "$deb" "$work/tree"
appstreamcli validate-tree --no-net "$work/tree" >"$work/validate" 2>&1 ||
  { cat "$work/validate" >&2; fail "the package's launcher entry, icon or metainfo do not validate together"; }

# apt fetches local packages as its own unprivileged user: let it read this one.
chmod 755 "$work"
cp "$deb" "$work/"
installed=1
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq -o DPkg::Lock::Timeout=600 \
  "$work/$(basename "$deb")" >"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; fail "apt-get could not install $deb"; }

program=$(command -v velmora || true)
[ "$program" = /usr/bin/velmora ] || fail "velmora is not on the PATH as /usr/bin/velmora (found '${program}')"
missing=$(ldd "$program" | grep 'not found' || true)
[ -z "$missing" ] || fail "the installed program misses libraries: $missing"
launcher=$(dpkg --listfiles "$name" | grep '^/usr/share/applications/.*\.desktop$' || true)
[ -n "$launcher" ] || fail "the package installs no launcher entry"
for kind in /usr/share/icons/hicolor/ /usr/share/metainfo/; do
  dpkg --listfiles "$name" | grep -q "^$kind.*\.\(svg\|png\|xml\)$" || fail "the package installs nothing under $kind"
done
echo "Installed $(basename "$deb") with apt-get"

"$here/../../scripts/under_xvfb.sh" "$0" --x11 "$work" "$launcher"
"$here/../../scripts/under_weston.sh" "$0" --wayland "$work" "$launcher"
