#!/usr/bin/env bash
# Builds Firebird 3's client library for Windows (fbclient.dll) from Debian's own source package
# with MinGW-w64, for the tests only (it is never shipped), and puts it where the Windows cross
# build's tests look for it:
#
#   scripts/build-fbclient-windows.sh [i686|x86_64]...        (default: both)
#     -> ${RATEMEND_BUILD_DIR:-ROOT/build}/windows/<arch>/fbclient.dll
#
# The DLL is cached outside the clone (CI runs in a fresh one on the same machine):
#   ${RATEMEND_CACHE_DIR:-/var/cache/ratemend}/fbclient/<firebird version>-<recipe hash>/<arch>/
# where the version is the installed firebird-dev's source version (the source built is exactly
# that one) and the hash covers this script and scripts/fbclient-windows/. With the cache
# present nothing is installed or built: the DLL is copied in a second. A build runs in a
# temporary folder beside the cache and only a finished DLL is renamed into place, so a failed or
# interrupted build leaves nothing half made.
#
# On a cache miss: installs what is missing (scripts/install-windows-deps.sh --fbclient), adds a
# deb-src entry (/etc/apt/sources.list.d/ratemend-deb-src.sources) when none is configured,
# fetches firebird3.0 and libtommath with apt-get source, prepares the tree once on the build
# machine (autogen, parse.h with Firebird's btyacc, IdlFbInterfaces.h with its cloop, array.cpp
# and blob.cpp with Debian's gpre against an empty yachts.lnk, the patches of
# scripts/fbclient-windows/patches), then per architecture configures for the cross host,
# cross-builds libtommath and compiles only the client's sources (scripts/fbclient-windows/
# fbclient.mk). Nothing else is needed beside the DLL at run time: error texts are compiled in
# (no firebird.msg), a firebird.conf beside it is read if present. Run as root on Debian 12.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
recipe="$root/scripts/fbclient-windows"
out="${RATEMEND_BUILD_DIR:-$root/build}/windows"
cache_root="${RATEMEND_CACHE_DIR:-/var/cache/ratemend}/fbclient"
# The build machine's Firebird (gpre's embedded engine, its plugins and messages).
SYSTEM_ROOT=/usr/lib/x86_64-linux-gnu/firebird/3.0
started=$(date +%s)

say() { echo "build-fbclient-windows: $*"; }
die() {
  echo "build-fbclient-windows: $*" >&2
  exit 1
}

archs=("$@")
[ "${#archs[@]}" -gt 0 ] || archs=(i686 x86_64)
for arch in "${archs[@]}"; do
  case "$arch" in i686 | x86_64) ;; *) die "unknown architecture: $arch (i686 or x86_64)" ;; esac
done

# The source version of the installed firebird-dev: the headers the project builds against, and
# the Firebird source built here.
fb_version() { dpkg-query -W -f='${source:Version}' firebird-dev 2>/dev/null || true; }
version=$(fb_version)
if [ -z "$version" ]; then
  "$root/scripts/install-windows-deps.sh" --fbclient
  version=$(fb_version)
  [ -n "$version" ] || die "firebird-dev is not installed"
fi
hash=$(cd "$root" && {
  echo "scripts/build-fbclient-windows.sh"
  cat scripts/build-fbclient-windows.sh
  find scripts/fbclient-windows -type f | LC_ALL=C sort | while read -r f; do
    echo "$f"
    cat "$f"
  done
} | sha256sum | cut -c1-12)
entry="$cache_root/$version-$hash"

# Copies a DLL into the output folder (rename into place: never a half file there either).
deliver() { # arch source-dll how
  mkdir -p "$out/$1"
  cp "$2" "$out/$1/.fbclient.dll.$$"
  mv -f "$out/$1/.fbclient.dll.$$" "$out/$1/fbclient.dll"
  say "$1: $out/$1/fbclient.dll ($(($(stat -c %s "$2") / 1024)) KiB, $3)"
}

todo=()
for arch in "${archs[@]}"; do
  if [ -f "$entry/$arch/fbclient.dll" ]; then
    deliver "$arch" "$entry/$arch/fbclient.dll" "from the cache $entry"
  else
    todo+=("$arch")
  fi
done
if [ "${#todo[@]}" -eq 0 ]; then
  say "done in $(($(date +%s) - started)) s"
  exit 0
fi

say "building Firebird $version for ${todo[*]} (not in the cache $entry)"
"$root/scripts/install-windows-deps.sh" --fbclient
njobs=$(nproc)
[ "$njobs" -le 2 ] || njobs=2

