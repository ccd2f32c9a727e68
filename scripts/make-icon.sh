#!/usr/bin/env bash
# Writes app/ratemend.ico, the Windows icon file, from the program's picture (16, 32 and 48
# pixels). Run after changing the picture; the qt_app_icon test checks that the two agree.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${RATEMEND_BUILD_DIR:-$root/build}"
"$root/scripts/build.sh" >/dev/null
QT_QPA_PLATFORM=offscreen "$build/app/write_app_icon" "$root/app/ratemend.ico"
echo "wrote $root/app/ratemend.ico"
