#!/usr/bin/env bash
# The project as a newcomer on another Debian release meets it: in a fresh
# Debian root (mmdebstrap --variant=apt) holding a clone of this repository
# (its checked-out commit), `scripts/velmora.sh test-release` installs what it needs with apt-get,
# then builds and runs the Release tests, the arm64 tests under QEMU and the
# package. The package built there is then installed into a minimal root of
# the same release by fresh_root_check.sh. Each step prints its time.
#   release_in_fresh_root.sh SUITE WORKDIR      (SUITE: trixie for Debian 13, …)
# WORKDIR keeps the base root as a tarball, the logs, the package and the
# screenshots. Exit code 0 passed, 1 failed, 77 skipped (as fresh_root_check.sh).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repository=$(cd "$here/../.." && pwd)
usage="usage: release_in_fresh_root.sh SUITE WORKDIR"
suite=${1:?$usage}
skip() { echo "SKIPPED: $*"; exit 77; }
fail() { echo "FAIL: $*" >&2; exit 1; }
started=$(date +%s)
# timed LABEL COMMAND...: runs the command, then says how long it took.
timed() {
  local label=$1 start=$SECONDS
  shift
  "$@"
  echo "== $label: $((SECONDS - start)) s"
}

out=${2:?$usage}
mkdir -p "$out"
out=$(realpath "$out")
# shellcheck source=debian_root.sh
source "$here/debian_root.sh"
claim_workdir "$out/build-root" "$suite"
command -v git >/dev/null || skip "git is not installed"
# What a newcomer has before the first command: git, and what apt-get needs to
# fetch over https. The build's own packages come from the test command.
timed "Base root ($suite)" root_tarball ca-certificates git
# The builds and their tests stay in memory; the root holds them beside the
# packages they install.
enter_root 16g

tree=$root/src/velmora
mkdir -p "$tree"
git clone --quiet --no-hardlinks "$repository" "$tree"
status=0
timed "Packages, Release build and tests, arm64 under QEMU, package (in the root)" \
  in_root 5400 sh -c 'cd /src/velmora && scripts/velmora.sh test-release' || status=$?
[ "$status" -eq 0 ] || fail "the Release build, its tests or the package failed in a fresh Debian $suite (exit code $status)"
packages=("$tree"/build/package/velmora_*.deb)
[ -f "${packages[0]}" ] || fail "the build in the root made no package"
rm -f "$out"/velmora_*.deb
cp "${packages[@]}" "$out/"
deb=$out/$(basename "${packages[0]}")
leave_root
rmdir "$root"

timed "Package built there, installed into a minimal $suite root" \
  "$here/fresh_root_check.sh" --suite "$suite" "$deb" "$out/minimal-root"
echo "== Fresh Debian $suite, in all: $(($(date +%s) - started)) s"
