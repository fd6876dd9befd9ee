#!/usr/bin/env bash
# Query, sort and array transfer commands over RECORDS (1000000) customers, each a method run
# by qzlang (less the run of an empty method: start-up and open) against the same SQL through
# SQLite's C API with the collation extension. Targets: 100 query_run equalities on an
# indexed long field within 1.5x, selection_sort on an indexed alpha field within 1.3x of
# ORDER BY, selection_copy_to_arrays of 3 fields within 2x of stepping them into vectors.
# Each qzlang time is the least of RUNS (3) runs.
#   bench/table_commands.sh
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${BUILD_DIR:-$ROOT/build}"
QZAPP="$BUILD/tools/qzapp"
QZLANG="$BUILD/tools/qzlang"
EXTENSION="$BUILD/src/platform/engine/extension/libqzcollation.so"
RECORDS="${RECORDS:-1000000}"
WORK="$(mktemp -d)"
trap '[ -n "${KEEP_WORK:-}" ] || rm -rf "$WORK"' EXIT

mkdir -p "$WORK/src/methods"
cat > "$WORK/src/structure.xml" <<'XML'
<base name="Bench" collation_locale="en-US">
  <table name="Customers" id="1">
    <field name="Code" id="1" kind="long"/>
    <field name="Name" id="2" kind="alpha" limiting_length="40"/>
    <field name="City" id="3" kind="alpha" limiting_length="40"/>
    <field name="Age" id="4" kind="long"/>
  </table>
  <index name="Customers by code" table="Customers"><field name="Code"/></index>
  <index name="Customers by name" table="Customers"><field name="Name"/></index>
</base>
XML
echo '$n:=0' > "$WORK/src/methods/Bench_empty.qzm"
cat > "$WORK/src/methods/Bench_query.qzm" <<'QZ'
For ($i;1;100)
query_run([Customers];[Customers]Code;=;$i*7)
End for
QZ
cat > "$WORK/src/methods/Bench_sort.qzm" <<'QZ'
selection_all_records([Customers])
selection_sort([Customers];[Customers]Name;>)
QZ
cat > "$WORK/src/methods/Bench_arrays.qzm" <<'QZ'
array_declare_text($names;0)
array_declare_text($cities;0)
array_declare_long($ages;0)
selection_all_records([Customers])
selection_copy_to_arrays([Customers]Name;$names;[Customers]City;$cities;[Customers]Age;$ages)
// qzlang prints the variables a run leaves: empty the arrays so that printing costs nothing.
array_declare_text($names;0)
array_declare_text($cities;0)
array_declare_long($ages;0)
QZ
"$QZAPP" build "$WORK/src" "$WORK/out" >/dev/null
DATA="$WORK/out/Bench.qzbase/Bench.QzD"
STRUCTURE="$WORK/out/Bench.qzbase/Bench.QzB"
COLLATION=$(sqlite3 "$DATA" "SELECT sql FROM sqlite_master WHERE name = 'i2';" | sed -E 's/.*COLLATE ([A-Za-z0-9_]+).*/\1/')
sqlite3 "$DATA" ".load ${EXTENSION%.so}" \
  "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < $RECORDS)
   INSERT INTO t1(rec, f1, f2, f3, f4) SELECT i, i % 100000, 'N' || ((i * 7919) % $RECORDS), 'City ' || (i % 97), 18 + i % 60 FROM n;"

c++ -O2 -std=c++20 -o "$WORK/reference" "$ROOT/bench/lib/table_commands_sqlite.cpp" -lsqlite3
mapfile -t REFERENCE < <("$WORK/reference" "$DATA" "$EXTENSION" "$COLLATION")

run_ms() { # method: the least wall milliseconds of RUNS (3) qzlang runs of it
  local start end best=-1 i
  for ((i = 0; i < ${RUNS:-3}; i++)); do
    start=$(date +%s%N)
    "$QZLANG" run --structure "$STRUCTURE" "$1" > "$WORK/$1.out" 2>&1 || { echo "$1 failed: $(tail -3 "$WORK/$1.out")" >&2; exit 1; }
    end=$(date +%s%N)
    if (( best < 0 || (end - start) / 1000000 < best )); then best=$(( (end - start) / 1000000 )); fi
  done
  echo "$best"
}

EMPTY=$(run_ms Bench_empty)
report() { # label method reference target
  local total ms
  total=$(run_ms "$2")
  ms=$(( total > EMPTY ? total - EMPTY : 0 ))
  awk -v label="$1" -v ms="$ms" -v ref="$3" -v target="$4" 'BEGIN {
    ratio = ref > 0 ? ms / ref : 0
    printf "%-34s %8d ms  sqlite %8.1f ms  %5.2fx (target %sx) %s\n", label, ms, ref, ratio, target, ratio <= target ? "ok" : "over"
  }'
}
echo "$RECORDS records; an empty method runs in $EMPTY ms"
report "100 query_run on an indexed long" Bench_query "${REFERENCE[0]}" 1.5
report "selection_sort on an indexed alpha" Bench_sort "${REFERENCE[1]}" 1.3
report "selection_copy_to_arrays of 3" Bench_arrays "${REFERENCE[2]}" 2
