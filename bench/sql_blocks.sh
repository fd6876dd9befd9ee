#!/usr/bin/env bash
# Begin SQL blocks on the shop's own data file, run by qzlang, in one run:
#   a SELECT of ROWS invoices (four columns) into four arrays by one block, against sqlite3
#   running the same SELECT over the numbered table on the data file, its output discarded
#   (within 2x);
#   INSERTS invoices inserted by one block bound to three arrays (a statement a row, each
#   its own transaction), against sqlite3 running as many INSERTs one by one in the same
#   journal mode (within 3x).
#   bench/sql_blocks.sh [QZLANG [QZAPP]]      (default: build/tools/qzlang, build/tools/qzapp)
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${BUILD_DIR:-$ROOT/build}"
QZLANG="${1:-$BUILD/tools/qzlang}"
QZAPP="${2:-$BUILD/tools/qzapp}"
ROWS="${ROWS:-1000000}"
INSERTS="${INSERTS:-100000}"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
export XDG_CONFIG_HOME="$WORK/config" XDG_STATE_HOME="$WORK/state" XDG_DATA_HOME="$WORK/data"

cp -r "$ROOT/examples/shop" "$WORK/src"
cat > "$WORK/src/methods/Fetch.qzm" <<'QZ'
array_declare_long(aID;0)
array_declare_long(aCustomer;0)
array_declare_long(aNumber;0)
array_declare_real(aTotal;0)
sql_block_begin
SELECT ID, Customer_ID, Number, Total FROM Invoices INTO :aID, :aCustomer, :aNumber, :aTotal;
sql_block_end
vCount:=array_size(aID)
// Emptied: qzlang prints the variables left at the end, which is no part of the fetch.
array_declare_long(aID;0)
array_declare_long(aCustomer;0)
array_declare_long(aNumber;0)
array_declare_real(aTotal;0)
QZ
cat > "$WORK/src/methods/Insert.qzm" <<QZ
array_declare_long(aCustomer;$INSERTS)
array_declare_long(aNumber;$INSERTS)
array_declare_real(aTotal;$INSERTS)
For (\$k;1;$INSERTS)
aCustomer{\$k}:=\$k%7
aNumber{\$k}:=\$k
aTotal{\$k}:=\$k*0.5
End for
sql_block_begin
INSERT INTO Invoices (Customer_ID, Number, Total) VALUES (:aCustomer, :aNumber, :aTotal);
sql_block_end
array_declare_long(aCustomer;0)
array_declare_long(aNumber;0)
array_declare_real(aTotal;0)
QZ
"$QZAPP" build "$WORK/src" "$WORK/out" >/dev/null
PACKAGE="$WORK/out/Shop.qzbase"
DATA="$PACKAGE/Shop.QzD"
# The engine's own copy is kept for the insert; the fetch reads rows sqlite3 wrote.
cp "$DATA" "$WORK/empty.QzD"
sqlite3 "$DATA" "WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < $ROWS)
  INSERT INTO t2(rec, f1, f2, f3, f6) SELECT k - 1, k, k % 7, k, k * 0.25 FROM n;"

ms() { # command...: wall milliseconds of one run
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s%N)
  echo $(( (end - start) / 1000000 ))
}
ratio() { awk "BEGIN { printf \"%.2f\", $1 / ($2 > 0 ? $2 : 1) }"; }
run() { (cd "$PACKAGE" && "$QZLANG" run --structure Shop.QzB "$@"); }

count=$(run Fetch 2>&1 | sed -n 's/^vCount=//p')
[ "$count" = "$ROWS" ] || { echo "sql_blocks: the block loaded '$count' rows, not $ROWS" >&2; exit 1; }
ours=$(ms run Fetch)
theirs=$(ms sqlite3 "$DATA" "SELECT f1, f2, f3, f6 FROM t2")
echo "sql_blocks: $ROWS rows into four arrays ${ours} ms; sqlite3 ${theirs} ms; ratio $(ratio "$ours" "$theirs") (target 2x)"

cp "$WORK/empty.QzD" "$DATA"
rm -f "$DATA-wal" "$DATA-shm"
ours=$(ms run Insert)
[ "$(sqlite3 "$DATA" "SELECT count(*) FROM t2")" = "$INSERTS" ] || { echo "sql_blocks: the block did not insert $INSERTS rows" >&2; exit 1; }
cp "$WORK/empty.QzD" "$WORK/theirs.QzD"
{ echo "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"; for ((k = 1; k <= INSERTS; k++)); do echo "INSERT INTO t2(f1, f2, f3, f6) VALUES ($k, $((k % 7)), $k, $k * 0.5);"; done; } > "$WORK/insert.sql"
theirs=$(ms sh -c "sqlite3 '$WORK/theirs.QzD' < '$WORK/insert.sql'")
echo "sql_blocks: $INSERTS rows inserted from arrays ${ours} ms; sqlite3 one by one ${theirs} ms; ratio $(ratio "$ours" "$theirs") (target 3x)"
