#!/usr/bin/env bash
# qz running an application on a display: its own Xvfb, the SDL backend; the frame window
# (MDI mode, placed from "MDI.json") found with xdotool and measured with xwininfo, the Quit
# item chosen with its shortcut and with clicks on the bar, and a second start from the same installation refused
# while the first runs, after which clicks still reach the first.
# usage: application_mode_display_checks.sh QZ QZAPP EXAMPLES_DIR
set -euo pipefail
source "$(dirname "$(realpath "${BASH_SOURCE[0]}")")/../support/qzcontrol.sh"
QZ="$(realpath "$1")"
QZAPP="$(realpath "$2")"
EXAMPLES="$(realpath "$3")"
if ! command -v Xvfb >/dev/null || ! command -v xdotool >/dev/null || ! command -v xwininfo >/dev/null || ! command -v import >/dev/null || ! command -v compare >/dev/null; then
  echo "skipped: Xvfb, xdotool, xwininfo or ImageMagick's import is missing"; exit 0
fi
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"

# The shop example whose start and exit methods say that they ran.
cp -r "$EXAMPLES/shop" src
rm -f src/expected.txt
printf 'event_log_write(1;"onExit ran")\n' >src/database/onExit.qzm
# Its event-call method writes the clicks that reach the application window's process.
printf 'event_log_write(1;"started")\nevent_call_method_set("OnEvent")\n' >src/database/onStartup.qzm
printf 'If ((Mousedown=1) & (Mouseproc=1))\nevent_log_write(1;value_to_text(Mousex)+" "+value_to_text(Mousey)+" "+value_to_text(Mouseproc))\nEnd if\n' >src/methods/OnEvent.qzm
"$QZAPP" build src out >build.txt 2>&1 || { echo "FAIL: qzapp build: $(cat build.txt)"; exit 1; }

cat >display.sh <<'INNER'
set -uo pipefail
QZ="$1"; APP="$2"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
source "$QZ_SUPPORT/qzcontrol.sh"
# The display's own libraries keep memory past the end under the sanitizers.
qz_display_env '{"bounds":{"left":10,"top":20,"width":800,"height":600}}'

# What a run that shows no frame does: its output, the windows the display has, the bounds
# file, and where its threads are.
diagnose() {
  echo "run $1 printed: $(cat "out$1.txt")" >&2
  for w in $(xdotool search --name '.' 2>/dev/null); do
    echo "window $w '$(xdotool getwindowname "$w" 2>/dev/null)': $(xwininfo -id "$w" 2>/dev/null | grep -E 'upper-left|Width|Height|Map State' | tr -s ' \n' ' ')" >&2
  done
  echo "MDI.json: $(cat "$XDG_CONFIG_HOME/qz/Qz Window Bounds v17/MDI.json" 2>/dev/null)" >&2
  if command -v gdb >/dev/null && kill -0 $PID 2>/dev/null; then
    timeout 60 gdb -p $PID -batch -ex "thread apply all bt 12" 2>/dev/null | grep -E '^(Thread|#)' | head -200 >&2 || true
  fi
}
# Starts qz on the display and waits for its application window; sets PID and W.
start() {
  QZ_DISPLAY=sdl QZ_CONTROL="$PWD/c$1.sock" "$QZ" "$APP" >"out$1.txt" 2>"err$1.txt" &
  PID=$!
  qz_wait_frame Shop $PID 10
  [ -n "$W" ] || { fail "run $1: xdotool finds no window named Shop at its place: $(cat "err$1.txt")"; diagnose "$1"; return; }
  # Application mode has begun once the frame's strip shows the bar.
  for _ in $(seq 600); do
    import -window "$W" -crop 1x1+2+2 txt:- 2>/dev/null | grep -qi 'F0F0F0' && return
    sleep 0.05
  done
  fail "run $1: the frame shows no menu bar"
}
finish() { qz_finish $PID; }

start 1
if [ -n "$W" ]; then
  info="$(xwininfo -id "$W")"
  for want in "Width: 800" "Height: 600" "Absolute upper-left X:  10" "Absolute upper-left Y:  20"; do
    grep -qF "$want" <<<"$info" || fail "xwininfo lacks '$want': $info"
  done
  # A second display start from the same installation hands over and ends at once.
  QZ_DISPLAY=sdl "$QZ" "$APP" >second.txt 2>&1; second=$?
  [ "$second" -eq 1 ] || fail "the second start ended with $second: $(cat second.txt)"
  kill -0 $PID 2>/dev/null || fail "the first run ended with the second start"
  # What the display shows of the frame is what the run's own capture of it holds.
  /usr/bin/python3 - "$PWD/c1.sock" "$PWD/frame.png" <<'PYEOF' || fail "the channel's capture failed"
