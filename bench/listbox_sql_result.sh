#!/usr/bin/env bash
# qzform listbox --sql of a ROWS-row, four-column query (an integer, a text, a real and a
# text) loaded into a two-column array list box, which adds the other two columns, against
# sqlite3 -csv writing the same query with its output discarded, best of RUNS runs each
# (100,000 rows; within 3x). The list box's own start (the language, the form) counts in.
#   bench/listbox_sql_result.sh [QZFORM]      (default: build/tools/qzform)
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${BUILD_DIR:-$ROOT/build}"
QZFORM="${1:-$BUILD/tools/qzform}"
ROWS="${ROWS:-100000}"
RUNS="${RUNS:-5}"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT

python3 - "$WORK/t.db" "$ROWS" <<'PY'
import sqlite3, sys
path, count = sys.argv[1], int(sys.argv[2])
with sqlite3.connect(path) as db:
    db.execute("CREATE TABLE t (a INTEGER, b TEXT, c REAL, d TEXT)")
    db.executemany("INSERT INTO t VALUES (?, ?, ?, ?)", ((i, f"name {i}", i * 0.25, f"city {i % 97}") for i in range(count)))
PY
QUERY="SELECT a, b, c, d FROM t"
FORM="$ROOT/tests/fixtures/listbox/sql.json"

best() { # command...: the best of RUNS runs in microseconds
  local min=0 start end t
  for _ in $(seq "$RUNS"); do
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s%N)
    t=$(( (end - start) / 1000 ))
    if [ "$min" -eq 0 ] || [ "$t" -lt "$min" ]; then min=$t; fi
  done
  echo "$min"
}

loaded=$("$QZFORM" listbox "$FORM" lb --sql "$WORK/t.db" "$QUERY" | python3 -c 'import json, sys; b = json.load(sys.stdin); print(b["rows"], len(b["columns"]))')
ours=$(best "$QZFORM" listbox "$FORM" lb --sql "$WORK/t.db" "$QUERY")
theirs=$(best sqlite3 -csv "$WORK/t.db" "$QUERY")
awk -v a="$ours" -v b="$theirs" -v n="$ROWS" -v l="$loaded" 'BEGIN {
  r = b > 0 ? a / b : 0
  split(l, got, " ")
  printf "listbox --sql of %d rows x 4 columns (%s rows, %s columns loaded)  %8.2f ms  against sqlite3 -csv %8.2f ms  %.2fx (target 3x) %s\n", n, got[1], got[2], a / 1000, b / 1000, r, (r <= 3 && got[1] == n && got[2] == 4 ? "ok" : "SLOWER") }'
