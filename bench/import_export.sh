#!/usr/bin/env bash
# Imports and exports of records run by qz's methods, each against the same work done by
# sqlite3 on the same rows, in one run:
#   records_export of ROWS records (alpha, real, long, date, boolean) as tab-delimited UTF-8
#   against sqlite3 -separator selecting the rows into a file (within 2x);
#   records_import of that file into the emptied table against sqlite3 .import of the same
#   lines into a table of five columns (within 2x);
#   records_export_odbc of ODBC_ROWS records through the SQLite ODBC driver against the same
#   INSERT with bound values run ODBC_ROWS times in one transaction (python3's sqlite3
#   module over SQLite, within 3x).
#   bench/import_export.sh [QZ]      (default: build/src/qz; qzapp beside it in build/tools)
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${BUILD_DIR:-$ROOT/build}"
QZ="${1:-$BUILD/src/qz}"
QZAPP="$BUILD/tools/qzapp"
ROWS="${ROWS:-1000000}"
ODBC_ROWS="${ODBC_ROWS:-100000}"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
# shellcheck source=bench/lib/generated_structure.sh
source "$ROOT/bench/lib/generated_structure.sh"
export XDG_CONFIG_HOME="$WORK/config" XDG_STATE_HOME="$WORK/state" XDG_DATA_HOME="$WORK/data"

ms() { # command...: wall milliseconds of one run
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s%N)
  echo $(( (end - start) / 1000000 ))
}

report() { # label qz-ms sqlite-ms target
  awk -v l="$1" -v q="$2" -v s="$3" -v t="$4" 'BEGIN { r = s > 0 ? q / s : 0; printf "%-48s qz %6d ms  sqlite3 %6d ms  %.2fx (target %sx)\n", l, q, s, r, t }'
}

# An application of one table of five fields whose on-startup runs STARTUP.
make_application() { # name startup-text
  mkdir -p "$WORK/$1/database"
  write_structure "$WORK/$1/structure.xml" "$1" 1 alpha real long date boolean
  printf '%s\n' "$2" > "$WORK/$1/database/onStartup.qzm"
  "$QZAPP" build "$WORK/$1" "$WORK/out" >/dev/null
}

fill_rows() { # data-file count
  sqlite3 "$1" "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $2)
    INSERT INTO t1(f1, f2, f3, f4, f5) SELECT 'Customer ' || i, i * 0.5, i,
      strftime('%Y-%m-%dT00:00:00.000Z', '2000-01-01', '+' || (i % 9000) || ' days'), i % 2 FROM n;"
}

settings='<?xml version=\"1.0\"?><settings-import-export table_no=\"1\" format=\"text\" encoding=\"UTF-8\" all_records=\"true\" platform=\"unix\"><text_settings delimiter_field=\"9\" delimiter_record=\"10\" with_bom=\"false\"/></settings-import-export>'

# 1. The export.
make_application Export "\$s:=\"$settings\"
records_export(\"export.txt\";\$s)"
fill_rows "$WORK/out/Export.qzbase/Export.QzD" "$ROWS"
qz_export=$(ms "$QZ" "$WORK/out/Export.qzbase")
sqlite_export=$(ms sh -c "sqlite3 -separator \"\$(printf '\\t')\" '$WORK/out/Export.qzbase/Export.QzD' 'SELECT f1, f2, f3, f4, f5 FROM t1;' > '$WORK/export-sqlite.txt'")
report "records_export of $ROWS records" "$qz_export" "$sqlite_export" 2
lines=$(wc -l < "$WORK/out/Export.qzbase/export.txt")
[ "$lines" -eq "$ROWS" ] || { echo "the export holds $lines lines, not $ROWS" >&2; exit 1; }

# 2. The import of that file into the emptied table.
make_application Import "\$s:=\"$settings\"
records_import(\"export.txt\";\$s)"
cp "$WORK/out/Export.qzbase/export.txt" "$WORK/out/Import.qzbase/export.txt"
qz_import=$(ms "$QZ" "$WORK/out/Import.qzbase")
count=$(sqlite3 "$WORK/out/Import.qzbase/Import.QzD" "SELECT count(*) FROM t1;")
[ "$count" -eq "$ROWS" ] || { echo "the import made $count records, not $ROWS" >&2; exit 1; }
sqlite3 "$WORK/peer.db" "CREATE TABLE t(a text, b real, c integer, d text, e integer);"
sqlite_import=$(ms sqlite3 "$WORK/peer.db" ".mode tabs" ".import $WORK/out/Export.qzbase/export.txt t")
report "records_import of $ROWS lines" "$qz_import" "$sqlite_import" 2

# 3. The export through the SQLite ODBC driver.
driver=""
for folder in /usr/lib/x86_64-linux-gnu/odbc /usr/lib/aarch64-linux-gnu/odbc /usr/lib/odbc; do
  [ -f "$folder/libsqlite3odbc.so" ] && driver="$folder/libsqlite3odbc.so" && break
done
if [ -z "$driver" ]; then
  echo "records_export_odbc: no SQLite ODBC driver, not measured"
  exit 0
fi
printf '[SQLite3]\nDriver=%s\n' "$driver" > "$WORK/odbcinst.ini"
printf '[bench]\nDriver=SQLite3\nDatabase=%s\n' "$WORK/target.db" > "$WORK/odbc.ini"
export ODBCSYSINI="$WORK" ODBCINI="$WORK/odbc.ini"
sqlite3 "$WORK/target.db" "CREATE TABLE target(a text, b real, c integer, d text, e integer);"
odbc_settings='<?xml version=\"1.0\"?><settings-import-export table_no=\"1\" all_records=\"true\" table_name=\"target\"/>'
make_application ODBC "\$s:=\"$odbc_settings\"
records_export_odbc(\"bench\";\$s)"
fill_rows "$WORK/out/ODBC.qzbase/ODBC.QzD" "$ODBC_ROWS"
qz_odbc=$(ms "$QZ" "$WORK/out/ODBC.qzbase")
count=$(sqlite3 "$WORK/target.db" "SELECT count(*) FROM target;")
[ "$count" -eq "$ODBC_ROWS" ] || { echo "the ODBC export wrote $count rows, not $ODBC_ROWS" >&2; exit 1; }
sqlite3 "$WORK/peer-odbc.db" "CREATE TABLE target(a text, b real, c integer, d text, e integer);"
sqlite_odbc=$(ms python3 -c "
import sqlite3
def main():
    c = sqlite3.connect('$WORK/peer-odbc.db')
    with c:
        for i in range(1, $ODBC_ROWS + 1):
            c.execute('INSERT INTO target VALUES (?, ?, ?, ?, ?)', ('Customer %d' % i, i * 0.5, i, '2000-01-01', i % 2))
main()
")
report "records_export_odbc of $ODBC_ROWS records" "$qz_odbc" "$sqlite_odbc" 3
