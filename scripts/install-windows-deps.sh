#!/usr/bin/env bash
# Installs what the Windows cross build and its tests under Wine need, from Debian's packages:
# MinGW-w64 for 32- and 64-bit Windows (posix threads), 64-bit Wine with its own fonts (Tahoma,
# the window's face), GoogleTest's source and the locale sources (the tests run with a Russian
# locale), Xvfb for the window's tests, NSIS for the installer. 32-bit Wine (i386 multiarch) only where
# this machine runs 32-bit x86 programs at all. Quick when all is there. Run as root on Debian 12.
#   scripts/install-windows-deps.sh [--fbclient]
# --fbclient: also what scripts/build-fbclient-windows.sh needs to build Firebird's client library
# for Windows from Debian's source package (autotools, the build machine's compilers and ICU
# headers, MinGW's zlib, Firebird's headers, gpre and isql-fb with the embedded engine).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

PKGS=(
  g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix
  wine wine64 fonts-wine
  googletest locales binutils
  xvfb xauth nsis
)
if [ "${1:-}" = "--fbclient" ]; then
  PKGS+=(
    autoconf automake libtool make gcc g++ patch dpkg-dev xz-utils
    libicu-dev libz-mingw-w64-dev
    firebird-dev firebird3.0-utils firebird3.0-server-core
  )
fi

missing() {
  local p
  for p in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      echo "$p"
    fi
  done
}

export DEBIAN_FRONTEND=noninteractive
mapfile -t need < <(missing "${PKGS[@]}")
if [ "${#need[@]}" -gt 0 ]; then
  echo "Installing: ${need[*]}"
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${need[@]}"
fi

if "$root/scripts/runs-i386.sh"; then
  mapfile -t need < <(missing wine32:i386)
  if [ "${#need[@]}" -gt 0 ]; then
    echo "Installing: wine32:i386"
    dpkg --add-architecture i386
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends wine32:i386
  fi
fi
