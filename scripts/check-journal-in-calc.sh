#!/usr/bin/env bash
# Opens a run journal in LibreOffice Calc, headless, and checks that the spreadsheet shows it
# right: every item line one row of 9 columns, the item's key in column 2 and the result in
# column 8, as the file says; every other line (the header, the database's line, a journal's
# continuation or closing line) within the 9 columns; as many rows as the file has lines. A maintainer's check, run by
# hand (not by ctest): installs LibreOffice Calc when it is missing (Debian, as root).
#
#   scripts/check-journal-in-calc.sh JOURNAL.csv [OUTDIR]
#
# Writes into OUTDIR (default: a new folder under /tmp) what Calc made of the file, to look at:
#   <name>.pdf    the sheet printed
#   <name>.png    its first page (drawn from the PDF by pdftoppm: Calc itself draws no PNG
#                 without LibreOffice Draw's filters)
#   <name>.ods    the sheet
#   <name>.calc.csv   its cells, read back by this script
#   <name>.headless-default.csv   the cells of Calc's headless import without options (shown,
#                                 not checked: see below)
# Prints each item row as Calc shows it; exits 1 on a mismatch, 2 on a usage or tool failure.
#
# Which import: a file opened in Calc goes through its text import dialog, whose settings on a
# fresh profile are fields separated by comma, semicolon and tab, text in double quotes, the
# character set found from the file's byte-order mark (UTF-8), special numbers (dates) not
# detected, formulas not evaluated. Those are given here as the filter's options, the language
# Russian, as on an operator's workstation. A headless conversion given no options does not use
# them: it splits at commas only and reads the bytes in an 8-bit Western code page (Windows-1252
# here), whatever the file holds; that result is written beside the others for comparison.
set -euo pipefail

