#!/usr/bin/env bash
# Cost of the debug log: a start-up method sets database parameter 34 to 8 (held starts) and
# calls a small project method CALLS times, against python3 making the same calls with a
# sys.setprofile hook that writes one line per call and per return to a file. Both include
# their start; the same run measures both. Target: within 2x of python3.
#   bench/debug_log.sh [QZ]      (default: build/src/qz; qzapp beside it in build/tools)
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${BUILD_DIR:-$ROOT/build}"
QZ="${1:-$BUILD/src/qz}"
QZAPP="$BUILD/tools/qzapp"
CALLS="${CALLS:-1000000}"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
export XDG_CONFIG_HOME="$WORK/config" XDG_STATE_HOME="$WORK/state" XDG_DATA_HOME="$WORK/data"

cp -r "$ROOT/tests/fixtures/formcontext" "$WORK/src"
cat >"$WORK/src/methods/Small.qzm" <<'QZM'
// One addition
$0:=$1+1
QZM
cat >"$WORK/src/database/onStartup.qzm" <<QZM
database_parameter_set(34;8)
\$n:=0
For (\$i;1;$CALLS)
  \$n:=Small(\$n)
End for
database_parameter_set(34;0)
event_log_write(1;value_to_text(\$n))
QZM
"$QZAPP" build "$WORK/src" "$WORK/out" >/dev/null

cat >"$WORK/profiled.py" <<'PY'
import sys

def small(n):
    return n + 1

log = open(sys.argv[1], "w")

def profile(frame, event, arg):
    if event == "call" or event == "return":
        log.write("%s: %s\n" % (event, frame.f_code.co_name))

calls = int(sys.argv[2])
sys.setprofile(profile)
n = 0
for i in range(calls):
    n = small(n)
sys.setprofile(None)
log.close()
print(n)
PY

milliseconds() { # command...: wall milliseconds of one run, its output checked
  local start end out
  start=$(date +%s%N)
  out=$("$@" 2>/dev/null)
  end=$(date +%s%N)
  [ "$out" = "$CALLS" ] || { echo "unexpected output from $1: $out" >&2; exit 1; }
  echo $(( (end - start) / 1000000 ))
}

python=$(milliseconds python3 "$WORK/profiled.py" "$WORK/python.log" "$CALLS")
qz=$(milliseconds "$QZ" "$WORK/out/Entries.qzbase")
lines=$(cat "$WORK"/out/Entries.qzbase/Logs/QzDebugLog* | grep -c 'meth: Small' || true)
[ "$lines" -ge "$CALLS" ] || { echo "the debug log holds $lines calls of Small, not $CALLS" >&2; exit 1; }
printf '%-44s %6s ms (%s calls)\n' "python3 with sys.setprofile writing lines" "$python" "$CALLS" "qz with the debug log on (flag 8)" "$qz" "$CALLS"
ratio=$(awk -v a="$qz" -v b="$python" 'BEGIN { printf "%.2f", a / (b > 0 ? b : 1) }')
echo "ratio $ratio (target: within 2x)"
awk -v r="$ratio" 'BEGIN { exit !(r <= 2.0) }' || { echo "over the target" >&2; exit 1; }
