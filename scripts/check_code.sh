#!/usr/bin/env bash
# The code's own gates: formatting (clang-format, .clang-format), static
# analysis (clang-tidy, .clang-tidy) and the shell scripts (shellcheck). Each
# reports every finding and the script fails if any gate found one.
#   check_code.sh [format|tidy|shell]...   the gates named, or all three
# clang-tidy reads build/compile_commands.json, which the Release preset
# writes, and the headers Qt generates from the form: configure the preset and
# build its target velmora_app_autogen first (scripts/velmora.sh test code
# does).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

check_format() {
  local files
  mapfile -t files < <(git ls-files '*.cpp' '*.h')
  clang-format --dry-run --Werror "${files[@]}"
}

# The sources of the program and its core, several at a time; the tests and
# benchmarks follow GoogleTest's and Google Benchmark's macros, which the
# checks misread, and reference/ is a literal transcription kept as written.
check_tidy() {
  local database="$root/build/compile_commands.json"
  if ! [ -f "$database" ]; then
    echo "No $database: configure the Release preset first (cmake --preset release)." >&2
    return 1
  fi
  git ls-files 'sim/*.cpp' 'view/*.cpp' 'app/*.cpp' |
    xargs -P "$(nproc)" -n 4 clang-tidy -p "$root/build" --quiet 2>/dev/null
}

check_shell() {
  local files
  mapfile -t files < <(git ls-files '*.sh')
  shellcheck --external-sources "${files[@]}"
}

gates=("$@")
[ ${#gates[@]} -gt 0 ] || gates=(format tidy shell)
failed=()
for gate in "${gates[@]}"; do
  case "$gate" in
    format) check_format || failed+=(format) ;;
    tidy) check_tidy || failed+=(tidy) ;;
    shell) check_shell || failed+=(shell) ;;
    *)
      echo "usage: $0 [format|tidy|shell]..." >&2
      exit 2
      ;;
  esac
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "Code checks failed: ${failed[*]}" >&2
  exit 1
fi
echo "Code checks passed: ${gates[*]}"
