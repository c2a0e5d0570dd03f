# shellcheck shell=bash
# A fresh, minimal Debian root for a check, sourced by the scripts that need
# one (fresh_root_check.sh, release_in_fresh_root.sh). The caller defines
# skip (exit 77) and fail, and calls, in this order:
#   claim_workdir WORKDIR SUITE     checks the tools, picks the mirrors, takes the lock
#   root_tarball TOOL...            the root with those packages, as a cached tarball
#   enter_root SIZE                 unpacks it into a tmpfs of SIZE, with /proc and /dev/shm
#   in_root SECONDS COMMAND...      as often as needed
# leave_root (also run on exit) stops what runs inside and unmounts.
# Sets workdir, suite, root, log, tarball and root_origin.

# "URI SUITE" for every enabled binary source in apt's one-line and deb822 lists.
apt_sources() {
  local list
  for list in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$list" ] || continue
    sed -e 's/#.*//' -e 's/\[[^]]*\]//' "$list" | awk '$1 == "deb" && NF >= 3 { print $2, $3 }'
  done
  for list in /etc/apt/sources.list.d/*.sources; do
    [ -f "$list" ] || continue
    awk -v RS= '{
      types = ""; uris = ""; suites = ""; enabled = "yes"
      n = split($0, lines, "\n")
      for (i = 1; i <= n; i++) {
        if (lines[i] ~ /^[ \t]*#/ || !match(lines[i], /^[A-Za-z-]+:/)) continue
        key = tolower(substr(lines[i], 1, RLENGTH - 1)); value = substr(lines[i], RLENGTH + 1)
        if (key == "types") types = value
        else if (key == "uris") uris = value
        else if (key == "suites") suites = value
        else if (key == "enabled") enabled = value
      }
      if (types !~ /(^|[ \t])deb([ \t]|$)/ || enabled ~ /no/) next
      nu = split(uris, u, " "); ns = split(suites, s, " ")
      for (a = 1; a <= nu; a++) for (b = 1; b <= ns; b++) print u[a], s[b]
    }' "$list"
  done
}

claim_workdir() {
  workdir=$1
  suite=$2
  [[ $suite =~ ^[a-z]+$ ]] || fail "not a Debian release name: $suite"
  [ "$(id -u)" -eq 0 ] || skip "building and entering a Debian root needs root"
  local tool
  for tool in mmdebstrap chroot mount umount flock timeout dpkg-deb; do
    command -v "$tool" >/dev/null || skip "$tool is not installed (apt-get install mmdebstrap)"
  done

  local sources own_suite
  sources=$(apt_sources)
  # A mirror of this machine's own release serves the others too: it stands
  # in where apt's sources name none for the suite.
  # shellcheck source=/dev/null
  own_suite=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
  mirror_of() { awk -v s="$1" '$2 == s { print $1; exit }' <<<"$sources"; }
  mirror=$(mirror_of "$suite")
  [ -n "$mirror" ] || mirror=$(mirror_of "$own_suite")
  security=$(mirror_of "$suite-security")
  [ -n "$security" ] || security=$(mirror_of "$own_suite-security")
  [ -n "$mirror" ] || skip "apt's sources name no Debian mirror"
  if command -v curl >/dev/null; then
    curl -fsS -o /dev/null --max-time 20 "$mirror/dists/$suite/InRelease" 2>/dev/null ||
      skip "the Debian mirror $mirror cannot be reached"
  fi

  mkdir -p "$workdir"
  workdir=$(realpath "$workdir")
  # One run at a time per WORKDIR: they share the tarball and the root. What
  # runs in the root does not inherit the lock.
  exec 9>"$workdir/.lock"
  flock -w 3600 9 || fail "another run held $workdir/.lock for an hour"
  root=$workdir/root
  log=$workdir/logs
  rm -rf "$log"
  mkdir -p "$log"
  trap leave_root EXIT
}

root_tarball() {
  local key
  key=$(printf '%s\n' "$suite" "$mirror" "$security" "$*" | sha256sum | cut -c1-12)
  tarball=$workdir/debian-$suite-apt-$key.tar
  if [ -f "$tarball" ]; then
    root_origin="cached $(basename "$tarball")"
    return 0
  fi
  rm -f "$workdir"/debian-"$suite"-apt-*.tar
  local mirrors=("deb $mirror $suite main" "deb $mirror $suite-updates main")
  [ -z "$security" ] || mirrors+=("deb $security $suite-security main")
  # The mirror may serve a frozen snapshot whose Release files have expired.
  # The package lists stay in the tarball so that each run only refreshes them.
  TMPDIR=$workdir timeout 1800 mmdebstrap --mode=root --variant=apt --format=tar \
    --include="$(IFS=,; echo "$*")" \
    --aptopt='Acquire::Check-Valid-Until "false"' --aptopt='Acquire::Languages "none"' \
    --skip=cleanup/apt/lists "$suite" "$tarball.partial" "${mirrors[@]}" >"$log/mmdebstrap.log" 2>&1 9>&- ||
    { tail -30 "$log/mmdebstrap.log" >&2; rm -f "$tarball.partial"; fail "mmdebstrap could not build the root"; }
  mv "$tarball.partial" "$tarball"
  # shellcheck disable=SC2034  # read by the sourcing script
  root_origin="built $(basename "$tarball")"
}

# in_root SECONDS COMMAND...: runs COMMAND in the root with a clean environment.
in_root() {
  local seconds=$1
  shift
  timeout -k 10 "$seconds" chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
    LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@" 9>&-
}

# Whatever runs inside the root was started by this run or a killed one.
kill_inside_root() {
  local proc
  for proc in $(find /proc -mindepth 2 -maxdepth 2 -name root -lname "$root" 2>/dev/null | cut -d/ -f3); do
    kill -9 "$proc" 2>/dev/null || true
  done
}
mounts=()
leave_root() {
  local i
  [ -n "${root:-}" ] || return 0
  kill_inside_root
  for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do
    umount "${mounts[i]}" 2>/dev/null || umount -l "${mounts[i]}" || echo "could not unmount ${mounts[i]}" >&2
  done
  mounts=()
  return 0
}
mounted_under_root() { awk -v r="$root/" 'index($5 "/", r) == 1 { print $5 }' /proc/self/mountinfo; }

# The root lives in memory: unpacking it and removing it cost no disk work,
# which other builds on the machine would slow down.
enter_root() {
  local size=$1 stale
  # Mounts left by a run that was killed (this run holds the lock) go first;
  # nothing is ever removed through a mount.
  kill_inside_root
  for stale in $(mounted_under_root | sort -r); do umount "$stale" || umount -l "$stale" || true; done
  [ -z "$(mounted_under_root)" ] || fail "something is still mounted under $root: $(mounted_under_root | tr '\n' ' ')"
  rm -rf "$root"
  mkdir "$root"
  mount -t tmpfs -o "size=$size,mode=755" tmpfs "$root" 2>"$log/mount.log" ||
    skip "cannot mount in the root here: $(cat "$log/mount.log")"
  mounts+=("$root")
  # The tarball holds the device nodes a root needs; its owners are the root's own.
  tar --numeric-owner -xf "$tarball" -C "$root"
  rm -f "$root/etc/resolv.conf"
  cp -L /etc/resolv.conf "$root/etc/resolv.conf"
  mount -t proc proc "$root/proc"
  mounts+=("$root/proc")
  mkdir -p "$root/dev/shm"
  mount -t tmpfs -o mode=1777 tmpfs "$root/dev/shm"
  mounts+=("$root/dev/shm")
  in_root 10 sh -c ': >/dev/null' || fail "/dev/null does not work in the root"
}

