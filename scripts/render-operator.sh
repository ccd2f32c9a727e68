#!/usr/bin/env bash
# Screenshots for the README of what the operator meets around the window: the file dialog of
# "..." in Russian under an English system language, the box of a cancelled run with its whole
# caption, a rate drop-down list as wide as its longest name. Written as PNG files into
# docs/operator/ (or the folder given). Boxes' captions are drawn by a window manager, so this
# runs the renderer on a virtual display (Xvfb) with openbox, installed when missing (Debian,
# as root). Run by hand after changing what they show.
#   scripts/render-operator.sh [DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${RATEMEND_BUILD_DIR:-$root/build}"
out="${1:-$root/docs/operator}"
mkdir -p "$out"
out=$(cd "$out" && pwd)

if ! command -v openbox >/dev/null; then
    echo "Installing: openbox"
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends openbox
fi
gen=()
if [ ! -f "$build/CMakeCache.txt" ] && command -v ninja >/dev/null; then gen=(-G Ninja); fi
cmake -S "$root" -B "$build" "${gen[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target render_operator -j 2

work=$(mktemp -d /tmp/ratemend-render-operator.XXXXXX)
wm=""
cleanup() {
    if [ -n "$wm" ]; then
        kill "$wm" 2>/dev/null || true
        wait "$wm" 2>/dev/null || true
    fi
    "$root/scripts/wine-display.sh" stop "$work" >/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
# The tests' virtual display serves here too.
"$root/scripts/wine-display.sh" start "$work" >/dev/null
export DISPLAY
DISPLAY=$(cat "$work/display")
openbox >"$work/openbox.log" 2>&1 &
wm=$!
sleep 1
kill -0 "$wm" 2>/dev/null || { cat "$work/openbox.log" >&2; echo "openbox did not start" >&2; exit 1; }

# An English system: what the program shows stays Russian.
LANG=C.UTF-8 LC_ALL=C.UTF-8 QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work" \
    "$build/tests/qt/render_operator" "$out"
