#!/usr/bin/env bash
# The Windows side of the tests: installs what is missing (scripts/install-windows-deps.sh),
# cross-builds the Windows program (the Win32 window) and everything it is made of with MinGW-w64
# for 32-bit Windows (i686, the primary target: a workstation's fbclient.dll is 32-bit) and 64-bit
# Windows, with warnings as errors, runs the tests under Wine in a fresh prefix with a Russian
# system locale, as ctest tests (the window's in virtual displays of their own), packs the ZIPs and
# the installer (scripts/package-windows.sh) and tries the installer under Wine
# (scripts/test-installer-windows.sh). The pictures the window's tests take are turned into PNG
# files under build/windows/<arch>/screens/. Called by scripts/test.sh; exits non-zero on a
# failure.
#   scripts/test-windows.sh [ctest arguments...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out="${RATEMEND_BUILD_DIR:-$root/build}/windows"
started=$(date +%s)

"$root/scripts/install-windows-deps.sh"

# -O2 without debug information: the warnings of an optimised build, a quicker link.
build() {
  local arch=$1 dir="$out/$1"
  echo "== Windows $arch: cross build"
  cmake -S "$root" -B "$dir" -G Ninja -DRATEMEND_QT=OFF \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-$arch-w64-mingw32.cmake" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG" \
    -DCMAKE_COMPILE_WARNING_AS_ERROR=ON -DRATEMEND_WINE_DIR="$out/wine" >/dev/null || return 1
  cmake --build "$dir" -j "$(nproc)" 2>&1 | tee "$dir/build.log" || return 1
  if grep -qi "warning" "$dir/build.log"; then
    echo "Windows $arch: the build printed warnings" >&2
    return 1
  fi
}

status=0
build i686 || status=1
build x86_64 || status=1

echo "== Wine: fresh prefix, Russian system locale"
RATEMEND_WINE_DIR="$out/wine" "$root/scripts/wine-run.sh" --init

run() {
  local arch=$1
  echo "== Windows $arch: tests under Wine"
  ctest --test-dir "$out/$arch" --output-on-failure -j 2 "${@:2}" || status=1
}
run x86_64 "$@"
if "$root/scripts/runs-i386.sh"; then
  run i686 "$@"
else
  echo "== Windows i686: built, tests not run: this machine does not run 32-bit x86 programs" \
    "(Exec format error), so 32-bit Wine cannot start here"
fi

echo "== Windows: the ZIPs and the installer"
"$root/scripts/package-windows.sh" || status=1
echo "== Windows: the installer under Wine"
"$root/scripts/test-installer-windows.sh" || status=1

# The pictures as PNG files, where the Linux build has made its converter.
topng="${RATEMEND_BUILD_DIR:-$root/build}/tests/qt/image_to_png"
if [ -x "$topng" ]; then
  shopt -s nullglob
  pictures=("$out"/*/screens*/*.bmp)
  if [ "${#pictures[@]}" -gt 0 ]; then
    QT_QPA_PLATFORM=offscreen "$topng" "${pictures[@]}" 2>/dev/null || status=1
  fi
fi

echo "== Windows part: $(($(date +%s) - started)) s"
exit "$status"
