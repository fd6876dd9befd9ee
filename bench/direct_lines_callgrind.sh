#!/usr/bin/env bash
# Instructions a loop turn of command lines with effects costs (commands whose arguments are
# values, their bodies doing little: a delay that waits for nothing, a semaphore no one holds,
# a log line to a process logger there is none of), under callgrind: the run of 20,000 turns
# less the run of 10,000, divided by 10,000. With KEEP=PREFIX the callgrind files stay as
# PREFIX.10000.cg and PREFIX.20000.cg.
#   bench/direct_lines_callgrind.sh [BUILD_DIR]      (default: build)
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${1:-$ROOT/build}"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
OUT="${KEEP:-$WORK/lines}"

for TURNS in 10000 20000; do
  mkdir -p "$WORK/$TURNS/src"
  cp -r "$ROOT/examples/shop/." "$WORK/$TURNS/src/"
  cat > "$WORK/$TURNS/src/methods/Lines.qzm" <<QZM
\$n:=process_current
\$s:="free"
For (\$i;1;$TURNS)
process_delay(\$n;-1)
semaphore_clear(\$s)
event_log_write(5;"turn")
End for
event_log_write(1;value_to_text(\$i))
QZM
  "$BUILD/tools/qzapp" build "$WORK/$TURNS/src" "$WORK/$TURNS/out" >/dev/null
  said=$(valgrind --tool=callgrind --callgrind-out-file="$OUT.$TURNS.cg" "$BUILD/tools/qzlang" run --structure "$WORK/$TURNS/out/Shop.qzbase/Shop.QzB" Lines 2>/dev/null | sed -n 1p)
  [ "$said" = "$((TURNS + 1))" ] || { echo "FAIL: the loop ended at '$said'"; exit 1; }
done
total() { grep -m1 -E '^(summary|totals):' "$1" | awk '{print $2}'; }
a=$(total "$OUT.10000.cg")
b=$(total "$OUT.20000.cg")
echo "direct lines: $(( (b - a) / 10000 )) instructions a turn (10,000 turns: $a, 20,000: $b)"
