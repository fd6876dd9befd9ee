#!/usr/bin/env bash
# ODBC from methods run by qzlang, in one run:
#   a fetch of ROWS rows (integer, double, 40-character text, date) through the SQLite ODBC
#   driver into four arrays by sql_statement_run and sql_rows_load(-1), against unixODBC's
#   isql -b printing the same SELECT on the same DSN, its output discarded (within 2x);
#   with PostgreSQL 15 and psqlODBC installed, on a server of the run's own: the same fetch
#   against psql -At of the same SELECT (within 3x), and INSERTS rows inserted from arrays by
#   one sql_statement_run against psql running the same prepared INSERT that many times in
#   one session (within 2x).
#   bench/odbc_fetch.sh [QZLANG]      (default: build/tools/qzlang)
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${BUILD_DIR:-$ROOT/build}"
QZLANG="${1:-$BUILD/tools/qzlang}"
ROWS="${ROWS:-1000000}"
INSERTS="${INSERTS:-100000}"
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
// Emptied: qzlang prints the variables left at the end, which is no part of the fetch.
array_declare_long(\$i;0)
array_declare_real(\$r;0)
array_declare_text(\$t;0)
array_declare_date(\$d;0)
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
ratio() { awk "BEGIN { printf \"%.2f\", $1 / ($2 > 0 ? $2 : 1) }"; }
echo "odbc_fetch: SQLite, $ROWS rows into four arrays ${ours} ms; isql -b ${theirs} ms; ratio $(ratio "$ours" "$theirs") (target 2x)"

PG=/usr/lib/postgresql/15/bin
PGDRIVER=""
for candidate in /usr/lib/*/odbc/psqlodbcw.so; do
  [ -e "$candidate" ] && PGDRIVER="$candidate" && break
done
if [ ! -x "$PG/pg_ctl" ] || [ -z "$PGDRIVER" ]; then
  echo "odbc_fetch: no PostgreSQL 15 or psqlODBC: the PostgreSQL part skipped"
  exit 0
fi
AS=""
[ "$(id -u)" -eq 0 ] && AS="runuser -u postgres --"
chmod 777 "$WORK"
PORT=$(( 20000 + $$ % 20000 ))
$AS "$PG/initdb" -A trust -U postgres -D "$WORK/pgdata" >/dev/null
$AS "$PG/pg_ctl" -D "$WORK/pgdata" -w -l "$WORK/pg.log" -o "-k $WORK -p $PORT -c listen_addresses=''" start >/dev/null
trap '$AS "$PG/pg_ctl" -D "$WORK/pgdata" -m immediate stop >/dev/null 2>&1; rm -rf "$WORK"' EXIT
printf '[pgbench]\nDriver=%s\nServername=%s\nPort=%s\nDatabase=postgres\nUsername=postgres\n' "$PGDRIVER" "$WORK" "$PORT" >> "$WORK/odbc.ini"
psql_() { "$PG/psql" -q -At -h "$WORK" -p "$PORT" -U postgres -d postgres "$@"; }
psql_ -c "CREATE TABLE rows (i integer, r double precision, t varchar(40), d date);
  INSERT INTO rows SELECT k, k * 0.5, lpad(k::text, 40, '0'), date '2020-01-01' + (k % 3650) FROM generate_series(1, $ROWS) k;
  CREATE TABLE ins (i integer, t text);"
sed 's/"bench"/"pgbench"/' "$WORK/fetch.qz" > "$WORK/pgfetch.qz"
count=$("$QZLANG" run "$WORK/pgfetch.qz" 2>&1 | sed -n 's/^\$count=//p')
[ "$count" = "$ROWS" ] || { echo "odbc_fetch: the PostgreSQL method loaded '$count' rows, not $ROWS" >&2; exit 1; }
ours=$(ms "$QZLANG" run "$WORK/pgfetch.qz")
theirs=$(ms psql_ -c "$SELECT")
echo "odbc_fetch: PostgreSQL, $ROWS rows into four arrays ${ours} ms; psql -At ${theirs} ms; ratio $(ratio "$ours" "$theirs") (target 3x)"

cat > "$WORK/insert.qz" <<QZ
sql_data_source_login("pgbench";"postgres";"")
array_declare_long(\$i;$INSERTS)
array_declare_text(\$t;$INSERTS)
For (\$k;1;$INSERTS)
\$i{\$k}:=\$k
\$t{\$k}:="row"
End for
sql_statement_run("INSERT INTO ins VALUES (:\$i, :\$t)")
sql_data_source_logout
array_declare_long(\$i;0)
array_declare_text(\$t;0)
QZ
ours=$(ms "$QZLANG" run "$WORK/insert.qz")
[ "$(psql_ -c "SELECT count(*) FROM ins")" = "$INSERTS" ] || { echo "odbc_fetch: the insert method did not insert $INSERTS rows" >&2; exit 1; }
{ echo "PREPARE ins_row(integer, text) AS INSERT INTO ins VALUES (\$1, \$2);"; for ((k = 1; k <= INSERTS; k++)); do echo "EXECUTE ins_row($k, 'row');"; done; } > "$WORK/insert.sql"
theirs=$(ms psql_ -f "$WORK/insert.sql")
echo "odbc_fetch: PostgreSQL, $INSERTS rows inserted from arrays ${ours} ms; psql prepared INSERTs ${theirs} ms; ratio $(ratio "$ours" "$theirs") (target 2x)"