mkdir -p "$cache_root"
# A work folder left by a build that was killed outright (an older one is no live build's).
find "$cache_root" -maxdepth 1 -name 'work.*' -mmin +720 -exec rm -rf {} +
work=$(mktemp -d "$cache_root/work.XXXXXX")
trap 'rm -rf "$work"' EXIT
step_started=$(date +%s)
step() { # what...: prints how long the step since the last one took
  local now
  now=$(date +%s)
  say "  $*: $((now - step_started)) s"
  step_started=$now
}
# Runs a command with its output in a log; on failure shows the log's errors (or its end), keeps
# the log as $cache_root/last-failure.log and stops.
logged() { # log command...
  local log=$1
  shift
  if ! "$@" >>"$log" 2>&1; then
    echo "build-fbclient-windows: failed: $*" >&2
    if grep -q 'error' "$log"; then
      grep 'error' "$log" | head -n 20 >&2
    else
      tail -n 40 "$log" >&2
    fi
    cp "$log" "$cache_root/last-failure.log"
    die "the whole log: $cache_root/last-failure.log"
  fi
}

# --- Debian's source packages --------------------------------------------------------------------
# A deb-src entry for each archive (and suite) that the machine takes Debian's main from.
# shellcheck disable=SC2016 # apt's own $(FIELD) format, not the shell's
if ! apt-get indextargets --format '$(CREATED_BY)' | grep -x Sources >/dev/null; then
  list=/etc/apt/sources.list.d/ratemend-deb-src.sources
  keyring=/usr/share/keyrings/debian-archive-keyring.gpg
  [ -f "$keyring" ] || keyring=
  say "no deb-src entry configured: adding $list"
  {
    echo "# Added by Ratemend's scripts/build-fbclient-windows.sh: Debian's source packages."
    # shellcheck disable=SC2016
    apt-get indextargets --format '$(REPO_URI) $(CODENAME)' 'Created-By: Packages' \
      'Component: main' | sort -u | awk -v keyring="$keyring" '
        { suites[$1] = suites[$1] " " $2 }
        END {
          for (uri in suites) {
            printf "\nTypes: deb-src\nURIs: %s\nSuites:%s\nComponents: main\n", uri, suites[uri]
            if (keyring != "") printf "Signed-By: %s\n", keyring
          }
        }'
  } >"$list"
  grep -q '^Types: deb-src' "$list" || die "no Debian archive with main found to add deb-src for"
  apt-get update -qq
fi

src="$work/src"
mkdir -p "$src"
fetch() {
  (cd "$src" && apt-get source -q "firebird3.0=$version" libtommath) >>"$work/fetch.log" 2>&1
}
if ! fetch; then
  say "apt-get source failed, updating the package lists once"
  apt-get update -qq
  logged "$work/fetch.log" fetch
fi
fb_src=$(find "$src" -maxdepth 1 -type d -name 'firebird3.0-*' | head -n 1)
tm_src=$(find "$src" -maxdepth 1 -type d -name 'libtommath-*' | head -n 1)
if [ ! -d "$fb_src" ] || [ ! -d "$tm_src" ]; then
  die "apt-get source gave no source trees in $src"
fi
tm_version=$(cd "$tm_src" && dpkg-parsechangelog -S Version)
step "fetched firebird3.0 $version and libtommath $tm_version"

