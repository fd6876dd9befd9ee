#!/usr/bin/env bash
# 10,000 message_write lines of 80 characters into a 600 x 400 message window against a plain
# Cairo and Pango program drawing and scrolling the same lines in a 600 x 400 image, both in
# one run of bench_message_window; the ratio against its target (within 2x).
#   bench/message_window.sh      (BUILD_DIR: default build/)
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${BUILD_DIR:-$ROOT/build}"
BENCH="$BUILD/bench/bench_message_window"
[ -x "$BENCH" ] || { echo "no $BENCH (cmake --build $BUILD --target bench_message_window)" >&2; exit 1; }
OUT="$(mktemp)"
trap 'rm -f "$OUT"' EXIT
"$BENCH" --benchmark_min_time=0.5 --benchmark_repetitions=3 --benchmark_report_aggregates_only=true --benchmark_format=json >"$OUT"
python3 - "$OUT" <<'PY'
import json, sys
runs = {b["run_name"]: b["real_time"] for b in json.load(open(sys.argv[1]))["benchmarks"] if b.get("aggregate_name") == "median"}
ours, plain = "BM_MessageWrite_Lines/real_time", "BM_MessageWrite_PlainCairo"
if ours not in runs or plain not in runs:
    print("10,000 message lines: not measured", sorted(runs))
    sys.exit(1)
r = runs[ours] / runs[plain]
print(f"10,000 message lines (ms): {runs[ours]:.1f} against {runs[plain]:.1f} ({r:.2f}x, target 2x: {'met' if r <= 2 else 'missed'})")
PY
