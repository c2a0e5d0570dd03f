#!/usr/bin/env bash
# The package on a fresh, minimal Debian (12 unless --suite names another
# release; mmdebstrap --variant=apt, whose only font is DejaVu): apt-get
# installs it without recommends, and then
#   - "Liberation Sans", the family the window asks for, must resolve to a
#     font with Helvetica's metrics, and some font must cover Japanese, both
#     from packages that the package itself depends on;
#   - the program, started from its launcher entry's Exec= under Xvfb, takes
#     "abc" in the mass field of body 1 and shows its error box; both the
#     window and the box are saved as screenshots into WORKDIR; closing the box
#     and then the window (WM_DELETE_WINDOW) ends it with exit code 0.
#   fresh_root_check.sh [--suite SUITE] path/to/velmora_VERSION_ARCH.deb WORKDIR
# WORKDIR keeps the root as a tarball, so only the first run builds it; one
# WORKDIR per suite lets two suites' checks run side by side.
# Exit code 0 passed, 1 failed, 77 skipped (not root, no mmdebstrap, no way to
# mount in the root, or no Debian mirror in apt's sources or none reachable).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
window_name=Velmora

# The window part, run inside the root under Xvfb by the part further below.
if [ "${1:-}" = "--window" ]; then
  shots=$2
  # shellcheck source=../../scripts/x11_window.sh
  source "$here/../../scripts/x11_window.sh"
  # shellcheck source=../../scripts/window_picture.sh
  source "$here/../../scripts/window_picture.sh"
  fail() {
    report_failure "$@"
    exit 1
  }
  work=$(mktemp -d)
  launcher=$(dpkg --listfiles velmora | grep '^/usr/share/applications/.*\.desktop$' | head -1 || true)
  [ -n "$launcher" ] || fail "the package installs no launcher entry"
  cd "$work"
  start_from_launcher "$launcher"
  trap 'kill "$pid" 2>/dev/null || true; rm -rf "$work"' EXIT
  wait_for_velmora_window
  # Without a window manager nobody gives the window the keyboard: take it.
  xdotool windowfocus --sync "$wid"

  # The grey drawing area lies right of the 204-pixel control column, whose
  # controls sit at fixed places from its top-left corner. Where the column
  # starts below the menu and tab bars depends on the fonts: find the grey.
  wait_for_drawing_area "$work/screen.png" import -window root "$work/screen.png"
  [[ $area =~ ^[0-9]+x[0-9]+\+([0-9]+)\+([0-9]+)$ ]]
  column_x=$((BASH_REMATCH[1] - 204))
  column_y=${BASH_REMATCH[2]}
  # Group "body #1" at (0, 64), its mass field at (52, 13), 141 x 20.
  xdotool mousemove "$((column_x + 122))" "$((column_y + 87))" click 1
  sleep 0.3
  xdotool key --clearmodifiers ctrl+a
  xdotool type --delay 20 abc
  sleep 0.3
  import -window "$wid" "$shots/velmora-window.png"
  xdotool key Return

  # The error box is a second window of the same name.
  box=""
  for _ in $(seq 100); do
    box=$(xdotool search --onlyvisible --name "^$window_name\$" 2>/dev/null | grep -v -x "$wid" | head -1 || true)
    [ -n "$box" ] && break
    kill -0 "$pid" 2>/dev/null || fail "the program ended instead of showing its error box"
    sleep 0.1
  done
  [ -n "$box" ] || fail "no error box within 10 s of typing abc and Return into the mass field of body 1"
  sleep 0.5  # first paint
  import -window "$box" "$shots/velmora-error-box.png"
  python3 "$x11_window_helpers/x11_close_window.py" "$box" || fail "could not send WM_DELETE_WINDOW to the error box"
  for _ in $(seq 100); do
    xdotool search --onlyvisible --name "^$window_name\$" 2>/dev/null | grep -q -v -x "$wid" || break
    sleep 0.1
  done
  xdotool search --onlyvisible --name "^$window_name\$" 2>/dev/null | grep -q -v -x "$wid" &&
    fail "the error box did not close within 10 s of WM_DELETE_WINDOW"

  close_velmora_window
  trap 'rm -rf "$work"' EXIT
  [ "$exit_code" -eq 0 ] || fail "the program ended with exit code $exit_code"
  echo "Started '$command' from the launcher entry; 'abc' brought up the error box; box and window closed, exit code 0"
  exit 0
fi

usage="usage: fresh_root_check.sh [--suite SUITE] path/to/velmora.deb WORKDIR | [--suite SUITE] --prepare WORKDIR"
skip() { echo "SKIPPED: $*"; exit 77; }
fail() { echo "FAIL: $*" >&2; exit 1; }
suite=bookworm
if [ "${1:-}" = "--suite" ]; then
  suite=${2:?$usage}
  shift 2
fi
# --prepare only builds the root's tarball, so that a test run can start it
# early, beside its builds, and check the package later without waiting.
prepare_only=0
if [ "${1:-}" = "--prepare" ]; then
  prepare_only=1
  workdir=${2:?$usage}
else
  deb=$(realpath "${1:?$usage}")
  workdir=${2:?$usage}
  [ -f "$deb" ] || fail "no such package: $deb"
fi
started=$(date +%s)
# shellcheck source=debian_root.sh
source "$here/debian_root.sh"
claim_workdir "$workdir" "$suite"
rm -f "$workdir"/velmora-*.png
# The test's own tools, none a dependency of the package. Without recommends
# they bring no font beyond DejaVu; the check below makes sure of it.
root_tarball xvfb xauth xdotool imagemagick python3 fontconfig
if [ "$prepare_only" -eq 1 ]; then
  echo "Fresh root ready: $root_origin, $(($(date +%s) - started)) s"
  exit 0
