#!/usr/bin/env bash
# Cost of running an application with qz (start, open, on-startup method, quit sequence,
# shutdown): the shop example and a generated application of TABLES tables and METHODS
# methods, RUNS runs each, against sqlite3 reading the catalog and every resource row of the
# structure and data files. Target: under 300 ms for the large one and within 6x of sqlite3.
#   bench/qz_run.sh [QZ]      (default: build/src/qz; qzapp beside it in build/tools)
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${BUILD_DIR:-$ROOT/build}"
QZ="${1:-$BUILD/src/qz}"
QZAPP="$BUILD/tools/qzapp"
TABLES="${TABLES:-200}"
METHODS="${METHODS:-2000}"
RUNS="${RUNS:-20}"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
# shellcheck source=bench/lib/generated_structure.sh
source "$ROOT/bench/lib/generated_structure.sh"
export XDG_CONFIG_HOME="$WORK/config" XDG_STATE_HOME="$WORK/state" XDG_DATA_HOME="$WORK/data"

# The large application: tables of 10 fields, methods of 10 lines, an on-startup that calls one.
mkdir -p "$WORK/src/methods" "$WORK/src/database"
write_structure "$WORK/src/structure.xml" Large "$TABLES" long long long long long long long long long long
for ((m = 1; m <= METHODS; m++)); do
  {
    echo "// Method $m"
    echo '$0:=0'
    echo 'For ($i;1;$1)'
    echo '  If ($i%2=0)'
    echo '    $0:=$0+$i'
    echo '  Else'
    echo '    $0:=$0-1'
    echo '  End if'
    echo 'End for'
  } > "$WORK/src/methods/Method_$m.qzm"
done
echo 'event_log_write(1;value_to_text(Method_1(10)))' > "$WORK/src/database/onStartup.qzm"
"$QZAPP" build "$WORK/src" "$WORK/out" >/dev/null
"$QZAPP" build "$ROOT/examples/shop" "$WORK/out" >/dev/null

per_run_ms() { # command...: mean wall milliseconds per run
  local start end
  start=$(date +%s%N)
  for ((i = 0; i < RUNS; i++)); do
    "$@" >/dev/null 2>&1
  done
  end=$(date +%s%N)
  echo $(( (end - start) / RUNS / 1000000 ))
}

read_all() { # package: what sqlite3 reads of its two files: the catalog, every resource row
  local name resources
  name="$(basename "$1" .qzbase)"
  resources=$(sqlite3 "$1/$name.QzB" 'SELECT number FROM qz_tables WHERE special_kind = 2;')
  sqlite3 "$1/$name.QzB" "SELECT * FROM sqlite_master; SELECT * FROM qz_tables; SELECT * FROM qz_fields; SELECT * FROM t$resources;" &&
    sqlite3 "$1/$name.QzD" 'SELECT * FROM sqlite_master;'
}

for package in "$WORK/out/Shop.qzbase" "$WORK/out/Large.qzbase"; do
  name="$(basename "$package" .qzbase)"
  "$QZ" "$package" >/dev/null || { echo "qz failed on $name" >&2; exit 1; }
  reference=$(per_run_ms read_all "$package")
  run=$(per_run_ms "$QZ" "$package")
  printf '%-40s %6s ms per run (%s runs)\n' "sqlite3 reading $name" "$reference" "$RUNS" "qz $name" "$run" "$RUNS"
done
