#!/usr/bin/env bash
# Installs what is missing, builds, checks the Windows side (scripts/test-windows.sh: cross
# build, tests under Wine) and the Debian package (made, installed and started offscreen against
# a demo database), and runs every test through ctest (the private Firebird server the tests
# need is started and stopped by ctest itself). Exits non-zero on a failure.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
# Installed and built: the package script (through test-package.sh) need not do it again.
export RATEMEND_BUILT=1
status=0
"$root/scripts/test-windows.sh" || status=1
"$root/scripts/test-package.sh" || status=1
build="${RATEMEND_BUILD_DIR:-$root/build}"
cd "$build"
export QT_QPA_PLATFORM=offscreen
ctest --output-on-failure -j 2 "$@" || status=1
exit "$status"
