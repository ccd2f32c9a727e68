#!/usr/bin/env bash
# Packs the Windows program of the cross build (scripts/test-windows.sh builds it) for delivery,
# under build/windows/:
#   Ratemend-<version>-win32.zip, Ratemend-<version>-win64.zip   the program alone (32-, 64-bit)
#   Ratemend-<version>-setup.exe                                 the installer (32-bit program)
# The programs are stripped of their symbols; fbclient.dll is never packed (the workstation's own
# is used). Needs makensis (package nsis).
#   scripts/package-windows.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out="${RATEMEND_BUILD_DIR:-$root/build}/windows"
version=$(sed -n 's/^project(Ratemend VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
[ -n "$version" ] || { echo "package-windows: no version in CMakeLists.txt" >&2; exit 1; }

stage="$out/package"
rm -rf "$stage"
for arch in i686 x86_64; do
  exe="$out/$arch/app/Ratemend.exe"
  [ -f "$exe" ] || { echo "package-windows: $exe not built" >&2; exit 1; }
  mkdir -p "$stage/$arch"
  "$arch-w64-mingw32-strip" -o "$stage/$arch/Ratemend.exe" "$exe"
  cli="$out/$arch/cli/ratemend-cli.exe"
  if [ -f "$cli" ]; then
    "$arch-w64-mingw32-strip" -o "$stage/$arch/ratemend-cli.exe" "$cli"
  fi
done

bits() { [ "$1" = i686 ] && echo win32 || echo win64; }
for arch in i686 x86_64; do
  zip="$out/Ratemend-$version-$(bits "$arch").zip"
  rm -f "$zip"
  (cd "$stage/$arch" && cmake -E tar cf "$zip" --format=zip -- *.exe)
  echo "package-windows: $zip"
done

setup="$out/Ratemend-$version-setup.exe"
defines=(-DVERSION="$version" -DPROGRAM="$stage/i686/Ratemend.exe" -DOUTFILE="$setup"
         -DICON="$root/app/ratemend.ico")
if [ -f "$stage/i686/ratemend-cli.exe" ]; then
  defines+=(-DCONSOLE="$stage/i686/ratemend-cli.exe")
fi
makensis -V2 -INPUTCHARSET UTF8 "${defines[@]}" "$root/installer/ratemend.nsi"
echo "package-windows: $setup"
