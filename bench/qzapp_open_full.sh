#!/usr/bin/env bash
# Cost of the whole open sequence (`qzapp open --full`: structure, managers, data file,
# language root, menus, components, in process 1) on a generated application of TABLES tables
# of 10 fields and METHODS methods of 20 lines, against sqlite3 reading the catalogs and every
# resource row of both files. Target: under 150 ms and within 5x. Best of RUNS runs each.
#   bench/qzapp_open_full.sh [QZAPP]      (default: build/tools/qzapp)
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=bench/lib/generated_structure.sh
source "$ROOT/bench/lib/generated_structure.sh"
bench_arguments "$@"

build_generated_application "$QZAPP" "$WORK" "$TABLES" "$METHODS"
APP="$WORK/out/Bench.qzbase"

# Every table of a file that is not the catalog's holds its resource rows.
rows_of() { # file alias
  sqlite3 -readonly "$1" "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'qz\_%' ESCAPE '\\';" |
    while read -r table; do printf 'SELECT * FROM %s."%s"; ' "$2" "$table"; done
}
query="ATTACH '$APP/Bench.QzD' AS data; SELECT * FROM main.qz_tables; SELECT * FROM main.qz_fields; SELECT * FROM data.qz_tables; SELECT * FROM data.qz_fields; $(rows_of "$APP/Bench.QzB" main)"
reference=$(best_of "$RUNS" sqlite3 -readonly "$APP/Bench.QzB" "$query")
opened=$(best_of "$RUNS" "$QZAPP" open --full "$APP/Bench.QzB" "$APP/Bench.QzD")
printf '%-56s %10s ms\n' "sqlite3 (both catalogs, every resource row)" "$reference" \
  "qzapp open --full ($TABLES tables, $METHODS methods)" "$opened"
