#!/usr/bin/env bash
# Runs a command whose processes use GCC's ThreadSanitizer. Its shadow memory
# sits at fixed addresses, which a kernel with more mmap randomisation than it
# was made for can occupy ("unexpected memory mapping", now and then): the
# command runs with randomisation off (setarch -R) where that is allowed,
# otherwise with vm.mmap_rnd_bits lowered to 28 while it runs (as root, or
# through sudo), and set back afterwards.
#   tsan_run.sh COMMAND...
set -euo pipefail

[ $# -gt 0 ] || { echo "usage: tsan_run.sh COMMAND..." >&2; exit 2; }
if setarch "$(uname -m)" -R true 2>/dev/null; then
  exec setarch "$(uname -m)" -R "$@"
fi

# Without setarch, ten clean starts in a row stand for "this kernel is fine".
probe_dir=$(mktemp -d)
trap 'rm -rf "$probe_dir"' EXIT
printf 'int main() { return 0; }\n' | g++ -x c++ -fsanitize=thread -o "$probe_dir/probe" -
starts=0
while [ "$starts" -lt 10 ] && "$probe_dir/probe" 2>/dev/null; do starts=$((starts + 1)); done
if [ "$starts" -eq 10 ]; then
  rm -rf "$probe_dir"
  trap - EXIT
  exec "$@"
fi

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
bits=$(cat /proc/sys/vm/mmap_rnd_bits)
echo "ThreadSanitizer cannot start with vm.mmap_rnd_bits=$bits and setarch -R is not allowed here;" \
  "lowering it to 28 while '$1' runs."
trap 'echo "$bits" | $sudo tee /proc/sys/vm/mmap_rnd_bits >/dev/null; rm -rf "$probe_dir"' EXIT
echo 28 | $sudo tee /proc/sys/vm/mmap_rnd_bits >/dev/null
"$@"
