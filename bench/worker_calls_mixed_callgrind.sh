#!/usr/bin/env bash
# Instructions a worker call costs, caller and worker together, for calls of two values (a
# number and a text made by the caller) to two workers in turn, each running a method of three
# lines: the run of 20,000 calls less the run of 10,000, divided by 10,000, under callgrind.
# With KEEP=PREFIX the callgrind files stay as PREFIX.10000.cg and PREFIX.20000.cg.
#   bench/worker_calls_mixed_callgrind.sh [BUILD_DIR]      (default: build)
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$ROOT/bench/callgrind_turns.sh"

write_methods() {
  printf '%s\n' '<>sum:=<>sum+$1' '<>len:=<>len+text_length($2)' '<>n:=<>n+1' > "$1/methods/Add.qzm"
  cat > "$1/methods/Calls.qzm" <<QZM
<>sum:=0
<>len:=0
<>n:=0
For (\$i;1;$2/2)
worker_call("w1";"Add";\$i;"t"+value_to_text(\$i%10))
worker_call("w2";"Add";\$i;"t")
End for
While (<>n<$2)
process_delay(process_current;0)
End while
event_log_write(1;value_to_text(<>sum)+" "+value_to_text(<>len))
worker_kill("w1")
worker_kill("w2")
While ((process_find_by_name("w1")+process_find_by_name("w2"))#0)
process_delay(process_current;0)
End while
QZM
}
check_said() {
  local half=$(($2 / 2))
  [ "$1" = "$((half * (half + 1))) $(($2 * 3 / 2))" ] || { echo "FAIL: the workers said '$1'"; return 1; }
}

per_turn_instructions Calls "${1:-$ROOT/build}"
echo "worker_call (two values, two workers, three lines): $TURN_COST instructions a call (10,000 calls: $TOTAL_10000, 20,000: $TOTAL_20000)"
