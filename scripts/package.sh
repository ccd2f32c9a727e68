#!/usr/bin/env bash
# Builds the Debian package of the utility (CPack) into build/package/ and prints the path of
# the .deb as its last line. Installs what building needs and builds first, unless the caller
# has just done so and says so with RATEMEND_BUILT=1 (scripts/test.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${RATEMEND_BUILD_DIR:-$root/build}"
if [ "${RATEMEND_BUILT:-}" != 1 ]; then
    "$root/scripts/install-deps.sh" >&2
    "$root/scripts/build.sh" >&2
fi
out="$build/package"
rm -rf "$out"
mkdir -p "$out"
(cd "$build" && cpack -G DEB -B "$out" >&2)
deb=$(ls "$out"/ratemend_*.deb)
echo "$deb"
