#!/usr/bin/env bash
# A resizable form window of qz on a display: its own Xvfb, the SDL backend. The frame as
# import sees it equals the control channel's capture of it, the Notes window's size grip
# included; xdotool drags the grip 40 right and 20 down with the mouse's button held: the
# window's content grows by as much, onResize is logged, and the display still equals the
# capture.
# usage: form_resize_display_checks.sh QZ QZAPP FIXTURE
set -euo pipefail
source "$(dirname "$(realpath "${BASH_SOURCE[0]}")")/../support/qzcontrol.sh"
QZ="$(realpath "$1")"
QZAPP="$(realpath "$2")"
FIXTURE="$(realpath "$3")"
if ! command -v Xvfb >/dev/null || ! command -v xdotool >/dev/null || ! command -v import >/dev/null; then
  echo "skipped: Xvfb, xdotool or imagemagick is missing"; exit 0
fi
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"
"$QZAPP" build "$FIXTURE" out >build.txt 2>&1 || { echo "FAIL: qzapp build: $(cat build.txt)"; exit 1; }

cat >display.sh <<'INNER'
set -uo pipefail
QZ="$1"; APP="$2"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
source "$QZ_SUPPORT/qzcontrol.sh"
qz_display_env '{"bounds":{"left":10,"top":20,"width":1200,"height":700}}'
QZ_DISPLAY=sdl QZ_CONTROL="$PWD/c.sock" "$QZ" "$APP" >out.txt 2>err.txt &
PID=$!
( sleep 60; kill -KILL $PID ) >/dev/null 2>&1 &
GUARD=$!
# The Notes window's content and the frame's handle, once it shows; then a capture.
ask() {
  /usr/bin/python3 - "$PWD/c.sock" "$1" <<'PYEOF'
import json, sys, time
from qzcontrol import connect
ask = connect(sys.argv[1]).ask
for _ in range(1200):
    windows = ask(do="windows")["windows"]
    found = [w for w in windows if w["title"] == "Notes" and w["visible"]]
    if found:
        frame = [w for w in windows if w["frame_window"]][0]
        content = found[0]["content"]
        if sys.argv[2] != "-":
            assert ask(do="capture", path=sys.argv[2], handle=frame["handle"])["ok"]
        print(int(content["left"]), int(content["top"]), int(content["width"]), int(content["height"]))
        break
    time.sleep(0.05)
PYEOF
}
read -r X Y W H < <(ask -)
if [ -z "${H:-}" ]; then
  fail "no Notes window: $(cat err.txt)"
else
  sleep 0.5
  FRAME="$(xdotool search --name '^Resize$' | head -1)"
  ask "$PWD/start.png" >/dev/null
  import -window "$FRAME" shown.png
  diff="$(compare -metric AE shown.png start.png null: 2>&1 || true)"
  [ "$diff" = "0" ] || fail "the display differs from the capture by $diff pixels"
  # The grip's ridge in the content's corner (the frame's content starts at 10,20).
  convert shown.png -format '%[pixel:p{'$((X + W - 13)),$((Y + H - 23))'}]' info: | grep -q '(128,128,128' || fail "no size grip on the display"
  GX=$((X + W - 7)); GY=$((Y + H - 7))
  xdotool mousemove $GX $GY; sleep 0.2
  xdotool mousedown 1; sleep 0.2
  xdotool mousemove $((GX + 20)) $((GY + 10)); sleep 0.2
  xdotool mousemove $((GX + 40)) $((GY + 20)); sleep 0.2
  xdotool mouseup 1; sleep 0.5
  read -r X2 Y2 W2 H2 < <(ask "$PWD/after.png")
  [ "${W2}x${H2}" = "$((W + 40))x$((H + 20))" ] || fail "the grip's drag left the content at ${W2}x${H2} (from ${W}x${H})"
  sleep 0.3
  import -window "$FRAME" shown2.png
  ask "$PWD/after.png" >/dev/null
  diff="$(compare -metric AE shown2.png after.png null: 2>&1 || true)"
  [ "$diff" = "0" ] || fail "after the drag the display differs from the capture by $diff pixels"
  grep -q '^resize$' out.txt || fail "onResize was not logged: $(cat out.txt)"
fi
kill -KILL $PID 2>/dev/null
wait $PID 2>/dev/null
kill $GUARD 2>/dev/null
exit $failures
INNER

status=0
"$QZ_SUPPORT/qz_xvfb_run" "-screen 0 1600x1000x24" bash display.sh "$QZ" "$WORK/out/Resize.qzbase" || status=$?
[ "$status" -eq 0 ] && echo "a form window resized on a display: all checks passed" || echo "a form window resized on a display: $status failed"
exit "$status"
