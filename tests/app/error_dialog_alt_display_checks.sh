#!/usr/bin/env bash
# The runtime error dialog on a display: its own Xvfb, the SDL backend. A process meets the
# same error at the same line twice (a loop); the first time xdotool holds Alt and clicks
# "bContinue" where the control channel places it: the method goes on and the second time
# shows no dialog; a second error elsewhere still shows one. The dialog's pixels seen by
# import are kept beside the log when asked (QZ_KEEP_SHOTS).
# usage: error_dialog_alt_display_checks.sh QZ QZAPP EXAMPLES
set -euo pipefail
source "$(dirname "$(realpath "${BASH_SOURCE[0]}")")/../support/qzcontrol.sh"
QZ="$(realpath "$1")"
QZAPP="$(realpath "$2")"
EXAMPLES="$(realpath "$3")"
if ! command -v Xvfb >/dev/null || ! command -v xdotool >/dev/null || ! command -v import >/dev/null; then
  echo "skipped: Xvfb, xdotool or imagemagick is missing"; exit 0
fi
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"
cp -r "$EXAMPLES/shop" src
rm -f src/expected.txt
cat >src/database/onStartup.qzm <<'QZ'
$p:=process_start("Twice";0;"t")
QZ
cat >src/methods/Twice.qzm <<'QZ'
$text:="x"
For ($i;1;2)
	$n:=$text/2
	event_log_write(1;"passed "+value_to_text($i))
End for
$other:="y"
$n:=$other/3
event_log_write(1;"done")
QZ
"$QZAPP" build src out >build.txt 2>&1 || { echo "FAIL: qzapp build: $(cat build.txt)"; exit 1; }

cat >display.sh <<'INNER'
set -uo pipefail
QZ="$1"; APP="$2"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
source "$QZ_SUPPORT/qzcontrol.sh"
qz_display_env '{"bounds":{"left":10,"top":20,"width":1200,"height":700}}'
QZ_DISPLAY=sdl QZ_CONTROL="$PWD/c.sock" "$QZ" "$APP" >out.txt 2>err.txt &
PID=$!
( sleep 90; kill -KILL $PID ) >/dev/null 2>&1 &
GUARD=$!
# The centre of bContinue in the error window showing the error at the location, in screen
# coordinates; nothing when none shows within the wait.
button() {
  /usr/bin/python3 - "$PWD/c.sock" "$1" "$2" <<'PYEOF'
import sys, time
from qzcontrol import connect
ask = connect(sys.argv[1]).ask
tries = int(sys.argv[3])
for _ in range(tries):
    for w in [w for w in ask(do="windows")["windows"] if w["visible"] and w["title"] == "Error"]:
        objects = {o["name"]: o for o in ask(do="objects", window=w["reference"]).get("objects", [])}
        if objects.get("MESS_Location", {}).get("value") == sys.argv[2]:
            r = objects["bContinue"]["rect"]
            print(int((r["left"] + r["right"]) / 2), int((r["top"] + r["bottom"]) / 2))
            sys.exit(0)
    time.sleep(0.05)
PYEOF
}
read -r X Y < <(button "Twice, line 3" 1200)
if [ -z "${Y:-}" ]; then
  fail "no error dialog: $(cat err.txt)"
else
  sleep 0.3
  import -window root shot.png
  xdotool mousemove "$X" "$Y"; sleep 0.2
  xdotool keydown alt; sleep 0.1
  xdotool click 1; sleep 0.1
  xdotool keyup alt
  # The second pass meets the same error: no dialog, the loop ends.
  for _ in $(seq 200); do grep -q '^passed 2$' out.txt && break; sleep 0.05; done
  grep -q '^passed 1$' out.txt || fail "Continue did not go on: $(cat out.txt)"
  grep -q '^passed 2$' out.txt || fail "the same error showed its dialog again: $(cat out.txt)"
  # Another error at another line still asks.
  read -r X2 Y2 < <(button "Twice, line 7" 600)
  if [ -z "${Y2:-}" ]; then
    fail "the other error showed no dialog: $(cat out.txt) $(cat err.txt)"
  else
    xdotool mousemove "$X2" "$Y2"; sleep 0.2; xdotool click 1
    for _ in $(seq 200); do grep -q '^done$' out.txt && break; sleep 0.05; done
    grep -q '^done$' out.txt || fail "the method did not end: $(cat out.txt)"
  fi
  [ -n "${QZ_KEEP_SHOTS:-}" ] && cp shot.png "$QZ_KEEP_SHOTS/error_dialog.png"
fi
kill -KILL $PID 2>/dev/null
wait $PID 2>/dev/null
kill $GUARD 2>/dev/null
exit $failures
INNER

status=0
QZ_KEEP_SHOTS="${QZ_KEEP_SHOTS:-}" "$QZ_SUPPORT/qz_xvfb_run" "-screen 0 1600x1000x24" bash display.sh "$QZ" "$WORK/out/Shop.qzbase" || status=$?
[ "$status" -eq 0 ] && echo "Alt and Continue on the error dialog: all checks passed" || echo "Alt and Continue on the error dialog: $status failed"
exit "$status"
