#!/usr/bin/env bash
# Cost of `qzapp open` (structure, settings levels, cache, data file, to the end of the
# data-file step) on a generated application of TABLES tables of 10 fields and METHODS
# methods of 20 lines, against sqlite3 opening both files and reading their catalogs.
# Target: within 3x of the reference, under 50 ms. Best of RUNS runs each. The start of qzapp
# alone (no arguments: the usage text) is printed too, the part of the open that is loading.
#   bench/qzapp_open.sh [QZAPP]      (default: build/tools/qzapp)
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=bench/lib/generated_structure.sh
source "$ROOT/bench/lib/generated_structure.sh"
bench_arguments "$@"

build_generated_application "$QZAPP" "$WORK" "$TABLES" "$METHODS"
APP="$WORK/out/Bench.qzbase"

reference=$(best_of "$RUNS" sqlite3 -readonly "$APP/Bench.QzB" \
  "ATTACH '$APP/Bench.QzD' AS data; SELECT count(*) FROM main.qz_tables; SELECT count(*) FROM main.qz_fields; SELECT count(*) FROM data.qz_tables; SELECT count(*) FROM data.qz_fields;")
opened=$(best_of "$RUNS" "$QZAPP" open "$APP/Bench.QzB" "$APP/Bench.QzD")
started=$(best_of "$RUNS" "$QZAPP")
printf '%-48s %10s ms\n' "sqlite3 (both files, their catalogs)" "$reference" \
  "qzapp open ($TABLES tables, $METHODS methods)" "$opened" \
  "qzapp (no arguments: start-up alone)" "$started"
