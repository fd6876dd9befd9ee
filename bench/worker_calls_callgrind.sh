#!/usr/bin/env bash
# Instructions a worker_call("w";"Add";$i) costs, caller and worker together, under callgrind:
# the run of 20,000 calls less the run of 10,000, divided by 10,000 (start and end cancel out).
# Repeatable where timings on a loaded machine are not. With KEEP=PREFIX the two callgrind
# files stay as PREFIX.10000.cg and PREFIX.20000.cg for callgrind_annotate. With ADD=FILE the
# worker's method is FILE's code (it must add $1 to <>sum), e.g. bench/worker_calls_case.qzm.
#   bench/worker_calls_callgrind.sh [BUILD_DIR]      (default: build)
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${1:-$ROOT/build}"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
OUT="${KEEP:-$WORK/calls}"

for CALLS in 10000 20000; do
  mkdir -p "$WORK/$CALLS/src"
  cp -r "$ROOT/examples/shop/." "$WORK/$CALLS/src/"
  if [ -n "${ADD:-}" ]; then cp "$ADD" "$WORK/$CALLS/src/methods/Add.qzm"; else echo '<>sum:=<>sum+$1' > "$WORK/$CALLS/src/methods/Add.qzm"; fi
  cat > "$WORK/$CALLS/src/methods/Calls.qzm" <<QZM
<>sum:=0
For (\$i;1;$CALLS)
worker_call("w";"Add";\$i)
End for
While (<>sum<($CALLS*($CALLS+1)/2))
process_delay(process_current;0)
End while
event_log_write(1;value_to_text(<>sum))
worker_kill("w")
While (process_find_by_name("w")#0)
process_delay(process_current;0)
End while
QZM
  "$BUILD/tools/qzapp" build "$WORK/$CALLS/src" "$WORK/$CALLS/out" >/dev/null
  said=$(valgrind --tool=callgrind --callgrind-out-file="$OUT.$CALLS.cg" "$BUILD/tools/qzlang" run --structure "$WORK/$CALLS/out/Shop.qzbase/Shop.QzB" Calls 2>/dev/null | sed -n 1p)
  [ "$said" = "$((CALLS * (CALLS + 1) / 2))" ] || { echo "FAIL: the worker summed '$said'"; exit 1; }
done
total() { grep -m1 -E '^(summary|totals):' "$1" | awk '{print $2}'; }
a=$(total "$OUT.10000.cg")
b=$(total "$OUT.20000.cg")
echo "worker_call: $(( (b - a) / 10000 )) instructions a call (10,000 calls: $a, 20,000: $b)"