import sys
from qzcontrol import connect
ask = connect(sys.argv[1], tries=1).ask
frame = [w for w in ask(do="windows")["windows"] if w["frame_window"]][0]
assert ask(do="capture", handle=frame["handle"], path=sys.argv[2])["ok"]
PYEOF
  import -window "$W" shown.png
  diff="$(compare -metric AE shown.png frame.png null: 2>&1 || true)"
  [ "$diff" = "0" ] || fail "the frame on the display differs from the run's capture by $diff pixels"
  xdotool mousemove --window "$W" 30 40 click 1
  xdotool key --window "$W" ctrl+q
fi
finish
[ "$STATUS" -eq 0 ] || fail "ctrl+q: qz ended with $STATUS: $(cat err1.txt)"
[ "$(cat out1.txt)" = "$(printf 'started\nonExit ran')" ] || fail "ctrl+q: qz printed $(cat out1.txt)"

# Keys without the control key are no shortcut: the run goes on until one comes.
start 2
if [ -n "$W" ]; then
  xdotool mousemove --window "$W" 30 40 click 1
  xdotool type --window "$W" q
  sleep 0.3
  kill -0 $PID 2>/dev/null || fail "a plain q ended the run"
  xdotool key --window "$W" ctrl+q
fi
finish
[ "$STATUS" -eq 0 ] || fail "second run: qz ended with $STATUS: $(cat err2.txt)"

# The frame's bar: a click on "File" pulls its menu down, one on "Quit" chooses the item.
start 3
if [ -n "$W" ]; then
  # The menu is pulled down once the area below "File" changes (bounded: a loaded machine
  # can take a while to draw it).
  before="$(import -window "$W" -crop 60x40+10+22 rgb:- 2>/dev/null | md5sum)"
  xdotool mousemove --window "$W" 15 10 click 1
  for _ in $(seq 600); do
    [ "$(import -window "$W" -crop 60x40+10+22 rgb:- 2>/dev/null | md5sum)" != "$before" ] && break
    kill -0 $PID 2>/dev/null || break; sleep 0.05
  done
  kill -0 $PID 2>/dev/null || fail "the click on File ended the run"
  xdotool mousemove --window "$W" 20 30 click 1
fi
finish
[ "$STATUS" -eq 0 ] || fail "File, Quit: qz ended with $STATUS: $(cat err3.txt)"
[ "$(cat out3.txt)" = "$(printf 'started\nonExit ran')" ] || fail "File, Quit: qz printed $(cat out3.txt)"
# Five clicks in the application window (its content 40 from the frame's left and 82 from
# its top) reach the event-call method in the window's local coordinates, from process 1,
# also after a second start handed its command line over (the frame brought to the front
# keeps the windows it holds in front of it).
start 4
if [ -n "$W" ]; then
  QZ_DISPLAY=sdl "$QZ" "$APP" >second4.txt 2>&1
  for i in 0 1 2 3 4; do xdotool mousemove --window "$W" $((100 + i)) $((100 + 2 * i)) click 1; done
  for _ in $(seq 600); do [ "$(wc -l <out4.txt)" -ge 6 ] && break; sleep 0.05; done
  xdotool key --window "$W" ctrl+q
fi
finish
[ "$STATUS" -eq 0 ] || fail "clicks: qz ended with $STATUS: $(cat err4.txt)"
want="$(printf 'started\n60 18 1\n61 20 1\n62 22 1\n63 24 1\n64 26 1\nonExit ran')"
[ "$(cat out4.txt)" = "$want" ] || fail "clicks: qz printed $(cat out4.txt)"
exit $failures
INNER

status=0
"$QZ_SUPPORT/qz_xvfb_run" "-screen 0 1920x1080x24" bash display.sh "$QZ" "$WORK/out/Shop.qzbase" || status=$?
[ "$status" -eq 0 ] && echo "1 passed, 0 failed" || echo "0 passed, $status failed"
exit "$status"
