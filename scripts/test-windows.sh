#!/usr/bin/env bash
# The Windows side of the tests: installs what is missing (scripts/install-windows-deps.sh),
# builds Firebird's client library for Windows from Debian's source for the tests
# (scripts/build-fbclient-windows.sh: seconds when cached outside the clone, minutes the first
# time), cross-builds the Windows program (the Win32 window) and everything it is made of with
# MinGW-w64 for 32-bit Windows (i686, the primary target: a workstation's fbclient.dll is 32-bit)
# and 64-bit Windows, with warnings as errors, and runs the tests under Wine in a fresh prefix
# with a Russian system locale, as ctest tests: the database tests through that fbclient.dll
# against a private Linux Firebird server on loopback, which each build's ctest starts and stops;
# the window's on a virtual display. Then checks the client libraries on their own
# (scripts/check-fbclient-windows.sh), packs the ZIPs and the installer
# (scripts/package-windows.sh) and tries the installer under Wine
# (scripts/test-installer-windows.sh). The pictures the window's tests take are turned into PNG
# files under build/windows/<arch>/screens/. Called by scripts/test.sh; exits non-zero on a
# failure.
#   scripts/test-windows.sh [ctest arguments...]
#
# Loopback ports, from RATEMEND_WINDOWS_TEST_PORT (default 30561): the 64-bit tests' server on
# that port, the 32-bit tests' on the next, the client check's on the one after, and the spare
# servers of the tests of a lost connection five above each test server.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out="${RATEMEND_BUILD_DIR:-$root/build}/windows"
port="${RATEMEND_WINDOWS_TEST_PORT:-30561}"
case "$port" in '' | *[!0-9]*)
  echo "test-windows.sh: RATEMEND_WINDOWS_TEST_PORT must be a number: $port" >&2
  exit 1
  ;;
esac
started=$(date +%s)

"$root/scripts/install-windows-deps.sh"

status=0
echo "== Windows: fbclient.dll for the tests"
"$root/scripts/build-fbclient-windows.sh" i686 x86_64 || status=1

# -O2 without debug information: the warnings of an optimised build, a quicker link.
build() { # arch port
  local arch=$1 dir="$out/$1"
  echo "== Windows $arch: cross build"
  cmake -S "$root" -B "$dir" -G Ninja -DRATEMEND_QT=OFF \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-$arch-w64-mingw32.cmake" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG" \
    -DCMAKE_COMPILE_WARNING_AS_ERROR=ON -DRATEMEND_WINE_DIR="$out/wine" \
    -DRATEMEND_FBCLIENT_DLL="$dir/fbclient.dll" -DRM_TEST_SERVER_PORT="$2" >/dev/null || return 1
  cmake --build "$dir" -j "$(nproc)" 2>&1 | tee "$dir/build.log" || return 1
  if grep -qi "warning" "$dir/build.log"; then
    echo "Windows $arch: the build printed warnings" >&2
    return 1
  fi
}

build i686 $((port + 1)) || status=1
build x86_64 "$port" || status=1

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

echo "== Windows: fbclient.dll checked on its own"
RATEMEND_WINE_DIR="$out/wine" RATEMEND_FBCLIENT_CHECK_DIR="$out/fbclient-check" \
  RATEMEND_FBCLIENT_CHECK_PORT=$((port + 2)) "$root/scripts/check-fbclient-windows.sh" i686 x86_64 ||
  status=1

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
