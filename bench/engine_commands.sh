#!/usr/bin/env bash
# Transactions, index builds and text exports of methods run by qz, each against the same work
# done by sqlite3 (SQLite's C API behind its shell) on a copy of the data file, in one run:
#   SAVES records saved in one transaction_start/transaction_validate (100,000; within 3x),
#   field_index_set on a long field of ROWS records against CREATE INDEX (1,000,000; 1.2x),
#   records_export_text of ROWS records of 5 fields against sqlite3 -separator (2x).
#   bench/engine_commands.sh [QZ]      (default: build/src/qz; qzapp beside it in build/tools)
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${BUILD_DIR:-$ROOT/build}"
QZ="${1:-$BUILD/src/qz}"
QZAPP="$BUILD/tools/qzapp"
SAVES="${SAVES:-100000}"
ROWS="${ROWS:-1000000}"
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

# An application of one table of five fields whose on-startup runs STARTUP.
make_application() { # name startup-text
  mkdir -p "$WORK/$1/database"
  write_structure "$WORK/$1/structure.xml" "$1" 1 long alpha alpha real long
  printf '%s\n' "$2" > "$WORK/$1/database/onStartup.qzm"
  "$QZAPP" build "$WORK/$1" "$WORK/out" >/dev/null
}

# The rows the index build and the export read, written by sqlite3 into the data file.
fill_rows() { # data-file
  sqlite3 "$1" "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $ROWS)
    INSERT INTO t1(f1, f2, f3, f4, f5) SELECT i, 'Customer number ' || i || ' of a long list of names', 'c' || i || '@example.com', i * 0.5, i % 97 FROM n;"
}

report() { # label qz-ms sqlite-ms target
  awk -v l="$1" -v q="$2" -v s="$3" -v t="$4" 'BEGIN { r = s > 0 ? q / s : 0; printf "%-44s qz %6d ms  sqlite3 %6d ms  %.2fx (target %sx)\n", l, q, s, r, t }'
}

# 1. Saves in one transaction.
make_application Saves "transaction_start
For (\$i;1;$SAVES)
record_create([Table_1])
[Table_1]Field_1:=\$i
[Table_1]Field_2:=\"Customer \"+value_to_text(\$i)
record_save([Table_1])
End for
transaction_validate"
cp "$WORK/out/Saves.qzbase/Saves.QzD" "$WORK/saves-copy.QzD"
qz_saves=$(ms "$QZ" "$WORK/out/Saves.qzbase")
{
  echo 'BEGIN;'
  for ((i = 1; i <= SAVES; i++)); do echo "INSERT INTO t1(f1, f2) VALUES($i, 'Customer $i');"; done
  echo 'COMMIT;'
} > "$WORK/saves.sql"
sqlite_saves=$(ms sqlite3 "$WORK/saves-copy.QzD" ".read $WORK/saves.sql")
report "$SAVES saves in one transaction" "$qz_saves" "$sqlite_saves" 3

# 2. An index on a long field.
make_application Index 'field_index_set([Table_1]Field_2;boolean_true)'
fill_rows "$WORK/out/Index.qzbase/Index.QzD"
cp "$WORK/out/Index.qzbase/Index.QzD" "$WORK/index-copy.QzD"
qz_index=$(ms "$QZ" "$WORK/out/Index.qzbase")
# The same index: the engine's collation, loaded into sqlite3 from its extension.
collation=$(sqlite3 "$WORK/out/Index.qzbase/Index.QzD" "SELECT substr(sql, instr(sql, 'COLLATE ') + 8, instr(substr(sql, instr(sql, 'COLLATE ') + 8), ')') - 1) FROM sqlite_schema WHERE type = 'index' AND tbl_name = 't1' AND sql LIKE '%COLLATE%';")
sqlite_index=$(ms sqlite3 -cmd ".load $BUILD/src/platform/engine/extension/libqzcollation.so" "$WORK/index-copy.QzD" "CREATE INDEX bench_index ON t1(f2 COLLATE $collation);")
report "field_index_set over $ROWS records" "$qz_index" "$sqlite_index" 1.2

# 3. A text export of every record.
make_application Export 'selection_all_records([Table_1])
records_export_text([Table_1];"export.txt")'
fill_rows "$WORK/out/Export.qzbase/Export.QzD"
qz_export=$(ms "$QZ" "$WORK/out/Export.qzbase")
sqlite_export=$(ms sh -c "sqlite3 -separator \"\$(printf '\\t')\" '$WORK/out/Export.qzbase/Export.QzD' 'SELECT f1, f2, f3, f4, f5 FROM t1;' > '$WORK/export-sqlite.txt'")
report "records_export_text of $ROWS records" "$qz_export" "$sqlite_export" 2
lines=$(wc -l < "$WORK/out/Export.qzbase/export.txt")
[ "$lines" -eq "$ROWS" ] || { echo "the export holds $lines lines, not $ROWS" >&2; exit 1; }
