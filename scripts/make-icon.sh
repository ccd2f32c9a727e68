#!/usr/bin/env bash
# Writes app/ratemend.ico, the Windows icon file, from the program's picture (16, 32 and 48
# pixels), and win32/glyphs/*.bmp, the bitmap buttons' pictures of the Win32 window, from the
# same drawing as the Qt window's. Run after changing a picture; the qt_app_icon test checks that
# the files and the drawings agree.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${RATEMEND_BUILD_DIR:-$root/build}"
"$root/scripts/build.sh" >/dev/null
QT_QPA_PLATFORM=offscreen "$build/app/write_app_icon" "$root/app/ratemend.ico"
echo "wrote $root/app/ratemend.ico"
mkdir -p "$root/win32/glyphs"
QT_QPA_PLATFORM=offscreen "$build/app/write_app_icon" --glyphs "$root/win32/glyphs"
echo "wrote $root/win32/glyphs/"
