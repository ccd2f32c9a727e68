#!/usr/bin/env bash
# Runs a Windows program of the cross build under Wine, as on a Russian workstation: a private
# prefix, the Russian system locale (ANSI code page 1251, Russian system messages, decimal
# comma), no Wine debug output. ctest's emulator for the cross build (cmake/mingw-w64.cmake).
#
#   wine-run.sh LOADER PROGRAM [ARGS...]   run PROGRAM (LOADER: wine for 32-bit, wine64)
#   wine-run.sh --init                     make a fresh prefix (removing an old one)
#
# RATEMEND_WINE_DIR names the folder that holds the prefix (prefix/) and the Russian locale
# compiled for Wine's own use (locale/); nothing outside it is changed.
set -euo pipefail
dir="${RATEMEND_WINE_DIR:?set RATEMEND_WINE_DIR to the folder of the Wine prefix}"

export WINEPREFIX="$dir/prefix"
export WINEDEBUG=-all
# No Mono or Gecko installer at the prefix's first start.
export WINEDLLOVERRIDES="mscoree,mshtml="
# The Russian locale from Debian's locale sources, found by the C library through LOCPATH; set
# for Wine alone (this shell cannot load it).
export LOCPATH="$dir/locale"
russian=(env LANG=ru_RU.UTF-8 LC_ALL=ru_RU.UTF-8)
unset DISPLAY WAYLAND_DISPLAY

init() {
  rm -rf "$WINEPREFIX" "$LOCPATH"
  mkdir -p "$dir"
  mkdir -p "$LOCPATH"
  localedef -i ru_RU -f UTF-8 "$LOCPATH/ru_RU.UTF-8"
  "${russian[@]}" /usr/lib/wine/wine64 wineboot -i >/dev/null 2>&1
  wineserver -w
}

if [ "${1:-}" = "--init" ]; then
  init
  exit 0
fi

loader="/usr/lib/wine/$1"
shift
if [ ! -d "$WINEPREFIX" ]; then
  # First use without --init: made once, by whichever test comes first.
  mkdir -p "$dir"
  exec 9>"$dir/init.lock"
  flock 9
  [ -d "$WINEPREFIX" ] || init
  flock -u 9
fi
exec "${russian[@]}" "$loader" "$@"
