#!/usr/bin/env bash
# qz on a display whose X server goes away: the run ends at once, saying why, instead of
# looping on the dead connection (deaf to SIGTERM) as it did inside Xlib's exit.
# usage: display_loss_checks.sh QZ QZAPP EXAMPLES_DIR
set -euo pipefail
source "$(dirname "$(realpath "${BASH_SOURCE[0]}")")/../support/qzcontrol.sh"
QZ="$(realpath "$1")"
QZAPP="$(realpath "$2")"
EXAMPLES="$(realpath "$3")"
if ! command -v Xvfb >/dev/null || ! command -v xdotool >/dev/null; then
  echo "skipped: Xvfb or xdotool is missing"; exit 0
fi
WORK="$(mktemp -d)"
XPID=""; PID=""
trap '[ -n "$PID" ] && kill -KILL $PID 2>/dev/null; [ -n "$XPID" ] && kill -KILL $XPID 2>/dev/null; rm -rf "$WORK"' EXIT
cd "$WORK"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

cp -r "$EXAMPLES/shop" src
rm -f src/expected.txt
"$QZAPP" build src out >build.txt 2>&1 || { echo "FAIL: qzapp build: $(cat build.txt)"; exit 1; }
qz_display_env '{"bounds":{"left":10,"top":20,"width":800,"height":600}}'

# A server of its own, on the first free display number.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp >xvfb.txt 2>&1 3>displayfd &
XPID=$!
for _ in $(seq 200); do [ -s displayfd ] && break; sleep 0.05; done
[ -s displayfd ] || { echo "FAIL: Xvfb did not start: $(cat xvfb.txt)"; exit 1; }
export DISPLAY=":$(head -1 displayfd)"

QZ_DISPLAY=sdl "$QZ" out/Shop.qzbase >out.txt 2>err.txt &
PID=$!
found=""
for _ in $(seq 600); do
  xdotool search --onlyvisible --name '^Shop$' >/dev/null 2>&1 && { found=1; break; }
  kill -0 $PID 2>/dev/null || break; sleep 0.05
done
[ -n "$found" ] || { echo "FAIL: no window named Shop: $(cat err.txt) (printed: $(cat out.txt))"; exit 1; }

kill -TERM $XPID; wait $XPID 2>/dev/null || true; XPID=""
# Bounded: a run that loops on the dead connection is killed and reported.
ended=""
for _ in $(seq 300); do kill -0 $PID 2>/dev/null || { ended=1; break; }; sleep 0.1; done
if [ -z "$ended" ]; then
  fail "qz still runs 30 s after its display went away"
  kill -KILL $PID 2>/dev/null
fi
wait $PID 2>/dev/null && status=0 || status=$?
PID=""
if [ -n "$ended" ]; then
  grep -q "display's connection was lost" err.txt || fail "qz did not say the display went away: $(cat err.txt)"
  [ "$status" -eq 1 ] || fail "qz ended with $status: $(cat err.txt)"
  grep -q "Fibonacci(12): 144" out.txt || fail "qz's output before the loss went missing: $(cat out.txt)"
fi
[ "$failures" -eq 0 ] && echo "display loss checks passed"
exit $((failures > 0))
