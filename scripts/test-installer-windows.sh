#!/usr/bin/env bash
# The Windows installer under Wine, as an operator's machine takes it: installed silently for the
# current user, the installed program started from its Start-menu folder's target as the operator
# starts it (its boxes, then its window: the program test of the cross build, pointed at the
# installed program), then uninstalled silently, leaving nothing behind. Needs a machine that runs
# 32-bit programs (the installer is one); elsewhere it says so and passes. The console program
# installed beside the window's is asked for its help.
#   scripts/test-installer-windows.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out="${RATEMEND_BUILD_DIR:-$root/build}/windows"
export RATEMEND_WINE_DIR="$out/wine"
run() { "$root/scripts/wine-run.sh" "$@"; }
say() { echo "test-installer-windows: $*"; }

if ! "$root/scripts/runs-i386.sh"; then
  say "not run: this machine does not run 32-bit programs (the installer is one)"
  exit 0
fi
setup=$(ls "$out"/Ratemend-*-setup.exe 2>/dev/null | head -1)
[ -n "$setup" ] || { say "no installer: run scripts/package-windows.sh first" >&2; exit 1; }
[ -d "$RATEMEND_WINE_DIR/prefix" ] || run --init

drive_c="$RATEMEND_WINE_DIR/prefix/drive_c"
installed() { find "$drive_c" -path "*/Ratemend/Ratemend.exe" 2>/dev/null | head -1; }
[ -z "$(installed)" ] || { say "a Ratemend is installed in the prefix already" >&2; exit 1; }

run wine "Z:${setup//\//\\}" /S /CurrentUser
WINEPREFIX="$RATEMEND_WINE_DIR/prefix" wineserver -w
exe=$(installed)
[ -n "$exe" ] || { say "the installer put no Ratemend.exe anywhere" >&2; exit 1; }
dir=$(dirname "$exe")
say "installed in ${dir#"$drive_c"/}"
[ -f "$dir/Uninstall.exe" ] || { say "no uninstaller" >&2; exit 1; }
shortcut=$(find "$drive_c" -name "Изменение ставки НДС для товаров.lnk" 2>/dev/null | head -1)
[ -n "$shortcut" ] || { say "no Start-menu shortcut" >&2; exit 1; }

# The console program beside it answers for itself.
[ -f "$dir/ratemend-cli.exe" ] || { say "no ratemend-cli.exe beside Ratemend.exe" >&2; exit 1; }
cli="C:${dir#"$drive_c"}/ratemend-cli.exe"
help=$(run wine "${cli//\//\\}" --help 2>/dev/null | tr -d '\r') ||
  { say "ratemend-cli.exe --help failed" >&2; exit 1; }
case "$help" in *"ratemend-cli apply"*) ;; *) say "ratemend-cli.exe --help printed: $help" >&2; exit 1 ;; esac

# The installed program, started where it was installed.
windows_exe="C:${exe#"$drive_c"}"
windows_exe=${windows_exe//\//\\}
# A failure here still uninstalls, so the next check starts from a clean prefix.
program=0
RATEMEND_WINE_GUI=1 RATEMEND_PROGRAM="$windows_exe" RATEMEND_PROGRAM_IN_PLACE=1 \
  RATEMEND_SCREENS="$out/i686/screens-installed" \
  run wine "$out/i686/tests/win32/win32_program.exe" || program=$?

uninstaller="C:${dir#"$drive_c"}/Uninstall.exe"
run wine "${uninstaller//\//\\}" /S /CurrentUser
WINEPREFIX="$RATEMEND_WINE_DIR/prefix" wineserver -w
if [ -e "$exe" ] || [ -e "$shortcut" ]; then
  say "the uninstaller left the program or its shortcut behind" >&2
  exit 1
fi
if [ "$program" -ne 0 ]; then
  say "the installed program failed its test (status $program); uninstalled" >&2
  exit 1
fi
say "installed, started, uninstalled"
