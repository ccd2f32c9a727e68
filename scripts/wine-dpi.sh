#!/usr/bin/env bash
# Runs a Windows program under Wine (scripts/wine-run.sh) as on a screen of another pixel density:
# the prefix's density (HKCU\Control Panel\Desktop, LogPixels) is set for the run and taken back
# after it, also when the program fails. For the window's checks at 125-200 %.
#   wine-dpi.sh DPI LOADER PROGRAM [ARGS...]        (RATEMEND_WINE_DIR as for wine-run.sh)
set -euo pipefail
[ $# -ge 3 ] || { echo "usage: wine-dpi.sh DPI LOADER PROGRAM [ARGS...]" >&2; exit 2; }
root=$(cd "$(dirname "$0")/.." && pwd)
dpi=$1
shift
run() { "$root/scripts/wine-run.sh" "$@"; }
key='HKCU\Control Panel\Desktop'
run wine64 reg add "$key" /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
status=0
run "$@" || status=$?
run wine64 reg delete "$key" /v LogPixels /f >/dev/null 2>&1 || true
exit "$status"
