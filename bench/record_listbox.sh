#!/usr/bin/env bash
# A record list box over RECORDS (1000000) people: bench_record_listbox (bench/record_listbox.cpp)
# opens the application built here, filled by sqlite3, and times a window loaded from the middle
# of the selection, paging down, and a header sort by Name, each beside SQLite's C API doing the
# same work on the same file; the ratios are printed against their targets.
#   bench/record_listbox.sh [BENCH]    (default: build/bench/bench_record_listbox; qzapp beside it)
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${BUILD_DIR:-$ROOT/build}"
BENCH="${1:-$BUILD/bench/bench_record_listbox}"
QZAPP="$BUILD/tools/qzapp"
EXTENSION="$BUILD/src/platform/engine/extension/libqzcollation.so"
RECORDS="${RECORDS:-1000000}"
WORK="$(mktemp -d)"
trap '[ -n "${KEEP_WORK:-}" ] && echo "kept $WORK" || rm -rf "$WORK"' EXIT

mkdir -p "$WORK/src"
cat > "$WORK/src/structure.xml" <<'XML'
<base name="Bench" collation_locale="en-US">
  <table name="People" id="1">
    <field name="Name" id="1" kind="alpha" limiting_length="40"/>
    <field name="City" id="2" kind="alpha" limiting_length="40"/>
    <field name="Age" id="3" kind="long"/>
    <field name="Birth" id="4" kind="date"/>
    <field name="Active" id="5" kind="boolean"/>
  </table>
</base>
XML
"$QZAPP" build "$WORK/src" "$WORK/out" >/dev/null
DATA="$WORK/out/Bench.qzbase/Bench.QzD"
STRUCTURE="$WORK/out/Bench.qzbase/Bench.QzB"
# Names in an order unlike the record numbers, mixed case so that the collation decides.
sqlite3 "$DATA" ".load ${EXTENSION%.so}" \
  "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < $RECORDS)
   INSERT INTO t1(rec, f1, f2, f3, f4, f5) SELECT i, CASE i % 2 WHEN 0 THEN 'p' ELSE 'P' END || printf('%07d', (i * 7919) % $RECORDS),
     'City' || (i % 97), i % 90, '1990-01-01', i % 2 FROM n;"

QZ_RECORD_LISTBOX_APP="$STRUCTURE" QZ_RECORD_LISTBOX_DATA="$DATA" "$BENCH" --benchmark_format=json --benchmark_out="$WORK/times.json" --benchmark_out_format=json >/dev/null
python3 - "$WORK/times.json" "$RECORDS" <<'PY'
import json, sys
runs = [b for b in json.load(open(sys.argv[1]))["benchmarks"] if not b.get("error_occurred")]
times = {b["name"].split("/")[0]: b["real_time"] * {"ms": 1e3, "us": 1.0, "ns": 1e-3}[b["time_unit"]] for b in runs}
loaded = {b["name"].split("/")[0]: b.get("rows_loaded") for b in runs}
print(f"{sys.argv[2]} people")
for label, ours, theirs, target in [
    ("window of 22 rows from the middle", "BM_ListBoxWindowFromTheMiddle", "BM_SQLiteWindowFromTheMiddle", 3),
    ("one page (11 rows) down", "BM_ListBoxPageByPage", "BM_SQLitePageByPage", None),
    ("header sort by Name", "BM_ListBoxHeaderSort", "BM_SQLiteSortIntoTemporaryTable", 1.5)]:
    ratio = times[ours] / times[theirs]
    verdict = f"(target {target}x) {'ok' if ratio <= target else 'over'}" if target else ""
    rows = f"  {loaded[ours]:.0f} rows loaded" if loaded.get(ours) is not None else ""
    print(f"{label:<34} {times[ours]:12.1f} us  sqlite {times[theirs]:12.1f} us  {ratio:6.2f}x {verdict}{rows}")
PY
