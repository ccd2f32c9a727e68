#!/usr/bin/env bash
# Fails, naming each file, when a C++ source of the tree is not formatted as .clang-format says.
# With --fix it formats them instead.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
if [ "${1:-}" = "--fix" ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
# One clang-format per file, two at a time; each prints the name of a file it would change.
mapfile -t bad < <(printf '%s\0' "${files[@]}" |
  xargs -0 -n 1 -P 2 sh -c 'clang-format --dry-run --Werror "$1" >/dev/null 2>&1 || echo "$1"' sh |
  sort)
if [ "${#bad[@]}" -gt 0 ]; then
  echo "Not formatted (run scripts/check-format.sh --fix):"
  printf '  %s\n' "${bad[@]}"
  exit 1
fi
echo "All ${#files[@]} C++ files are formatted."
