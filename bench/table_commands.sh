#!/usr/bin/env bash
# Query, sort and array transfer commands over RECORDS (1000000) customers in methods run by
# qzlang against the same SQL through SQLite's C API with the collation extension, both sides
# timed around the same work: the method reads system_tick_count before and after it, so the
# start-up, the open and the run's end are left out. Targets: 100 query_run equalities on an
# indexed long field within 1.5x (the 100 queries ROUNDS (50) times over on both sides, the
# time given per 100), selection_sort on an indexed alpha field within 1.3x of ORDER BY,
# selection_copy_to_arrays of 3 fields within 2x of stepping them into vectors. Each time, on
# either side, is the least of RUNS (3) runs.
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
ROUNDS="${ROUNDS:-50}"
cat > "$WORK/src/methods/Bench_query.qzm" <<QZ
\$start:=system_tick_count
For (\$round;1;$ROUNDS)
For (\$i;1;100)
query_run([Customers];[Customers]Code;=;\$i*7)
End for
End for
\$ms:=system_tick_count-\$start
QZ
cat > "$WORK/src/methods/Bench_sort.qzm" <<'QZ'
selection_all_records([Customers])
$start:=system_tick_count
selection_sort([Customers];[Customers]Name;>)
$ms:=system_tick_count-$start
QZ
cat > "$WORK/src/methods/Bench_arrays.qzm" <<'QZ'
array_declare_text($names;0)
array_declare_text($cities;0)
array_declare_long($ages;0)
selection_all_records([Customers])
$start:=system_tick_count
selection_copy_to_arrays([Customers]Name;$names;[Customers]City;$cities;[Customers]Age;$ages)
$ms:=system_tick_count-$start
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
# The reference's times: the least of RUNS (3) runs, as for qzlang.
for ((run = 0; run < ${RUNS:-3}; run++)); do "$WORK/reference" "$DATA" "$EXTENSION" "$COLLATION" "$ROUNDS"; done > "$WORK/reference.out"
mapfile -t REFERENCE < <(awk '{ line = (NR - 1) % 3; if (NR <= 3 || $1 < best[line]) best[line] = $1 } END { for (i = 0; i < 3; ++i) print best[i] }' "$WORK/reference.out")

run_ms() { # method: the least of RUNS (3) runs of the milliseconds it measured ($ms)
  local ms best=-1 i
  for ((i = 0; i < ${RUNS:-3}; i++)); do
    "$QZLANG" run --structure "$STRUCTURE" "$1" > "$WORK/$1.out" 2>&1 || { echo "$1 failed: $(tail -3 "$WORK/$1.out")" >&2; exit 1; }
    ms=$(sed -n 's/^\$ms=//p' "$WORK/$1.out")
    [ -n "$ms" ] || { echo "$1 measured nothing" >&2; exit 1; }
    if (( best < 0 || ms < best )); then best=$ms; fi
  done
  echo "$best"
}

report() { # label method reference target [rounds]
  local ms
  ms=$(run_ms "$2")
  awk -v label="$1" -v ms="$ms" -v ref="$3" -v target="$4" -v rounds="${5:-1}" 'BEGIN {
    ms /= rounds
    ratio = ref > 0 ? ms / ref : 0
    printf "%-34s %8.1f ms  sqlite %8.1f ms  %5.2fx (target %sx) %s\n", label, ms, ref, ratio, target, ratio <= target ? "ok" : "over"
  }'
}
echo "$RECORDS records; load $(cut -d' ' -f1-3 /proc/loadavg)"
report "100 query_run on an indexed long" Bench_query "${REFERENCE[0]}" 1.5 "$ROUNDS"
report "selection_sort on an indexed alpha" Bench_sort "${REFERENCE[1]}" 1.3
report "selection_copy_to_arrays of 3" Bench_arrays "${REFERENCE[2]}" 2
