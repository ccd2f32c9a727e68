#!/usr/bin/env bash
# Makes the Debian package, checks it with lintian (an error fails, warnings are shown), installs
# it on this machine with apt-get (which brings in what it depends on; not what it recommends:
# the Firebird server would start a server of the machine's own), checks the installed files
# (the program, its desktop entry, its icons at every size, its documents), and starts the
# installed program offscreen in a folder whose Net/ConnectionInfo.ini names a fresh demo
# database: it must stay alive and be attached to the database (the embedded engine holds the
# database file open inside the program's own process). Then the program is killed and the package removed again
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

# Debian's checks of a package: errors fail, warnings and notes are shown.
command -v lintian >/dev/null || fail "lintian is not installed (scripts/install-deps.sh installs it)"
lintian_status=0
lintian_out=$(lintian --fail-on error --display-info "$deb" 2>&1) || lintian_status=$?
grep -v 'running with root privileges' <<<"$lintian_out" | sed '/^$/d; s/^/  lintian: /' || true
[ "$lintian_status" = 0 ] || fail "lintian found errors in the package (exit status $lintian_status)"
echo "lintian: no errors"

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

# What an operator's desktop needs of it, and Debian's documents. A program added to the package
# joins the first line.
for f in /usr/bin/Ratemend /usr/bin/ratemend-cli \
         /usr/share/applications/ratemend.desktop \
         /usr/share/doc/ratemend/copyright /usr/share/doc/ratemend/changelog.gz \
         /usr/share/man/man1/Ratemend.1.gz /usr/share/man/man1/ratemend-cli.1.gz; do
    [ -f "$f" ] || fail "$f is not installed"
done
desktop-file-validate /usr/share/applications/ratemend.desktop || fail "desktop entry not valid"
# The icon at each of the desktop's sizes, a PNG of that size.
for n in 16 22 24 32 48 64 128 256; do
    icon=/usr/share/icons/hicolor/${n}x${n}/apps/ratemend.png
    [ -f "$icon" ] || fail "$icon is not installed"
    file -b "$icon" | grep -q "^PNG image data, $n x $n," ||
        fail "$icon is not a $n x $n PNG: $(file -b "$icon")"
done
depends=$(dpkg-query -W -f='${Depends}' ratemend)
for p in libfbclient2 firebird3.0-server-core qt6-translations-l10n libqt6widgets6; do
    grep -q "$p" <<<"$depends" || fail "does not depend on $p: $depends"
done
# "..." opens a file through the Firebird server of this computer: the server is recommended.
recommends=$(dpkg-query -W -f='${Recommends}' ratemend)
grep -qE '(^|, )firebird3\.0-server( |,|$)' <<<"$recommends" || fail "does not recommend firebird3.0-server: $recommends"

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
# The installed console program on the same demo database: its rates, and a preview that writes
# nothing.
rates=$(/usr/bin/ratemend-cli rates) || fail "ratemend-cli rates failed"
grep -q "Без НДС" <<<"$rates" || fail "ratemend-cli rates printed: $rates"
# Read whole: a reader that stops at the first line would end the program by a broken pipe.
preview=$(/usr/bin/ratemend-cli preview --from 0 --to 20 --csv) || fail "ratemend-cli preview failed"
grep -q "^Код товара;" <<<"$preview" || fail "ratemend-cli preview printed no goods"
[ ! -e Logs ] || fail "ratemend-cli preview wrote a journal"
echo "package check: lintian without errors; installed with its icons and documents;" \
    "started offscreen, attached to the demo database, ended on SIGTERM; the console program" \
    "listed the rates and previewed a change"
