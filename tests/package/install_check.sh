#!/usr/bin/env bash
# The Debian package as a user meets it: install it with apt-get, check what it
# put in place, start the program the way the menu entry does under Xvfb, wait
# for its window "Velmora", close it as a window manager does and expect exit
# code 0; then remove the package again.
#   install_check.sh path/to/velmora_VERSION_ARCH.deb
# Runs as root or through sudo. A machine that already has the package installed
# is left alone (the check says so and passes without touching it).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=../../scripts/x11_window.sh
source "$here/../../scripts/x11_window.sh"

fail() {
  report_failure "$@"
  exit 1
}

# The window part, run under Xvfb by the part below: start, see the window, close.
if [ "${1:-}" = "--window" ]; then
  work=$2
  launcher=$3
  # As from a menu: no build tree around.
  cd "$work"
  start_from_launcher "$launcher"
  trap 'kill "$pid" 2>/dev/null || true' EXIT
  wait_for_velmora_window
  close_velmora_window
  trap - EXIT
  [ "$exit_code" -eq 0 ] || fail "the program ended with exit code $exit_code"
  echo "Started '$command' from the launcher entry: window \"Velmora\" shown, closed, exit code 0"
  exit 0
fi

deb=$(realpath "${1:?usage: install_check.sh path/to/velmora.deb}")
for tool in apt-get dpkg-deb Xvfb xdotool python3 appstreamcli; do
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

"$here/../../scripts/under_xvfb.sh" "$0" --window "$work" "$launcher"
