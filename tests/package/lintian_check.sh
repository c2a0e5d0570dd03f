#!/usr/bin/env bash
# Debian's own judgement of the packages: lintian must find no error and no
# warning that the package does not override (an override names the tag and,
# in a comment, the reason). Information tags are listed but do not fail.
#   lintian_check.sh path/to/velmora_VERSION_ARCH.changes
# The .changes file names the source package and every binary package built
# with it; a single .deb or .dsc is checked alone.
# Exit code 0 passed, 1 failed, 77 skipped (lintian is not installed).
set -euo pipefail

packages=${1:?usage: lintian_check.sh path/to/velmora_VERSION_ARCH.changes}
[ -f "$packages" ] || { echo "FAIL: no such file: $packages" >&2; exit 1; }
if ! command -v lintian >/dev/null; then
  echo "SKIPPED: lintian is not installed (apt-get install lintian)"
  exit 77
fi

# The tags lintian prints are what counts. Any other line (bar its warning
# about running as root, and the comments of overrides shown as "N:") means
# it could not check the package.
report=$(lintian --display-info --show-overrides --tag-display-limit 0 "$packages" 2>&1 |
  grep -v '^running with root privileges is not recommended!$' || true)
[ -z "$report" ] || echo "$report"
if [ -n "$report" ] && grep -q -v '^[EWIO]: \|^N: ' <<<"$report"; then
  echo "FAIL: lintian did not check $packages" >&2
  exit 1
fi
count() { grep -c "^$1: " <<<"$report" || true; }
errors=$(count E)
warnings=$(count W)
summary="lintian: $errors errors, $warnings warnings, $(count I) information tags, $(count O) overridden in $(basename "$packages")"
if [ "$errors" -gt 0 ] || [ "$warnings" -gt 0 ]; then
  echo "FAIL: $summary" >&2
  exit 1
fi
echo "PASS: $summary"
