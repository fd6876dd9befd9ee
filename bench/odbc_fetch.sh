#!/usr/bin/env bash
# A fetch of ROWS rows (integer, double, 40-character text, date) through the SQLite ODBC
# driver into four arrays by sql_statement_run and sql_rows_load(-1) in qzlang, against
# unixODBC's isql -b printing the same SELECT on the same DSN, its output discarded (within 2x).
#   bench/odbc_fetch.sh [QZLANG]      (default: build/tools/qzlang)
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${BUILD_DIR:-$ROOT/build}"
QZLANG="${1:-$BUILD/tools/qzlang}"
ROWS="${ROWS:-1000000}"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
export XDG_CONFIG_HOME="$WORK/config" XDG_STATE_HOME="$WORK/state" XDG_DATA_HOME="$WORK/data"

DRIVER=""
for candidate in /usr/lib/*/odbc/libsqlite3odbc.so /usr/lib/odbc/libsqlite3odbc.so; do
  [ -e "$candidate" ] && DRIVER="$candidate" && break
done
if [ -z "$DRIVER" ]; then
  echo "odbc_fetch: no SQLite ODBC driver (libsqliteodbc): skipped"
  exit 0
fi
printf '[SQLite3]\nDriver=%s\n' "$DRIVER" > "$WORK/odbcinst.ini"
printf '[bench]\nDriver=SQLite3\nDatabase=%s\n' "$WORK/bench.db" > "$WORK/odbc.ini"
export ODBCSYSINI="$WORK" ODBCINI="$WORK/odbc.ini"

sqlite3 "$WORK/bench.db" "CREATE TABLE rows (i integer, r double, t varchar(40), d date);
  WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < $ROWS)
  INSERT INTO rows SELECT k, k * 0.5, printf('%040d', k), date('2020-01-01', '+' || (k % 3650) || ' days') FROM n;"
SELECT="SELECT i, r, t, d FROM rows"

cat > "$WORK/fetch.qz" <<QZ
sql_data_source_login("bench";"";"")
array_declare_long(\$i;0)
array_declare_real(\$r;0)
array_declare_text(\$t;0)
array_declare_date(\$d;0)
sql_statement_run("$SELECT";\$i;\$r;\$t;\$d)
sql_rows_load(-1)
\$count:=array_size(\$i)
sql_data_source_logout
QZ

ms() { # command...: wall milliseconds of one run
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s%N)
  echo $(( (end - start) / 1000000 ))
}

count=$("$QZLANG" run "$WORK/fetch.qz" 2>&1 | sed -n 's/^\$count=//p')
[ "$count" = "$ROWS" ] || { echo "odbc_fetch: the method loaded '$count' rows, not $ROWS" >&2; exit 1; }
ours=$(ms "$QZLANG" run "$WORK/fetch.qz")
theirs=$(ms sh -c "echo '$SELECT' | isql -b bench")
echo "odbc_fetch: $ROWS rows into four arrays ${ours} ms; isql -b ${theirs} ms; ratio $(awk "BEGIN { printf \"%.2f\", $ours / ($theirs > 0 ? $theirs : 1) }") (target 2x)"
