#!/usr/bin/env bash
# A list form over RECORDS (100000) customers: bench_list_forms (bench/list_forms.cpp) opens the
# application built here, filled by sqlite3, and times the list's row walk at 20 places, its
# type-ahead and the deletion of 1,000 highlighted records, each beside SQLite's C API doing
# the same work on the same file; the ratios are printed against their targets (5x, 2x, 3x).
#   bench/list_forms.sh [BENCH]        (default: build/bench/bench_list_forms; qzapp beside it)
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${BUILD_DIR:-$ROOT/build}"
BENCH="${1:-$BUILD/bench/bench_list_forms}"
QZAPP="$BUILD/tools/qzapp"
EXTENSION="$BUILD/src/platform/engine/extension/libqzcollation.so"
RECORDS="${RECORDS:-100000}"
WORK="$(mktemp -d)"
trap '[ -n "${KEEP_WORK:-}" ] && echo "kept $WORK" || rm -rf "$WORK"' EXIT

mkdir -p "$WORK/src/methods" "$WORK/src/Forms"
cat > "$WORK/src/structure.xml" <<'XML'
<base name="Bench" collation_locale="en-US">
  <table name="Customers" id="1">
    <field name="ID" id="1" kind="long"/>
    <field name="Name" id="2" kind="alpha" limiting_length="60"/>
    <field name="Email" id="3" kind="alpha" limiting_length="80"/>
    <field name="Active" id="4" kind="boolean"/>
  </table>
  <index name="Customers by name" table="Customers"><field name="Name"/></index>
</base>
XML
# The shop's list of customers, its method run for each row.
cat > "$WORK/src/methods/On_list.qzm" <<'QZ'
If (form_current_event_code=8)
	vShown:=[Customers]Name
End if
QZ
python3 - "$ROOT/examples/shop/Forms/Customers.json" "$WORK/src/Forms/Customers.json" <<'PY'
import json, sys
form = json.load(open(sys.argv[1]))
form["method"] = "On_list"
form["events"] = ["onDisplayDetail"]
json.dump(form, open(sys.argv[2], "w"), indent=1)
PY
"$QZAPP" build "$WORK/src" "$WORK/out" >/dev/null
DATA="$WORK/out/Bench.qzbase/Bench.QzD"
STRUCTURE="$WORK/out/Bench.qzbase/Bench.QzB"
# Surnames in turn, so that one customer in 20 is a Smith.
sqlite3 "$DATA" ".load ${EXTENSION%.so}" \
  "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < $RECORDS)
   INSERT INTO t1(rec, f1, f2, f3, f4) SELECT i, i,
     json_extract('[\"Adams\",\"Baker\",\"Clark\",\"Davis\",\"Evans\",\"Fisher\",\"Green\",\"Hall\",\"Irving\",\"Jones\",\"King\",\"Lewis\",\"Moore\",\"Nash\",\"Owen\",\"Price\",\"Quinn\",\"Reed\",\"Smith\",\"Turner\"]', '\$[' || ((i * 7) % 20) || ']') || ' ' || i,
     'c' || i || '@example.com', i % 2 FROM n;"
cp "$DATA" "$DATA.orig"

QZ_LIST_BENCH_APP="$STRUCTURE" QZ_LIST_BENCH_DATA="$DATA" "$BENCH" --benchmark_format=json --benchmark_out="$WORK/times.json" --benchmark_out_format=json >/dev/null
# Five rounds of the list's deletion left their mark in the file.
LEFT="$(sqlite3 "$DATA" ".load ${EXTENSION%.so}" 'select count(*) from t1')"
[ "$LEFT" -eq $((RECORDS - 5000)) ] || { echo "the list's deletions left $LEFT records"; exit 1; }
python3 - "$WORK/times.json" "$RECORDS" <<'PY'
import json, sys
times = {b["name"].split("/")[0]: b["real_time"] * {"ms": 1e3, "us": 1.0, "ns": 1e-3}[b["time_unit"]] for b in json.load(open(sys.argv[1]))["benchmarks"] if not b.get("error_occurred")}
print(f"{sys.argv[2]} customers")
for label, ours, theirs, target in [
    ("scroll: 20 screens of 30 rows", "BM_ListScrollRows", "BM_SQLiteReadShownFields", 5),
    ("type-ahead Smi (Smi@, indexed)", "BM_ListTypeAhead", "BM_SQLiteFirstPrefixMatch", 2),
    ("type-ahead Smi, sorted by Name", "BM_ListTypeAheadSorted", "BM_SQLiteFirstPrefixMatch", 2),
    ("delete 1,000 highlighted", "BM_ListDeleteHighlighted", "BM_SQLiteDeleteInOneTransaction", 3)]:
    ratio = times[ours] / times[theirs]
    print(f"{label:<34} {times[ours]:10.1f} us  sqlite {times[theirs]:10.1f} us  {ratio:5.2f}x (target {target}x) {'ok' if ratio <= target else 'over'}")
PY
