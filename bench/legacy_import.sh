#!/usr/bin/env bash
# Cost of importing a legacy data file: `qzapp convert OLD.QzB --data OLD.QzD` on an old
# structure of 5 tables (invoices with their lines in a subtable, customers, two tables of
# numbers) whose legacy data file holds RECORDS rows in all (200,000 by default: the lines are
# two an invoice), against sqlite3 importing the same rows from CSV files (`.import` into the
# same tables with their indexes, the engine's collations replaced by byte order, in one
# transaction). The conversion of the structure alone (`qzapp convert OLD.QzB`) is timed too,
# the part of the run that is not the import. Target: the import within 3x of sqlite3. Commands run in turn, RUNS rounds; best, median and worst
# are printed with the load before and after.
#   bench/legacy_import.sh [QZAPP]      (default: build/tools/qzapp)
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=bench/lib/generated_structure.sh
source "$ROOT/bench/lib/generated_structure.sh"
RUNS="${RUNS:-3}"
RECORDS="${RECORDS:-200000}"
bench_arguments "$@"
FIXTURES="$ROOT/tests/fixtures/conversion"

# n invoices (2 n lines) and two tables of n numbers, the rest customers: 5 n + customers = RECORDS.
INVOICES=$((RECORDS * 3 / 20))
CUSTOMERS=$((RECORDS - 5 * INVOICES))
mkdir -p "$WORK/source"
python3 "$FIXTURES/write_old_structure.py" "$WORK/source/Old.QzB" numbers:2
python3 "$FIXTURES/write_legacy_data.py" "$WORK/source/Old.QzD" big --records --slots "$INVOICES" --slots2 "$CUSTOMERS" --tables 2 --csv "$WORK/source"

# The tables and indexes of the converted data file, for the peer to import into.
fresh() {
  rm -rf "$WORK/run"
  cp -r "$WORK/source" "$WORK/run"
}
fresh
"$QZAPP" convert "$WORK/run/Old.QzB" --data "$WORK/run/Old.QzD" >/dev/null
# The engine's collations are its own: the peer's indexes compare bytes.
for t in 1 2 3 4 5; do
  sqlite3 "$WORK/run/Old.QzD" ".schema t$t"
done | sed -E 's/ COLLATE qz_[A-Za-z0-9_]+//g' >"$WORK/schema.sql"
count_rows() { for t in 1 2 3 4 5; do sqlite3 "$1" "SELECT count(*) FROM t$t NOT INDEXED"; done | paste -sd+ | bc; }
rows=$(count_rows "$WORK/run/Old.QzD")

peer() {
  rm -f "$WORK/peer.db"
  {
    cat "$WORK/schema.sql"
    echo "BEGIN;"
    for t in 1 2 3 4 5; do
      echo ".import --csv $WORK/source/t$t.csv t$t"
    done
    echo "COMMIT;"
  } | sqlite3 "$WORK/peer.db"
}
structure_only() {
  fresh
  "$QZAPP" convert "$WORK/run/Old.QzB"
}
with_data() {
  fresh
  "$QZAPP" convert "$WORK/run/Old.QzB" --data "$WORK/run/Old.QzD"
}
# The copy of the fixture each run starts from, timed apart to be taken off.
copy_only() { fresh; }

load_before=$(load_average)
reference=() imported=() converted=() copied=()
for ((r = 0; r < RUNS; r++)); do
  reference+=("$(wall_us peer)")
  imported+=("$(wall_us with_data)")
  converted+=("$(wall_us structure_only)")
  copied+=("$(wall_us copy_only)")
done
peer_rows=$(count_rows "$WORK/peer.db")
median_of() { printf '%s\n' "$@" | sort -n | sed -n "$(($# / 2 + 1))p"; }
printf '%-56s %9s %9s %9s ms\n' "" best median worst
printf '%-56s %9s %9s %9s\n' "sqlite3 .import of the CSV ($peer_rows rows)" $(spread_ms "${reference[@]}") \
  "qzapp convert --data ($rows rows)" $(spread_ms "${imported[@]}") \
  "qzapp convert (the structure alone)" $(spread_ms "${converted[@]}") \
  "copy of the fixture (in both qzapp lines)" $(spread_ms "${copied[@]}")
awk -v i="$(median_of "${imported[@]}")" -v c="$(median_of "${converted[@]}")" -v p="$(median_of "${copied[@]}")" -v r="$(median_of "${reference[@]}")" \
  'BEGIN { printf "median ratio import (convert --data less convert) / sqlite3: %.2f\n", (i - c) / r;
           printf "median ratio whole run (convert --data less the copy) / sqlite3: %.2f\n", (i - p) / r }'
echo "$RUNS rounds; load average $load_before before, $(load_average) after"
