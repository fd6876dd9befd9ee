#!/usr/bin/env bash
# User mode's list of 10,000 customers scrolled from its first page to its last, the whole
# window drawn into the back buffer at each page (bench_user_mode_list, bench/user_mode_list.cpp,
# over tests/fixtures/usermode built here and filled by sqlite3), against sqlite3 selecting the
# same rows' two shown columns into a file plus a plain Cairo program drawing the same number of
# pages of text rows (in the bench), in one run. The ratio is printed against its limit (3x).
#   bench/user_mode_list.sh [BENCH]     (default: build/bench/bench_user_mode_list; qzapp beside it)
# SHOT=file.png keeps a picture of the list's first page (file.png.last.png: its last).
# PERF='perf record -g --' runs the bench under that command.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${BUILD_DIR:-$ROOT/build}"
BENCH="${1:-$BUILD/bench/bench_user_mode_list}"
QZAPP="$BUILD/tools/qzapp"
RECORDS=10000
ROUNDS="${ROUNDS:-10}"
WORK="$(mktemp -d)"
trap '[ -n "${KEEP_WORK:-}" ] && echo "kept $WORK" || rm -rf "$WORK"' EXIT

"$QZAPP" build "$ROOT/tests/fixtures/usermode" "$WORK/out" >/dev/null
STRUCTURE="$WORK/out/UserMode.qzbase/UserMode.QzB"
DATA="$(ls "$WORK"/out/UserMode.qzbase/*.QzD)"
sqlite3 "$DATA" "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $RECORDS)
  INSERT INTO t1(rec, f1, f2, f3, f4) SELECT i - 1, 'Customer ' || i,
    CASE i % 4 WHEN 0 THEN 'Paris' WHEN 1 THEN 'Nice' WHEN 2 THEN 'Lille' ELSE 'Brest' END, i * 1.5, i % 2 = 0 FROM n;"

${PERF:-} env QZ_USER_LIST_BENCH_APP="$STRUCTURE" QZ_USER_LIST_BENCH_DATA="$DATA" QZ_USER_LIST_BENCH_SHOT="${SHOT:-}" \
  "$BENCH" --benchmark_repetitions=5 --benchmark_format=json --benchmark_out="$WORK/times.json" --benchmark_out_format=json >/dev/null
[ -z "${SHOT:-}" ] || [ -s "$SHOT" ] || { echo "no picture of the list was written"; exit 1; }

# The best of the bench's 5 repetitions, and of ROUNDS runs of sqlite3 writing the rows' Name
# and City into a file: the machine's other work only ever adds time.
python3 - "$WORK/times.json" "$DATA" "$WORK/rows.txt" "$ROUNDS" "$RECORDS" <<'PY'
import json, subprocess, sys, time
times_file, data, rows_file, rounds, records = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]), int(sys.argv[5])
to_ms = {"s": 1e3, "ms": 1.0, "us": 1e-3, "ns": 1e-6}
found = {}
for b in json.load(open(times_file))["benchmarks"]:
	if b.get("error_occurred"):
		sys.exit(f"{b['name']}: {b.get('error_message')}")
	if b.get("run_type") == "iteration":
		name = b["run_name"]
		if name not in found or b["real_time"] < found[name]["real_time"]:
			found[name] = b
list_bench, cairo_bench = found["BM_UserModeListPages"], found["BM_PlainCairoPages"]
list_ms = list_bench["real_time"] * to_ms[list_bench["time_unit"]]
cairo_ms = cairo_bench["real_time"] * to_ms[cairo_bench["time_unit"]]
best = None
for _ in range(rounds):
	start = time.perf_counter()
	subprocess.run(["sqlite3", data, f".output {rows_file}", "SELECT f1, f2 FROM t1 ORDER BY rec;"], check=True)
	elapsed = (time.perf_counter() - start) * 1e3
	best = elapsed if best is None else min(best, elapsed)
written = sum(1 for _ in open(rows_file))
if written != records:
	sys.exit(f"sqlite3 wrote {written} rows, not {records}")
pages = int(list_bench["pages"])
ratio = list_ms / (best + cairo_ms)
print(f"user-mode list: {pages} pages of {int(list_bench['rows_per_page'])} rows drawn in {list_ms:.1f} ms ({list_ms / pages * 1e3:.0f} us a page)")
print(f"sqlite3 into a file: {best:.1f} ms; plain Cairo, {int(cairo_bench['pages'])} pages: {cairo_ms:.1f} ms")
print(f"ratio {ratio:.2f}x (limit 3x): {'within' if ratio <= 3 else 'OVER'}")
PY
