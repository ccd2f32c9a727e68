#!/usr/bin/env bash
# Checks the Firebird client libraries for Windows that scripts/build-fbclient-windows.sh put in
# ${RATEMEND_BUILD_DIR:-ROOT/build}/windows/<arch>/fbclient.dll, end to end:
#   - objdump: a DLL of the architecture's format that exports fb_get_master_interface and
#     imports only Windows' own DLLs;
#   - the probe tests/windows/FbclientProbe.cpp, cross-compiled with warnings as errors and put
#     alone beside a copy of the DLL (no firebird.conf, no firebird.msg), run under Wine
#     (scripts/wine-run.sh) against a private Linux server (scripts/test-server.sh) on
#     127.0.0.1: attaches as SYSDBA with lc_ctype UTF8 over the Windows client, counts
#     rdb$relations and detaches; with a wrong password it must print the client's readable
#     error text.
# The 32-bit DLL is run only where this machine runs 32-bit programs (scripts/runs-i386.sh);
# elsewhere it is checked without running it.
#
#   scripts/check-fbclient-windows.sh [i686|x86_64]...        (default: both)
#
# RATEMEND_FBCLIENT_CHECK_DIR (default /tmp/fbc-probe) holds the server, the database, the probes
# and, unless RATEMEND_WINE_DIR names another, the Wine prefix; RATEMEND_FBCLIENT_CHECK_PORT
# (default 30591) is the server's port. The server is stopped at the end, also on a failure.
# Prints a line per check and "N passed, N failed"; exits non-zero when a check failed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out="${RATEMEND_BUILD_DIR:-$root/build}/windows"
dir="${RATEMEND_FBCLIENT_CHECK_DIR:-/tmp/fbc-probe}"
port="${RATEMEND_FBCLIENT_CHECK_PORT:-30591}"
export RATEMEND_WINE_DIR="${RATEMEND_WINE_DIR:-$dir/wine}"
probe_src="$root/tests/windows/FbclientProbe.cpp"
started=$(date +%s)

say() { echo "check-fbclient-windows: $*"; }
die() {
  echo "check-fbclient-windows: $*" >&2
  exit 1
}

archs=("$@")
[ "${#archs[@]}" -gt 0 ] || archs=(i686 x86_64)
for arch in "${archs[@]}"; do
  case "$arch" in i686 | x86_64) ;; *) die "unknown architecture: $arch (i686 or x86_64)" ;; esac
  [ -f "$out/$arch/fbclient.dll" ] ||
    die "no $out/$arch/fbclient.dll: run scripts/build-fbclient-windows.sh $arch first"
done
[ -f /usr/include/firebird/Interface.h ] || die "firebird/Interface.h not found (firebird-dev)"

passed=0
failed=0
check() { # name command...: runs a check, prints its outcome
  local name=$1
  shift
  if "$@"; then
    passed=$((passed + 1))
    echo "  ok    $name"
  else
    failed=$((failed + 1))
    echo "  FAIL  $name"
  fi
}

objdump_of() { echo "$1-w64-mingw32-objdump"; }

# The imports of a DLL, each a Windows system DLL.
only_windows_imports() { # arch dll
  local names bad
  names=$("$(objdump_of "$1")" -p "$2" | sed -n 's/^[[:space:]]*DLL Name: //p')
  echo "        imports: $(echo "$names" | tr '\n' ' ')"
  bad=$(echo "$names" | grep -viE '^(kernel32|advapi32|user32|shell32|ole32|ws2_32|mpr|msvcrt)\.dll$' ||
    true)
  [ -n "$names" ] && [ -z "$bad" ]
}

format_and_export() { # arch dll
  local want=pei-x86-64
  [ "$1" = x86_64 ] || want=pei-i386
  # grep reads to the end (with -q objdump could die of a closed pipe, failing the pipeline).
  "$(objdump_of "$1")" -f "$2" | grep "file format $want" >/dev/null &&
    "$(objdump_of "$1")" -p "$2" |
    grep -E '^[[:space:]]*\[ *[0-9]+\] fb_get_master_interface$' >/dev/null
}

