#!/usr/bin/env bash
# Runs a Windows program of the cross build under Wine, as on a Russian workstation: a private
# prefix, the Russian system locale (ANSI code page 1251, Russian system messages, decimal
# comma), no Wine debug output. ctest's emulator for the cross build (cmake/mingw-w64.cmake).
#
#   wine-run.sh LOADER PROGRAM [ARGS...]   run PROGRAM (LOADER: wine for 32-bit, wine64)
#   wine-run.sh --init                     make a fresh prefix (removing an old one)
#
# RATEMEND_WINE_DIR names the folder that holds the prefix (prefix/) and the Russian locale
# compiled for Wine's own use (locale/); nothing outside it is changed. With RATEMEND_WINE_GUI
# set, the program gets a virtual display of its own (Xvfb on a free display number), so that
# its windows are real windows on a screen; RATEMEND_WINE_DISPLAY names a display to use
# instead.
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
if [ -n "${RATEMEND_WINE_DISPLAY:-}" ]; then
  exec env DISPLAY="$RATEMEND_WINE_DISPLAY" "${russian[@]}" "$loader" "$@"
fi
if [ -n "${RATEMEND_WINE_GUI:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "${russian[@]}" "$loader" "$@"
fi
exec "${russian[@]}" "$loader" "$@"
