#!/usr/bin/env bash
# Fails, naming each include, when a source of the program includes a header of a folder above
# its own. The folders, from the bottom up (each may include its own and those below it):
#   platform; settings, data; goodslist (uses data); journal; form; qt, win32, cli; app.
# tests/ and bench/ stand above all of them.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
declare -A below=(
  [platform]=""
  [settings]="platform"
  [data]="platform"
  [goodslist]="data platform"
  [journal]="platform"
  [form]="settings data goodslist journal platform"
  [qt]="form settings data goodslist journal platform"
  [win32]="form settings data goodslist journal platform"
  [cli]="form settings data goodslist journal platform"
  [app]="qt win32 cli form settings data goodslist journal platform"
)
bad=0
while IFS= read -r file; do
  folder=${file%%/*}
  [ -n "${below[$folder]+set}" ] || continue
  allowed=" $folder ${below[$folder]} "
  while IFS= read -r inc; do
    top=${inc%%/*}
    if [ "$top" = "$inc" ]; then
      echo "$file: includes \"$inc\" without its folder"
      bad=1
    elif [ -n "${below[$top]+set}" ] && [[ "$allowed" != *" $top "* ]]; then
      echo "$file: includes \"$inc\", a folder above $folder/"
      bad=1
    fi
  done < <(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$file")
done < <(git ls-files '*.cpp' '*.h')
if [ "$bad" = 0 ]; then
  echo "Every include goes to its own folder or one below it."
fi
exit "$bad"
