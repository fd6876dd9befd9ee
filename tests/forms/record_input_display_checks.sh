#!/usr/bin/env bash
# The shop's "New_customer" on a display: its own Xvfb, the SDL backend; xdotool types a name,
# Tab and an email into the Customer form and clicks OK at the window's content origin (the
# display window's place from xwininfo, the form window's in it from the control channel) plus
# the button's form coordinates. The row is in the data file
# (sqlite3) and the log shows the events in the order of the headless runs. Then control+Q
# typed during an input quits through the menu bar: the input ends as a cancel. Last, the
# shop's list of customers is closed by the close box in its title bar.
# usage: record_input_display_checks.sh QZ QZAPP EXAMPLES_DIR
set -euo pipefail
source "$(dirname "$(realpath "${BASH_SOURCE[0]}")")/../support/qzcontrol.sh"
QZ="$(realpath "$1")"
QZAPP="$(realpath "$2")"
EXAMPLES="$(realpath "$3")"
if ! command -v Xvfb >/dev/null || ! command -v xdotool >/dev/null || ! command -v xwininfo >/dev/null || ! command -v sqlite3 >/dev/null; then
  echo "skipped: Xvfb, xdotool, xwininfo or sqlite3 is missing"; exit 0
fi
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"

cp -r "$EXAMPLES/shop" src
rm -f src/expected.txt
printf '// The input runs in a process of its own\n$p:=process_start("New_customer";0;"Customer")\n' >src/database/onStartup.qzm
"$QZAPP" build src out >build.txt 2>&1 || { echo "FAIL: qzapp build: $(cat build.txt)"; exit 1; }
# The shop as it comes: its list of customers in a window with a close box.
cp -r "$EXAMPLES/shop" listsrc
rm -f listsrc/expected.txt
"$QZAPP" build listsrc listout >build.txt 2>&1 || { echo "FAIL: qzapp build: $(cat build.txt)"; exit 1; }

cat >display.sh <<'INNER'
set -uo pipefail
QZ="$1"; APP="$2"; LISTAPP="$3"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
# The run's quit sequence through the control channel.
quit_qz() {
  /usr/bin/python3 - "$PWD/c.sock" <<'PYEOF'
import sys
from qzcontrol import connect
connect(sys.argv[1], tries=1).ask(do="quit")
PYEOF
}
# The run's end: its status checked, its guard gone.
end_run() {
  wait $PID; STATUS=$?
  kill $GUARD 2>/dev/null
  [ "$STATUS" -eq 0 ] || fail "qz ended with $STATUS$1: $(cat "$2")"
}
source "$QZ_SUPPORT/qzcontrol.sh"
qz_display_env '{"bounds":{"left":10,"top":20,"width":1200,"height":700}}'

QZ_DISPLAY=sdl QZ_CONTROL="$PWD/c.sock" "$QZ" "$APP" >out.txt 2>err.txt &
PID=$!
( sleep 60; kill -KILL $PID ) >/dev/null 2>&1 &
GUARD=$!
# The Customer window's content on the screen, once it shows.
ORIGIN="$(/usr/bin/python3 - "$PWD/c.sock" <<'PYEOF'
import json, sys, time
from qzcontrol import connect
f = connect(sys.argv[1]).stream
for _ in range(1200):
    f.write(json.dumps({"do": "windows"}) + "\n"); f.flush()
    found = [w for w in json.loads(f.readline())["windows"] if w["title"] == "Customer" and w["visible"]]
    if found:
        print(int(found[0]["content"]["left"]), int(found[0]["content"]["top"]))
        break
    time.sleep(0.05)
PYEOF
)"
if [ -z "$ORIGIN" ]; then
  fail "no Customer window: $(cat err.txt)"
else
  read -r CX CY <<<"$ORIGIN"
  # The display's window is the frame (placed at 10, 20 by MDI.json); the form window is drawn
  # inside it. The origin is the display window's (xwininfo) plus the form window's place in
  # the frame; absolute moves.
  # The display's window is mapped a little after the control channel shows the form's; a
  # click before the server shows it reaches no window.
  qz_wait_frame Shop $PID 10
  XWIN="$(xwininfo -id "${W:-none}" 2>/dev/null)"
  XW="$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$XWIN")"
  YW="$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$XWIN")"
  X=$((XW + CX - 10)); Y=$((YW + CY - 20))
  [ "$X $Y" = "$CX $CY" ] || fail "the display's window at $XW,$YW: the form's origin $X,$Y against $CX,$CY"
  # The form has started once Name has the focus (its onGettingFocus logged).
  for _ in $(seq 300); do grep -q "^Customer event 15" out.txt && break; sleep 0.05; done
  sleep 0.5
  xdotool mousemove $((X + 150)) $((Y + 30)) click 1
  sleep 0.2
  xdotool type --delay 20 Chloe2
  xdotool key Tab
  xdotool type --delay 20 c2@example.com
  sleep 0.2
  xdotool mousemove $((X + 215)) $((Y + 162)) click 1
  for _ in $(seq 300); do grep -q "^New_customer" out.txt && break; sleep 0.05; done
  # The run ends through the quit sequence (an input left open ends as a cancel).
  quit_qz
