#!/usr/bin/env bash
# The virtual display (Xvfb) that the Windows window's tests share under Wine: one for a whole
# test run, since Wine's desktop of a prefix lives on the display it was first started on.
#   wine-display.sh start DIR [WINE_DIR]   start Xvfb on a free display number; DIR/display names it
#   wine-display.sh stop DIR [WINE_DIR]    stop it, once the programs of the Wine prefix in
#                                          WINE_DIR (scripts/wine-run.sh) have ended
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: wine-display.sh start|stop DIR [WINE_DIR]" >&2; exit 2; }
dir=$2
wine_dir=${3:-}
mkdir -p "$dir"
case "$1" in
  start)
    "$0" stop "$dir" "$wine_dir"
    fifo=$(mktemp -u)
    mkfifo "$fifo"
    setsid Xvfb -displayfd 3 -screen 0 2560x1600x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
    echo $! >"$dir/xvfb.pid"
    display=""
    read -r display <"$fifo" || true
    rm -f "$fifo"
    [ -n "$display" ] || { echo "wine-display.sh: Xvfb did not start" >&2; exit 1; }
    echo ":$display" >"$dir/display"
    echo "wine-display.sh: Xvfb on :$display"
    ;;
  stop)
    # Wine's desktop lives on this display: the prefix's programs end before it.
    if [ -n "$wine_dir" ] && [ -d "$wine_dir/prefix" ]; then
      WINEPREFIX="$wine_dir/prefix" wineserver -w || true
    fi
    if [ -f "$dir/xvfb.pid" ]; then
      kill "$(cat "$dir/xvfb.pid")" 2>/dev/null || true
      rm -f "$dir/xvfb.pid" "$dir/display"
    fi
    ;;
  *)
    echo "usage: wine-display.sh start|stop DIR" >&2
    exit 2
    ;;
esac
