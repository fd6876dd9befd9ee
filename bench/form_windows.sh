#!/usr/bin/env bash
# Host windows on a display: bench_form_windows under Xvfb, with the two ratios against the
# plain SDL2 programs (targets: within 1.5x each).
#   bench/form_windows.sh      (BUILD_DIR: default build/)
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${BUILD_DIR:-$ROOT/build}"
BENCH="$BUILD/bench/bench_form_windows"
[ -x "$BENCH" ] || { echo "no $BENCH (cmake --build $BUILD --target bench_form_windows)" >&2; exit 1; }
command -v xvfb-run >/dev/null || { echo "skipped: xvfb-run is missing"; exit 0; }
OUT="$(mktemp)"
trap 'rm -f "$OUT"' EXIT
xvfb-run -a -s "-screen 0 1920x1080x24" "$BENCH" --benchmark_min_time=0.5 --benchmark_repetitions=3 \
  --benchmark_report_aggregates_only=true --benchmark_format=json >"$OUT"
python3 - "$OUT" <<'PY'
import json, sys
runs = {b["run_name"]: b["real_time"] for b in json.load(open(sys.argv[1]))["benchmarks"] if b.get("aggregate_name") == "median"}
def ratio(ours, plain, what):
    if ours not in runs or plain not in runs:
        print(f"{what}: not measured")
        return
    r = runs[ours] / runs[plain]
    print(f"{what}: {runs[ours]:.1f} against {runs[plain]:.1f} ({r:.2f}x, target 1.5x: {'met' if r <= 1.5 else 'missed'})")
ratio("BM_NewFormWindows/real_time", "BM_PlainSDL2Windows/real_time", "100 windows through NewFormWindow (ms)")
ratio("BM_PresentMDIFrame/real_time", "BM_PlainSDL2Present/real_time", "MDI frame presented (us)")
PY