build_probe() { # arch
  local d="$dir/$1"
  rm -rf "$d"
  mkdir -p "$d" "$dir/include"
  # Firebird's headers in a folder of their own, without the rest of /usr/include.
  ln -sfn /usr/include/firebird "$dir/include/firebird"
  ln -sfn /usr/include/ibase.h "$dir/include/ibase.h"
  "$1-w64-mingw32-g++-posix" -std=c++20 -O2 -Wall -Wextra -Wpedantic -Werror -static \
    -isystem "$dir/include" "$probe_src" -o "$d/fbclient_probe.exe" &&
    cp "$out/$1/fbclient.dll" "$d/fbclient.dll"
}

loader_of() { if [ "$1" = x86_64 ]; then echo wine64; else echo wine; fi; }

# Runs the probe; its output indented in $dir/<arch>/<name>.out, its exit status returned.
run_probe() { # arch name args...
  local arch=$1 name=$2 rc=0
  shift 2
  timeout 300 "$root/scripts/wine-run.sh" "$(loader_of "$arch")" "$dir/$arch/fbclient_probe.exe" \
    "$@" >"$dir/$arch/$name.out" 2>&1 || rc=$?
  sed 's/^/        /' "$dir/$arch/$name.out"
  return "$rc"
}

database="127.0.0.1/$port:$dir/server/probe.fdb"

attach_and_count() { # arch
  run_probe "$1" count "$database" &&
    grep -qE '^fbclient_probe: select count\(\*\) from rdb.relations: [1-9][0-9]*' \
      "$dir/$1/count.out" &&
    grep -q 'Firebird/Windows/.*(remote interface)' "$dir/$1/count.out"
}

# No firebird.msg beside the DLL: the texts are compiled into the client.
error_text() { # arch
  local rc=0
  run_probe "$1" error "$database" SYSDBA wrong-password || rc=$?
  [ "$rc" -eq 1 ] &&
    grep -q 'attach failed: Your user name and password are not defined' "$dir/$1/error.out"
}

server_started=
stop_server() {
  if [ -n "$server_started" ]; then
    "$root/scripts/test-server.sh" stop "$dir/server" "$port" >/dev/null
  fi
}
trap stop_server EXIT

runnable=()
for arch in "${archs[@]}"; do
  if [ "$arch" = x86_64 ] || "$root/scripts/runs-i386.sh"; then
    runnable+=("$arch")
  fi
done
if [ "${#runnable[@]}" -gt 0 ]; then
  "$root/scripts/test-server.sh" start "$dir/server" "$port"
  server_started=1
  rm -f "$dir/server/probe.fdb"
  printf "create database '%s' user 'SYSDBA' password 'vorplin' default character set UTF8;\n" \
    "localhost/$port:$dir/server/probe.fdb" |
    env -u FIREBIRD -u ISC_USER -u ISC_PASSWORD isql-fb -q -b ||
    die "cannot create $dir/server/probe.fdb through the server"
  say "database $database"
fi

for arch in "${archs[@]}"; do
  dll="$out/$arch/fbclient.dll"
  say "$arch: $dll"
  bits=64
  [ "$arch" = x86_64 ] || bits=32
  check "$arch: a $bits-bit DLL exporting fb_get_master_interface" format_and_export "$arch" "$dll"
  check "$arch: imports only Windows DLLs" only_windows_imports "$arch" "$dll"
  check "$arch: probe cross-compiled (warnings as errors)" build_probe "$arch"
  if [[ " ${runnable[*]} " == *" $arch "* ]]; then
    check "$arch: probe under Wine: attach, count rdb\$relations, detach" attach_and_count "$arch"
    check "$arch: wrong password: readable error text without firebird.msg" error_text "$arch"
  else
    say "$arch: not run: this machine does not run 32-bit x86 programs (Exec format error)"
  fi
done

say "$(($(date +%s) - started)) s"
echo "check-fbclient-windows: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