# --- The tree prepared once, on the build machine ----------------------------------------------
prep="$fb_src"
log="$work/prepare.log"
(
  cd "$prep"
  for p in "$recipe"/patches/*.patch; do
    echo "patch: $p"
    patch -p1 --forward --fuzz=0 --no-backup-if-mismatch <"$p"
  done
) >>"$log" 2>&1 || {
  tail -n 20 "$log" >&2
  die "a patch of $recipe/patches does not apply to Firebird $version"
}
(cd "$prep" && logged "$log" env NOCONFIGURE=1 ./autogen.sh)

host="$work/host"
mkdir -p "$host"
# The SQL parser's header (Debian's source has no generated parse.h): btyacc and the two sed
# lines of builds/posix/make.shared.targets.
logged "$log" gcc -O2 -w -o "$host/btyacc" "$prep"/extern/btyacc/*.c
(
  cd "$host"
  sed -n '/%type .*/p' <"$prep/src/dsql/parse.y" >types.y
  sed 's/%type .*//' <"$prep/src/dsql/parse.y" >y.y
  logged "$log" ./btyacc -l -d -S "$prep/src/dsql/btyacc_fb.ske" y.y
)
cp "$host/y_tab.h" "$prep/src/include/gen/parse.h"
# The OO API's interfaces from their IDL, with Firebird's own cloop.
logged "$log" g++ -O2 -w -o "$host/cloop" "$prep"/extern/cloop/src/cloop/*.cpp
logged "$log" "$host/cloop" "$prep/src/include/firebird/FirebirdInterface.idl" c++ \
  "$prep/src/include/firebird/IdlFbInterfaces.h" IDL_FB_INTERFACES_H Firebird I
# array.epp and blob.epp through Debian's gpre, which wants their database: an empty yachts.lnk,
# made by the embedded engine under a private Firebird root.
fbroot="$host/fbroot"
mkdir -p "$fbroot/lock" "$host/gpre"
for f in plugins intl UDF lib firebird.msg plugins.conf; do
  ln -sfn "$SYSTEM_ROOT/$f" "$fbroot/$f"
done
echo "Providers = Engine12" >"$fbroot/firebird.conf"
export FIREBIRD="$fbroot" FIREBIRD_LOCK="$fbroot/lock"
(
  cd "$host/gpre"
  echo "create database '$host/gpre/yachts.lnk';" >create.sql
  logged "$log" isql-fb -q -b -user SYSDBA -i create.sql
  mkdir -p "$prep/gen/yvalve"
  for f in array blob; do
    logged "$log" gpre -m -z -n "$prep/src/yvalve/$f.epp" "$prep/gen/yvalve/$f.cpp"
  done
)
unset FIREBIRD FIREBIRD_LOCK
# ICU's headers (the client only names its types; ICU is loaded at run time, on the server).
mkdir -p "$host/include"
ln -sfn /usr/include/unicode "$host/include/unicode"
step "prepared the source (patches, autogen, parse.h, IdlFbInterfaces.h, gpre)"

# --- Per architecture ----------------------------------------------------------------------------
build() { # arch
  local arch=$1 triple="$1-w64-mingw32" dir="$work/$1"
  local tree="$dir/firebird" tm="$dir/libtommath" log="$dir/compile.log"
  mkdir -p "$dir"
  cp -a "$prep" "$tree"
  cp -a "$tm_src" "$tm"
  logged "$dir/libtommath.log" make -C "$tm" -j "$njobs" libtommath.a CC="$triple-gcc-posix" \
    AR="$triple-ar" RANLIB="$triple-ranlib" CFLAGS=-O2
  step "$arch: libtommath"
  (
    cd "$tree"
    logged "$dir/configure.log" ./configure --host="$triple" --build=x86_64-linux-gnu \
      --disable-rpath --disable-binreloc CC="$triple-gcc-posix" CXX="$triple-g++-posix" \
      ac_cv_file__proc_self_maps=no ac_cv_lib_icuuc_main=yes \
      CPPFLAGS="-I$host/include -I$tm" LDFLAGS="-L$tm"
    ln -sf autoconfig.auto src/include/gen/autoconfig.h
  )
  step "$arch: configure"
  logged "$log" make -f "$recipe/fbclient.mk" -j "$njobs" ARCH="$arch" FB="$tree" OUT="$dir/out" \
    TOMMATH="$tm" HOSTINC="$host/include" WRAP="$recipe/include"
  step "$arch: compile and link $(grep -c '^CXX ' "$log") files ($(grep -c 'warning:' "$log")" \
    "compiler warnings, see build.log in the cache)"

  # Into the cache: the log and a note first, the DLL last, each renamed into place.
  local dest="$entry/$arch"
  mkdir -p "$dest"
  cp "$log" "$dest/.build.log.$$" && mv -f "$dest/.build.log.$$" "$dest/build.log"
  printf 'firebird3.0 %s\nlibtommath %s\ncompiler %s\nrecipe %s\nbuilt %s\n' "$version" \
    "$tm_version" "$("$triple-g++-posix" --version | head -n 1)" "$hash" "$(date -u +%FT%TZ)" \
    >"$dest/.build-info.txt.$$"
  mv -f "$dest/.build-info.txt.$$" "$dest/build-info.txt"
  cp "$dir/out/fbclient.dll" "$dest/.fbclient.dll.$$"
  mv -f "$dest/.fbclient.dll.$$" "$dest/fbclient.dll"
  deliver "$arch" "$dest/fbclient.dll" "built"
  rm -rf "$dir"
}
for arch in "${todo[@]}"; do
  build "$arch"
done
say "done in $(($(date +%s) - started)) s"
