#!/usr/bin/env bash
# Cost of `qzapp build` on a generated source of TABLES tables of 10 fields each, against
# sqlite3 running the equivalent script (one CREATE TABLE per table, in one file). Target:
# within 2x of the reference, under 2 s. Methods join the comparison (2,000 methods of 20
# lines against blob inserts plus `qzlang tokenize`) once structures store them.
#   bench/qzapp_build.sh [QZAPP]      (default: build/tools/qzapp)
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
QZAPP="${1:-${BUILD_DIR:-$ROOT/build}/tools/qzapp}"
TABLES="${TABLES:-200}"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
# shellcheck source=bench/lib/generated_structure.sh
source "$ROOT/bench/lib/generated_structure.sh"

mkdir -p "$WORK/src"
write_structure "$WORK/src/structure.xml" Bench "$TABLES" long alpha text real date boolean integer long8 blob picture
{
  echo 'PRAGMA journal_mode=WAL;'
  for ((t = 1; t <= TABLES; t++)); do
    echo "CREATE TABLE t$t(rec INTEGER PRIMARY KEY, f1 INTEGER, f2 TEXT, f3 TEXT, f4 REAL, f5 REAL, f6 INTEGER, f7 INTEGER, f8 INTEGER, f9 BLOB, f10 BLOB);"
  done
} > "$WORK/reference.sql"

ms() { # command...: wall milliseconds of one run
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null
  end=$(date +%s%N)
  echo $(( (end - start) / 1000000 ))
}

reference=$(ms sqlite3 "$WORK/reference.sqlite" < "$WORK/reference.sql")
built=$(ms "$QZAPP" build "$WORK/src" "$WORK/out")
printf '%-36s %6s ms\n' "sqlite3 ($TABLES CREATE TABLE)" "$reference" \
  "qzapp build ($TABLES tables x 10 fields)" "$built"
