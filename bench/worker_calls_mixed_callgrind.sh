#!/usr/bin/env bash
# Instructions a worker call costs, caller and worker together, for calls of two values (a
# number and a text made by the caller) to two workers in turn, each running a method of three
# lines: the run of 20,000 calls less the run of 10,000, divided by 10,000, under callgrind.
# With KEEP=PREFIX the callgrind files stay as PREFIX.10000.cg and PREFIX.20000.cg.
#   bench/worker_calls_mixed_callgrind.sh [BUILD_DIR]      (default: build)
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${1:-$ROOT/build}"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
OUT="${KEEP:-$WORK/calls}"

for CALLS in 10000 20000; do
  mkdir -p "$WORK/$CALLS/src"
  cp -r "$ROOT/examples/shop/." "$WORK/$CALLS/src/"
  printf '%s\n' '<>sum:=<>sum+$1' '<>len:=<>len+text_length($2)' '<>n:=<>n+1' > "$WORK/$CALLS/src/methods/Add.qzm"
  cat > "$WORK/$CALLS/src/methods/Calls.qzm" <<QZM
<>sum:=0
<>len:=0
<>n:=0
For (\$i;1;$CALLS/2)
worker_call("w1";"Add";\$i;"t"+value_to_text(\$i%10))
worker_call("w2";"Add";\$i;"t")
End for
While (<>n<$CALLS)
process_delay(process_current;0)
End while
event_log_write(1;value_to_text(<>sum)+" "+value_to_text(<>len))
worker_kill("w1")
worker_kill("w2")
While ((process_find_by_name("w1")+process_find_by_name("w2"))#0)
process_delay(process_current;0)
End while
QZM
  "$BUILD/tools/qzapp" build "$WORK/$CALLS/src" "$WORK/$CALLS/out" >/dev/null
  said=$(valgrind --tool=callgrind --callgrind-out-file="$OUT.$CALLS.cg" "$BUILD/tools/qzlang" run --structure "$WORK/$CALLS/out/Shop.qzbase/Shop.QzB" Calls 2>/dev/null | sed -n 1p)
  half=$((CALLS / 2))
  [ "$said" = "$((half * (half + 1))) $((CALLS * 3 / 2))" ] || { echo "FAIL: the workers said '$said'"; exit 1; }
done
total() { grep -m1 -E '^(summary|totals):' "$1" | awk '{print $2}'; }
a=$(total "$OUT.10000.cg")
b=$(total "$OUT.20000.cg")
echo "worker_call (two values, two workers, three lines): $(( (b - a) / 10000 )) instructions a call (10,000 calls: $a, 20,000: $b)"
