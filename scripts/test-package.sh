#!/usr/bin/env bash
# Makes the Debian package, installs it on this machine with apt-get (which brings in what it
# depends on), checks the installed files, and starts the installed program offscreen in a
# folder whose Net/ConnectionInfo.ini names a fresh demo database: it must stay alive and be
# attached to the database (the embedded engine holds the database file open inside the
# program's own process). Then the program is killed and the package removed again
# (RATEMEND_KEEP_PACKAGE=1 keeps it). Exits non-zero on any failure.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

fail() {
    echo "package check FAILED: $*" >&2
    [ -n "${work:-}" ] && [ -f "$work/program.log" ] && sed 's/^/  program: /' "$work/program.log" >&2
    exit 1
}

deb=$("$root/scripts/package.sh" | tail -n 1)
[ -f "$deb" ] || fail "no package was made"
echo "package: $deb"

work=$(mktemp -d /tmp/ratemend-package.XXXXXX)
pid=""
cleanup() {
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
        kill -KILL "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    fi
    if [ "${RATEMEND_KEEP_PACKAGE:-}" != 1 ]; then
        dpkg -r ratemend >/dev/null 2>&1 || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

# A copy left from an earlier check has the same version: apt-get would keep it.
dpkg -r ratemend >/dev/null 2>&1 || true
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$deb" \
    >"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; fail "apt-get could not install it"; }

# What an operator's desktop needs of it.
for f in /usr/bin/Ratemend /usr/share/applications/ratemend.desktop \
         /usr/share/icons/hicolor/32x32/apps/ratemend.png; do
    [ -f "$f" ] || fail "$f is not installed"
done
desktop-file-validate /usr/share/applications/ratemend.desktop || fail "desktop entry not valid"
depends=$(dpkg-query -W -f='${Depends}' ratemend)
for p in libfbclient2 firebird3.0-server-core qt6-translations-l10n libqt6widgets6; do
    grep -q "$p" <<<"$depends" || fail "does not depend on $p: $depends"
done

# The installed program against the demo database, without a display.
"$root/scripts/make-demo-db.sh" "$work/demo" >/dev/null
db=$(cd "$work/demo" && pwd)/product.fdb
cd "$work/demo"
QT_QPA_PLATFORM=offscreen /usr/bin/Ratemend >"$work/program.log" 2>&1 &
pid=$!
attached=0
for _ in $(seq 1 100); do  # up to 20 seconds
    kill -0 "$pid" 2>/dev/null || fail "the program ended by itself"
    if find "/proc/$pid/fd" -lname "$db" 2>/dev/null | grep -q .; then
        attached=1
        break
    fi
    sleep 0.2
done
[ "$attached" = 1 ] || fail "the program did not attach to $db"
# It waits at the start-up warning; still there a few seconds later.
sleep 3
kill -0 "$pid" 2>/dev/null || fail "the program ended after attaching"
find "/proc/$pid/fd" -lname "$db" 2>/dev/null | grep -q . || fail "the program let the database go"
# The system's request to end: the program ends as through the close box, status 0.
kill -TERM "$pid"
status=0
for _ in $(seq 1 100); do  # up to 20 seconds
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.2
done
if kill -0 "$pid" 2>/dev/null; then
    kill -KILL "$pid"
    fail "the program did not end on SIGTERM"
fi
wait "$pid" || status=$?
pid=""
[ "$status" = 0 ] || fail "the program ended on SIGTERM with status $status"
echo "package check: installed, started offscreen, attached to the demo database, ended on SIGTERM"
