#!/usr/bin/env bash
# Cost of `qzapp open` (structure, settings levels, cache, data file, to the end of the
# data-file step) on a generated application of TABLES tables of 10 fields and METHODS
# methods of 20 lines, against sqlite3 opening both files and reading their catalogs.
# Target: within 3x of the reference, under 50 ms. The start of qzapp alone (no arguments:
# the usage text) is timed too, the part of the open that is loading. The three commands run
# in turn, RUNS rounds, so that a change of the machine's load weighs on each alike; best,
# median and worst are printed with the load before and after.
#   bench/qzapp_open.sh [QZAPP]      (default: build/tools/qzapp)
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=bench/lib/generated_structure.sh
source "$ROOT/bench/lib/generated_structure.sh"
RUNS="${RUNS:-20}"
bench_arguments "$@"

build_generated_application "$QZAPP" "$WORK" "$TABLES" "$METHODS"
APP="$WORK/out/Bench.qzbase"
SQL="ATTACH '$APP/Bench.QzD' AS data; SELECT count(*) FROM main.qz_tables; SELECT count(*) FROM main.qz_fields; SELECT count(*) FROM data.qz_tables; SELECT count(*) FROM data.qz_fields;"

load_before=$(load_average)
reference=() opened=() started=()
for ((r = 0; r < RUNS; r++)); do
  reference+=("$(wall_us sqlite3 -readonly "$APP/Bench.QzB" "$SQL")")
  opened+=("$(wall_us "$QZAPP" open "$APP/Bench.QzB" "$APP/Bench.QzD")")
  started+=("$(wall_us "$QZAPP")")
done
printf '%-48s %8s %8s %8s ms\n' "" best median worst
printf '%-48s %8s %8s %8s\n' "sqlite3 (both files, their catalogs)" $(spread_ms "${reference[@]}") \
  "qzapp open ($TABLES tables, $METHODS methods)" $(spread_ms "${opened[@]}") \
  "qzapp (no arguments: start-up alone)" $(spread_ms "${started[@]}")
median_of() { printf '%s\n' "$@" | sort -n | sed -n "$(($# / 2 + 1))p"; }
awk -v o="$(median_of "${opened[@]}")" -v r="$(median_of "${reference[@]}")" \
  'BEGIN { printf "median ratio qzapp open / sqlite3: %.2f\n", o / r }'
echo "$RUNS rounds; load average $load_before before, $(load_average) after"
# What the loader does at qzapp's start whatever the load: the libraries it maps and the symbol
# lookups of their relocations, which are most of the start's instructions.
{ LD_DEBUG=statistics "$QZAPP" 2>&1 >/dev/null || true; } | awk -v libs="$(ldd "$QZAPP" | grep -c '=>')" '
  /number of relocations:/ && !r { r = $NF }
  /number of relocations from cache:/ && !c { c = $NF }
  END { printf "qzapp start: %d libraries, %d symbol lookups, %d relocations from the lookup cache\n", libs, r, c }'
# The syncs of one open (their count and their time, the rest being work on files in the page
# cache), when strace is at hand.
if command -v strace >/dev/null; then
  strace -f -T -e trace=fsync,fdatasync -o "$WORK/syncs" "$QZAPP" open "$APP/Bench.QzB" "$APP/Bench.QzD" >/dev/null 2>&1 || true
  awk -F'<' '/sync\(/ { n++; t += $NF } END { printf "syncs of one open: %d, %.1f ms\n", n, t * 1000 }' "$WORK/syncs"
fi
