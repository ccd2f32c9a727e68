#!/usr/bin/env bash
# Runs a Windows program of the cross build under Wine, as on a Russian workstation: a private
# prefix, the Russian system locale (ANSI code page 1251, Russian system messages, decimal
# comma), no Wine debug output. ctest's emulator for the cross build (cmake/mingw-w64.cmake).
#
#   wine-run.sh LOADER PROGRAM [ARGS...]   run PROGRAM (LOADER: wine for 32-bit, wine64)
#   wine-run.sh --init                     make a fresh prefix (removing an old one)
#
# RATEMEND_WINE_DIR names the folder that holds the prefix (prefix/) and the Russian locale
# compiled for Wine's own use (locale/); nothing outside it is changed. A window program needs a
# display: RATEMEND_WINE_DISPLAY_FILE names a file holding the display to use (a test run's
# shared one, scripts/wine-display.sh); else, with RATEMEND_WINE_GUI set, the program gets a
# virtual display of its own (Xvfb on a free display number) for as long as it runs.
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
  # The very first start of Wine on a machine has been seen to fail (status 53) where the next
  # succeeds: one more try on a fresh prefix, with Wine's own words shown if that fails too.
  local try
  for try in 1 2; do
    if "${russian[@]}" /usr/lib/wine/wine64 wineboot -i >"$dir/wineboot.log" 2>&1; then
      wineserver -w
      return 0
    fi
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
    rm -rf "$WINEPREFIX"
  done
  echo "wine-run.sh: wineboot failed twice; its output:" >&2
  cat "$dir/wineboot.log" >&2
  return 1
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
if [ -n "${RATEMEND_WINE_DISPLAY_FILE:-}" ]; then
  display=$(cat "$RATEMEND_WINE_DISPLAY_FILE" 2>/dev/null || true)
  [ -n "$display" ] || { echo "wine-run.sh: no display in $RATEMEND_WINE_DISPLAY_FILE" >&2; exit 1; }
  exec env DISPLAY="$display" "${russian[@]}" "$loader" "$@"
fi
if [ -n "${RATEMEND_WINE_GUI:-}" ]; then
  # A Wine session keeps the desktop of the program that began it, on that program's display: a
  # session still ending after a program without one (a console program just run) is waited for,
  # or this program would join a desktop where no window can be made.
  wineserver -w || true
  # Xvfb picks a free display number itself and says which (several programs may start at once).
  fifo=$(mktemp -u)
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  xvfb=$!
  display=""
  read -r display <"$fifo" || true
  rm -f "$fifo"
  if [ -z "$display" ]; then
    echo "wine-run.sh: Xvfb did not start" >&2
    exit 1
  fi
  status=0
  env DISPLAY=":$display" "${russian[@]}" "$loader" "$@" || status=$?
  # Wine's desktop lives on this display: it goes with the prefix's programs before the display.
  wineserver -w || true
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
  exit "$status"
fi
exec "${russian[@]}" "$loader" "$@"