if [ $# -lt 1 ] || [ $# -gt 2 ] || [ ! -f "$1" ]; then
    echo "usage: $0 JOURNAL.csv [OUTDIR]" >&2
    exit 2
fi
journal=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
out=${2:-$(mktemp -d /tmp/journal-in-calc.XXXXXX)}
mkdir -p "$out"
out=$(cd "$out" && pwd)
name=$(basename "$journal" .csv)

# What the check needs: LibreOffice Calc without its desktop parts, pdftoppm for the picture,
# Python to read cells back.
need=()
command -v soffice >/dev/null || need+=(libreoffice-calc-nogui)
command -v pdftoppm >/dev/null || need+=(poppler-utils)
command -v python3 >/dev/null || need+=(python3)
if [ "${#need[@]}" -gt 0 ]; then
    echo "Installing: ${need[*]}"
    if ! apt-cache show "${need[0]}" >/dev/null 2>&1 && [ "${need[0]}" = libreoffice-calc-nogui ]; then
        need[0]=libreoffice-calc
    fi
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${need[@]}" ||
        { echo "cannot install ${need[*]}" >&2; exit 2; }
fi

# A profile of its own: the maintainer's settings (the dialog remembers the last import) and a
# running Calc stay out of it.
profile=$(mktemp -d /tmp/journal-in-calc-profile.XXXXXX)
trap 'rm -rf "$profile"' EXIT
# calc EXPECTED-FILE SOFFICE-ARGUMENTS...: soffice says 0 even when it wrote nothing.
calc() {
    local expected=$1
    shift
    rm -f "$expected"
    soffice -env:UserInstallation="file://$profile" --headless "$@" >"$out/soffice.log" 2>&1 &&
        [ -s "$expected" ] || {
        cat "$out/soffice.log" >&2
        echo "LibreOffice wrote no $expected: soffice $*" >&2
        exit 2
    }
}

# The import dialog's settings on a fresh profile, as the filter's options: separators comma,
# semicolon, tab (44/59/9); text delimiter '"' (34); UTF-8 (76); from line 1; no column types;
# Russian (1049); quoted fields not forced to text; special numbers not detected; two fields of
# export; spaces kept; a field of export; formulas not evaluated.
import="Text - txt - csv (StarCalc):44/59/9,34,76,1,,1049,false,false,false,false,false,0,false"
# The whole sheet on one page, so that its first page shows every column.
pdf='pdf:calc_pdf_Export:{"SinglePageSheets":{"type":"boolean","value":"true"}}'
# The cells written back as plain UTF-8 CSV: ";" between fields, '"' around those that need it.
export="csv:Text - txt - csv (StarCalc):59,34,76,1"
calc "$out/$name.pdf" --infilter="$import" --convert-to "$pdf" --outdir "$out" "$journal"
pdftoppm -png -r 96 -f 1 -l 1 -singlefile "$out/$name.pdf" "$out/$name" ||
    { echo "pdftoppm could not draw $out/$name.pdf" >&2; exit 2; }
calc "$out/$name.ods" --infilter="$import" --convert-to ods --outdir "$out" "$journal"
work=$(mktemp -d "$profile/cells.XXXXXX")
calc "$work/$name.csv" --infilter="$import" --convert-to "$export" --outdir "$work" "$journal"
mv "$work/$name.csv" "$out/$name.calc.csv"
calc "$work/$name.csv" --convert-to "$export" --outdir "$work" "$journal"
mv "$work/$name.csv" "$out/$name.headless-default.csv"
rm -f "$out/soffice.log"

status=0
python3 - "$journal" "$out/$name.calc.csv" "$out/$name.headless-default.csv" <<'EOF' || status=$?
import csv, sys

journal, cells, headless = sys.argv[1:4]
COLUMNS = 9
RESULTS = {"изменён", "пропущен", "ошибка", "неизвестно"}

def rows_of(path, **kw):
    with open(path, encoding="utf-8-sig", newline="") as f:
        return [row for row in csv.reader(f, delimiter=";", quotechar='"', **kw)]

def width(row):
    while row and row[-1] == "":
        row = row[:-1]
    return len(row)

with open(journal, "rb") as f:
    raw = f.read()
lines = [l for l in raw.decode("utf-8-sig").split("\r\n")]
if lines and lines[-1] == "":
    lines.pop()
source = rows_of(journal)  # the file as a CSV reader with ";" reads it: what it means
sheet = rows_of(cells)     # what Calc shows

problems = []
print(f"journal: {journal}")
print(f"  {len(lines)} lines in the file, {len(source)} records, {len(sheet)} rows in Calc, "
      f"the sheet {max((len(r) for r in sheet), default=0)} columns wide")
if len(sheet) != len(lines):
    problems.append(f"{len(lines)} lines in the file but {len(sheet)} rows in Calc "
                    "(a field holds a line break, or a line was split)")
items = 0
for i, row in enumerate(sheet):
    n = width(row)
    cell = lambda c: row[c - 1] if len(row) >= c else ""
    want = source[i] if i < len(source) else []
    label = f"row {i + 1}"
    if i == 0:
        if n != COLUMNS:
            problems.append(f"{label} (the header): {n} columns, not {COLUMNS}: {row[:n]}")
        continue
    if cell(8) in RESULTS or (len(want) > 7 and want[7] in RESULTS):
        items += 1
        print(f"  {label}: key {cell(2)!r}, result {cell(8)!r}, name {cell(3)!r}, "
              f"error {cell(9)!r}" + ("" if n == COLUMNS or n == COLUMNS - 1 else f", {n} columns"))
        if n > COLUMNS:
            problems.append(f"{label}: {n} columns, not {COLUMNS}: {row[:n]}")
        if not cell(2).isdigit():
            problems.append(f"{label}: column 2 is {cell(2)!r}, not an item's key")
        elif len(want) > 1 and cell(2) != want[1]:
            problems.append(f"{label}: column 2 is {cell(2)!r}, the file says {want[1]!r}")
        if cell(8) not in RESULTS:
            problems.append(f"{label}: column 8 is {cell(8)!r}, not a result")
        elif len(want) > 7 and cell(8) != want[7]:
            problems.append(f"{label}: column 8 is {cell(8)!r}, the file says {want[7]!r}")
    elif cell(2) == "":
        what = "the closing line" if cell(8) == "итог" else "a note"
        print(f"  {label}: {what}: {cell(3)!r} {cell(9)!r}" +
              ("" if n <= COLUMNS else f", {n} columns"))
        if n > COLUMNS:
            problems.append(f"{label}: {n} columns, not at most {COLUMNS}: {row[:n]}")
    else:
        problems.append(f"{label}: neither an item nor a note: {row[:n]}")

# Calc's headless import without options, for comparison only.
plain = rows_of(headless)
if plain:
    print(f"  headless import without options (not checked): {len(plain)} rows of "
          f"{sorted({width(r) for r in plain})} columns; its first cell reads "
          f"{plain[0][0][:40]!r}")

if problems:
    print(f"MISMATCH: {len(problems)} problem(s), {items} item rows:")
    for p in problems:
        print(f"  {p}")
    sys.exit(1)
print(f"OK: {items} item rows of {COLUMNS} columns, key in column 2 and result in column 8 "
      "as the file says")
EOF
echo "Calc's renderings: $out/$name.pdf, $out/$name.png, $out/$name.ods"
exit "$status"