fi
end_run "" err.txt
# onLoad of Name, Email, the form; Name's focus (the click on it adds the form's onClick);
# Name's change and loss of focus, Email's focus, change and loss; OK's click; onValidate of
# Name, then the form; onUnload last.
want="$(printf 'Customer event %s\n' 1 1 1 15 4 20 14 15 20 14 4 3 3 24; echo 'New_customer 1')"
[ "$(grep -E '^(Customer event|New_customer)' out.txt)" = "$want" ] || fail "the log: $(cat out.txt)"
rows="$(sqlite3 "$APP/Shop.QzD" "select f2 || ' ' || f3 from t1 where f2 = 'Chloe2'")"
[ "$rows" = "Chloe2 c2@example.com" ] || fail "the row: '$rows'"

# Control+Q on the keyboard during an input: the menu bar's Quit reaches the application, the
# input ends as a cancel (onUnload last) and nothing half typed is saved.
QZ_DISPLAY=sdl QZ_CONTROL="$PWD/c.sock" "$QZ" "$APP" >out2.txt 2>err2.txt &
PID=$!
( sleep 60; kill -KILL $PID ) >/dev/null 2>&1 &
GUARD=$!
for _ in $(seq 600); do grep -q "^Customer event 15" out2.txt && break; sleep 0.05; done
sleep 0.5
xdotool mousemove $((X + 150)) $((Y + 30)) click 1
sleep 0.2
xdotool type --delay 20 Half
xdotool key ctrl+q
end_run " after control+Q" err2.txt
[ "$(grep -E '^(Customer event|New_customer)' out2.txt | tail -2 | tr '\n' ';')" = "Customer event 24;New_customer 0;" ] || fail "the log after control+Q: $(cat out2.txt)"
[ "$(sqlite3 "$APP/Shop.QzD" "select count(*) from t1 where f2 = 'Half'")" = "0" ] || fail "a half-typed row was saved"

# The list's close box, clicked in its title bar (at its left end), ends the list as its
# Cancel does: the list's process ends and its window goes.
QZ_DISPLAY=sdl QZ_CONTROL="$PWD/c.sock" "$QZ" "$LISTAPP" >out3.txt 2>err3.txt &
PID=$!
( sleep 60; kill -KILL $PID ) >/dev/null 2>&1 &
GUARD=$!
LISTED="$(/usr/bin/python3 - "$PWD/c.sock" <<'PYEOF'
import sys, time
from qzcontrol import connect
channel = connect(sys.argv[1])
w = channel.window("Customers")
time.sleep(0.5)
title = w["content"]["top"] - w["frame"]["top"]
print(int(w["frame"]["left"]) + 10, int(w["frame"]["top"]) + title // 2)
PYEOF
)"
qz_wait_frame Shop $PID 10
if [ -z "$LISTED" ] || [ -z "$W" ]; then
  fail "no Customers window: $(cat err3.txt)"
else
  read -r BX BY <<<"$LISTED"
  xdotool mousemove $((X - CX + BX)) $((Y - CY + BY)) click 1
  /usr/bin/python3 - "$PWD/c.sock" <<'PYEOF' || fail "the close box left the list open"
import sys, time
from qzcontrol import connect
channel = connect(sys.argv[1], tries=1)
for _ in range(200):
    if not channel.visible("Customers"):
        sys.exit(0)
    time.sleep(0.05)
sys.exit(1)
PYEOF
  quit_qz
fi
end_run " after the list" err3.txt
exit $failures
INNER

status=0
"$QZ_SUPPORT/qz_xvfb_run" "-screen 0 1920x1080x24" bash display.sh "$QZ" "$WORK/out/Shop.qzbase" "$WORK/listout/Shop.qzbase" || status=$?
[ "$status" -eq 0 ] && echo "record input on a display: all checks passed" || echo "record input on a display: $status failed"
exit "$status"