fi
enter_root 4g
root_ready=$(date +%s)

# The families that stand in for Helvetica by metric: Liberation Sans, or
# Arimo, which fontconfig gives for it when only fonts-croscore is there.
metric_sans() { [ "$1" = "Liberation Sans" ] || [ "$1" = "Arimo" ]; }
sans_of_root() { in_root 60 fc-match -f '%{family[0]}\n' "Liberation Sans"; }

# Before the package: the tools must not already bring what the package's
# dependencies are to bring, or a dependency gone missing would go unseen.
sans=$(sans_of_root)
metric_sans "$sans" && fail "the root without the package already gives $sans for Liberation Sans: the check could not see a missing dependency"
japanese=$(in_root 60 fc-list :lang=ja file)
[ -z "$japanese" ] || fail "the root without the package already has Japanese fonts ($japanese): the check could not see a missing dependency"
# shellcheck disable=SC2016
in_root 60 dpkg-query -W -f '${Package}\n' | sort >"$log/packages-before"

in_root 600 apt-get update -qq >"$log/apt-update.log" 2>&1 || { cat "$log/apt-update.log" >&2; fail "apt-get update failed in the root"; }
mkdir -m 755 "$root/tmp/velmora-package"
install -m 644 "$deb" "$root/tmp/velmora-package/"
in_root 900 apt-get install -y --no-install-recommends -o DPkg::Lock::Timeout=60 \
  "/tmp/velmora-package/$(basename "$deb")" >"$log/apt-install.log" 2>&1 ||
  { tail -30 "$log/apt-install.log" >&2; fail "apt-get could not install $(basename "$deb") in a fresh Debian $suite"; }
# shellcheck disable=SC2016
in_root 60 dpkg-query -W -f '${Package}\n' | sort >"$log/packages-after"
fonts_added=$(comm -13 "$log/packages-before" "$log/packages-after" | grep '^fonts-' | tr '\n' ' ' || true)
installed=$(date +%s)
echo "Installed $(basename "$deb") in a fresh Debian $suite ($root_origin); font packages it brought: ${fonts_added:-none}"

# After: the fonts must be there, and come from the package's own dependencies.
# A font problem does not stop the check: the screenshots show what it does.
problems=()
depends=$(dpkg-deb --field "$deb" Depends | sed -e 's/[,|]/\n/g' | sed 's/^ *\([^ ]*\).*/\1/')
from_dependency() {
  local file owner
  # Alternatives put symbolic links among the fonts: their targets have owners.
  file=$(in_root 60 readlink -f "$1")
  owner=$(in_root 60 dpkg-query --search "$file" 2>/dev/null | head -1 | cut -d: -f1 || true)
  grep -q -x -F "${owner:-none}" <<<"$depends" ||
    problems+=("$1 comes from '${owner:-no package}', which the package does not depend on")
}
sans=$(sans_of_root)
if metric_sans "$sans"; then
  from_dependency "$(in_root 60 fc-match -f '%{file}' "Liberation Sans")"
else
  problems+=("fc-match \"Liberation Sans\" gives $sans, not a font with Helvetica's metrics")
fi
japanese=$(in_root 60 fc-list :lang=ja file | sed 's/: *$//')
if [ -n "$japanese" ]; then
  while read -r font; do from_dependency "$font"; done <<<"$japanese"
else
  problems+=("fc-list :lang=ja is empty: no font covers Japanese")
fi
echo "Fonts: \"Liberation Sans\" resolves to $sans; $(grep -c . <<<"$japanese" || true) font files cover Japanese"

# The window part, with this script and its helpers copied into the root.
check=$root/opt/velmora-check
mkdir -p "$check/tests/package" "$check/scripts" "$root/tmp/velmora-shots"
cp "$here/fresh_root_check.sh" "$check/tests/package/"
cp "$here"/../../scripts/{x11_window.sh,x11_close_window.py,under_xvfb.sh,window_picture.sh} "$check/scripts/"
status=0
in_root 120 /opt/velmora-check/scripts/under_xvfb.sh \
  /opt/velmora-check/tests/package/fresh_root_check.sh --window /tmp/velmora-shots || status=$?
cp "$root"/tmp/velmora-shots/*.png "$workdir/" 2>/dev/null || true
if [ "$status" -eq 124 ]; then
  problems+=("the window part did not finish within 120 s")
elif [ "$status" -ne 0 ]; then
  problems+=("the program in the fresh root failed")
fi
window_done=$(date +%s)

leave_root
rmdir "$root" || problems+=("$root is still in use")
shots=("$workdir"/velmora-*.png)
[ -e "${shots[0]}" ] && echo "Screenshots: ${shots[*]}"
timing="time $(($(date +%s) - started)) s: root $((root_ready - started)) s ($root_origin),"
timing+=" install $((installed - root_ready)) s, fonts and window $((window_done - installed)) s,"
timing+=" clean-up $(($(date +%s) - window_done)) s"
if [ "${#problems[@]}" -gt 0 ]; then
  printf 'FAIL: %s\n' "${problems[@]}" >&2
  echo "FAIL: fresh Debian $suite root, ${#problems[@]} problems; logs in $log; $timing" >&2
  exit 1
fi
echo "PASS: fresh Debian $suite root; $timing"
