#!/usr/bin/env bash
# Instructions a loop turn of command lines with effects costs (commands whose arguments are
# values, their bodies doing little: a delay that waits for nothing, a semaphore no one holds,
# a log line to a process logger there is none of), under callgrind: the run of 20,000 turns
# less the run of 10,000, divided by 10,000. With KEEP=PREFIX the callgrind files stay as
# PREFIX.10000.cg and PREFIX.20000.cg.
#   bench/direct_lines_callgrind.sh [BUILD_DIR]      (default: build)
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$ROOT/bench/callgrind_turns.sh"

write_methods() {
  cat > "$1/methods/Lines.qzm" <<QZM
\$n:=process_current
\$s:="free"
For (\$i;1;$2)
process_delay(\$n;-1)
semaphore_clear(\$s)
event_log_write(5;"turn")
End for
event_log_write(1;value_to_text(\$i))
QZM
}
check_said() { [ "$1" = "$(($2 + 1))" ] || { echo "FAIL: the loop ended at '$1'"; return 1; }; }

per_turn_instructions Lines "${1:-$ROOT/build}"
echo "direct lines: $TURN_COST instructions a turn (10,000 turns: $TOTAL_10000, 20,000: $TOTAL_20000)"
