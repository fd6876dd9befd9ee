#!/usr/bin/env bash
# Cost of `qzapp build` on a generated source of TABLES tables of 10 fields and METHODS
# methods of 20 lines, against the sum of sqlite3 running the equivalent script in one
# transaction (one CREATE TABLE per table, one blob insert per method text) and
# `qzlang tokenize` of the same method texts (in one file, one process). Target: within 2x
# of the reference, under 2 s. Best of RUNS runs each, wall time, then CPU time (user and
# system), which a loaded machine disturbs less.
#   bench/qzapp_build.sh [QZAPP]      (default: build/tools/qzapp; qzlang beside it)
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=bench/lib/generated_structure.sh
source "$ROOT/bench/lib/generated_structure.sh"
bench_arguments "$@"
QZLANG="$(dirname "$QZAPP")/qzlang"

write_generated_source "$WORK" "$TABLES" "$METHODS"
{
  echo 'PRAGMA journal_mode=WAL;'
  echo 'BEGIN;'
  for ((t = 1; t <= TABLES; t++)); do
    echo "CREATE TABLE t$t(rec INTEGER PRIMARY KEY, f1 INTEGER, f2 TEXT, f3 TEXT, f4 REAL, f5 REAL, f6 INTEGER, f7 INTEGER, f8 INTEGER, f9 BLOB, f10 BLOB);"
  done
  echo 'CREATE TABLE code(id INTEGER PRIMARY KEY, bytes BLOB);'
  for ((m = 1; m <= METHODS; m++)); do
    echo "INSERT INTO code VALUES($m, readfile('$WORK/src/methods/Method_$m.qzm'));"
  done
  echo 'COMMIT;'
} > "$WORK/reference.sql"
if ((METHODS > 0)); then
  cat "$WORK/src/methods/"*.qzm > "$WORK/methods.txt"
else
  : > "$WORK/methods.txt"
fi

sqlite_run() { rm -f "$WORK/reference.sqlite"*; sqlite3 "$WORK/reference.sqlite" < "$WORK/reference.sql"; }
build_run() { rm -rf "$WORK/out"; "$QZAPP" build "$WORK/src" "$WORK/out"; }

# best_cpu_of RUNS command...: the best user + system milliseconds of RUNS runs.
best_cpu_of() {
  local runs=$1 b="" t r
  shift
  for ((r = 0; r < runs; r++)); do
    t=$( { TIMEFORMAT='%3U %3S'; time "$@" >/dev/null 2>&1; } 2>&1 | awk '{ printf "%.3f", ($1 + $2) * 1000 }')
    if [ -z "$b" ] || awk -v t="$t" -v b="$b" 'BEGIN { exit !(t < b) }'; then b=$t; fi
  done
  printf '%s' "$b"
}

report() {
  local what=$1 sqlite_ms=$2 tokenize_ms=$3 built_ms=$4 reference_ms
  reference_ms=$(awk -v a="$sqlite_ms" -v b="$tokenize_ms" 'BEGIN { printf "%.3f", a + b }')
  echo "$what:"
  printf '%-52s %10s ms\n' "sqlite3 ($TABLES CREATE TABLE, $METHODS blob inserts)" "$sqlite_ms" \
    "qzlang tokenize ($METHODS methods in one file)" "$tokenize_ms" \
    "reference (their sum)" "$reference_ms" \
    "qzapp build ($TABLES tables x 10 fields, $METHODS methods)" "$built_ms"
  awk -v a="$built_ms" -v r="$reference_ms" 'BEGIN { printf "%-52s %10.2fx\n", "qzapp build / reference", a / r }'
}

report "wall time" "$(best_of "$RUNS" sqlite_run)" "$(best_of "$RUNS" "$QZLANG" tokenize "$WORK/methods.txt")" "$(best_of "$RUNS" build_run)"
report "CPU time" "$(best_cpu_of "$RUNS" sqlite_run)" "$(best_cpu_of "$RUNS" "$QZLANG" tokenize "$WORK/methods.txt")" "$(best_cpu_of "$RUNS" build_run)"
