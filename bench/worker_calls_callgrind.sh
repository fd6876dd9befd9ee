#!/usr/bin/env bash
# Instructions a worker_call("w";"Add";$i) costs, caller and worker together, under callgrind:
# the run of 20,000 calls less the run of 10,000, divided by 10,000 (start and end cancel out).
# Repeatable where timings on a loaded machine are not. With KEEP=PREFIX the two callgrind
# files stay as PREFIX.10000.cg and PREFIX.20000.cg for callgrind_annotate. With ADD=FILE the
# worker's method is FILE's code (it must add $1 to <>sum), e.g. bench/worker_calls_case.qzm.
#   bench/worker_calls_callgrind.sh [BUILD_DIR]      (default: build)
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$ROOT/bench/callgrind_turns.sh"

write_methods() {
  if [ -n "${ADD:-}" ]; then cp "$ADD" "$1/methods/Add.qzm"; else echo '<>sum:=<>sum+$1' > "$1/methods/Add.qzm"; fi
  cat > "$1/methods/Calls.qzm" <<QZM
<>sum:=0
For (\$i;1;$2)
worker_call("w";"Add";\$i)
End for
While (<>sum<($2*($2+1)/2))
process_delay(process_current;0)
End while
event_log_write(1;value_to_text(<>sum))
worker_kill("w")
While (process_find_by_name("w")#0)
process_delay(process_current;0)
End while
QZM
}
check_said() { [ "$1" = "$(($2 * ($2 + 1) / 2))" ] || { echo "FAIL: the worker summed '$1'"; return 1; }; }

per_turn_instructions Calls "${1:-$ROOT/build}"
echo "worker_call: $TURN_COST instructions a call (10,000 calls: $TOTAL_10000, 20,000: $TOTAL_20000)"
