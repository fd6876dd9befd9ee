#!/usr/bin/env bash
# The shop as it comes, on a display as a user meets it: its own Xvfb, the SDL backend, xdotool.
# The Customers list shows the count 3 with Delete disabled; Add opens the input form, where a
# name, Tab and an email are typed and the keypad's Enter accepts: the list counts 4 and the row
# is in the data file (sqlite3); an addition left by Escape saves nothing; a row clicked enables
# Delete, whose question the keypad's Enter answers with its default button: the list counts 3,
# Delete is disabled and has given the focus to Done, and the Edit menu enables Select All (and
# Show Clipboard) as the list wants, as on the first screen; Shift+Tab takes the focus back past
# Delete to Add. The screen is read where the channel says each object is: the first draw shows
# no focus ring beside the rows' check boxes and paints the room a hidden bar leaves, and a
# focus ring follows the focus.
# Last the frame's close box (the window manager's close request) quits with status 0, the
# records saved.
# usage: shop_list_display_checks.sh QZ QZAPP EXAMPLES_DIR
set -euo pipefail
source "$(dirname "$(realpath "${BASH_SOURCE[0]}")")/../support/qzcontrol.sh"
QZ="$(realpath "$1")"
QZAPP="$(realpath "$2")"
EXAMPLES="$(realpath "$3")"
if ! command -v Xvfb >/dev/null || ! command -v xdotool >/dev/null || ! command -v sqlite3 >/dev/null; then
  echo "skipped: Xvfb, xdotool or sqlite3 is missing"; exit 0
fi
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"
cp -r "$EXAMPLES/shop" src
rm -f src/expected.txt
"$QZAPP" build src out >build.txt 2>&1 || { echo "FAIL: qzapp build: $(cat build.txt)"; exit 1; }

cat >display.sh <<'INNER'
set -uo pipefail
QZ="$1"; APP="$2"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
source "$QZ_SUPPORT/qzcontrol.sh"
qz_display_env '{"bounds":{"left":10,"top":20,"width":1000,"height":700}}'

# The channel's client: "list" waits for the Customers list and prints its content's left and
# top (the channel's points are the screen's: the frame is at 10, 20); "state" prints the count
# and whether Delete is enabled; "count N" waits (bounded) for the count N and prints the state;
# "input" waits for the input form's first field to have the focus.
cat >ask.py <<'PYEOF'
import sys, time
from qzcontrol import connect
step = sys.argv[2]
# The first step waits for qz to listen (slow to start under the sanitizers).
ask = connect(sys.argv[1], tries=400 if step == "list" else 1).ask
def shown(title):
    return [w for w in ask(do="windows")["windows"] if w["title"] == title and w["visible"] and not w["frame_window"]]
def state():
    found = shown("Customers")
    objects = {o["name"]: o for o in ask(do="objects", window=found[0]["reference"])["objects"]} if found else {}
    if "Count" not in objects or "Delete" not in objects:
        return None
    return "%s %s %s" % (objects["Count"]["value"], "enabled" if objects["Delete"]["enabled"] else "disabled", "Add" in objects)
for _ in range(400):
    if step == "list" and shown("Customers") and state():
        c = shown("Customers")[0]["content"]
        print(int(c["left"]), int(c["top"])); break
    if step == "state":
        print(state()); break
    if step == "count" and state() and state().split()[0] == sys.argv[3]:
        break
    if step == "input" and any(l.startswith("Customer event 15") for l in open(sys.argv[3])):
        break
    time.sleep(0.05)
if step == "count":
    print(state())
PYEOF
ask() { /usr/bin/python3 ask.py "$PWD/c.sock" "$@"; }
# What the screen shows of the list, read from a picture of the whole screen (the channel's
# points are its pixels), once it settles: "first" prints what is wrong with the first draw,
# "focus A B..." what is wrong if A has not the focus and its dotted ring, or another a ring.
cat >look.py <<'PYEOF'
import subprocess, sys, time
from qzcontrol import connect, region
ask = connect(sys.argv[1], tries=1).ask
step, args = sys.argv[2], sys.argv[3:]
def pixels(x, y, width, height):
    data = region(step + ".png", x, y, width, height)
    return [tuple(data[i:i + 3]) for i in range(0, len(data), 3)]
def dark(x, y, width, height):
    return sum(1 for p in pixels(x, y, width, height) if max(p) < 0x40)
def look():
    window = [w for w in ask(do="windows")["windows"] if w["title"] == "Customers" and w["visible"] and not w["frame_window"]][0]
    c = window["content"]
    left, top, right, bottom = int(c["left"]), int(c["top"]), int(c["left"] + c["width"]), int(c["top"] + c["height"])
    objects = {o["name"]: o for o in ask(do="objects", window=window["reference"])["objects"]}
    subprocess.run(["import", "-window", "root", step + ".png"], check=True)
    def ring(name):
        # The dotted ring lies 3 pixels outside the object: the band just above its top.
        r = {k: int(v) for k, v in objects[name]["rect"].items()}
        return dark(r["left"] - 3, r["top"] - 4, r["right"] - r["left"] + 6, 3)
    wrong = []
    if step == "first":
        # Rows 2 and 3 (22 high) draw the Active check box given at row 1's place; nothing of
        # its own is drawn in the 4 pixels each side of it.
        a = {k: int(v) for k, v in objects["Active"]["rect"].items()}
        for x in (a["left"] - 4, a["right"]):
            if dark(x, a["top"] + 22, 4, 44):
                wrong.append("dark pixels beside the Active check boxes of rows 2 and 3 at x %d" % x)
        # The window keeps 15 pixels right and below for bars the rows do not need: the form's
        # background there, as in its empty rows (the grow box's corner aside).
        background = pixels(left + 200, top + 140, 1, 1)[0]
        for name, area in (("right", (right - 15, top, 15, bottom - top - 15)), ("bottom", (left, bottom - 15, right - left - 15, 15))):
            other = [p for p in pixels(*area) if p != background]
            if other:
                wrong.append("%d pixels of the strip %s of the form are not the background %s (one is %s)" % (len(other), name, background, other[0]))
    elif step == "focus":
        if not objects[args[0]]["focused"]:
            wrong.append(args[0] + " has not the focus")
        if not ring(args[0]):
            wrong.append(args[0] + " shows no focus ring")
        for other in args[1:]:
            if ring(other):
                wrong.append(other + " still shows a focus ring")
    return wrong
# What is wrong once the screen settles (bounded).
for _ in range(40):
    wrong = look()
    if not wrong:
        break
    time.sleep(0.1)
print("; ".join(wrong))
PYEOF
look() { /usr/bin/python3 look.py "$PWD/c.sock" "$@"; }
# The Edit menu's items that the bar shows enabled, once they are those given (bounded).
edit_menu() {
  /usr/bin/python3 - "$PWD/c.sock" "$1" <<'PYEOF'
import sys
from qzcontrol import connect, until
ask = connect(sys.argv[1], tries=1).ask
read = lambda: ",".join(i["text"] for m in ask(do="menubar")["menus"] if m["text"] == "Edit" for i in m["items"] if i["enabled"])
print(until(read, lambda v: v == sys.argv[2], tries=100))
PYEOF
}
# The window manager's close box: WM_DELETE_WINDOW sent to the frame.
close_box() {
  /usr/bin/python3 - "$1" <<'PYEOF'
import ctypes, sys
x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
class Message(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong), ("format", ctypes.c_int), ("l", ctypes.c_long * 5)]
class Event(ctypes.Union):
    _fields_ = [("xclient", Message), ("pad", ctypes.c_long * 24)]
x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.POINTER(Event)]
x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
x.XCloseDisplay.argtypes = [ctypes.c_void_p]
d = x.XOpenDisplay(None)
e = Event()
e.xclient.type = 33  # ClientMessage
e.xclient.window = int(sys.argv[1])
e.xclient.message_type = x.XInternAtom(d, b"WM_PROTOCOLS", 0)
e.xclient.format = 32
e.xclient.l[0] = x.XInternAtom(d, b"WM_DELETE_WINDOW", 0)
x.XSendEvent(d, e.xclient.window, 0, 0, ctypes.byref(e))
# A round trip before leaving: a server that sees the connection closed before it read the
# request drops it (a loaded one often does).
x.XSync(d, 0)
x.XCloseDisplay(d)
PYEOF
}
rows() { sqlite3 "$APP/Shop.QzD" "select group_concat(f2 || ' ' || f3, ', ') from (select f2, f3 from t1 order by f1)"; }

QZ_DISPLAY=sdl QZ_CONTROL="$PWD/c.sock" "$QZ" "$APP" >out.txt 2>err.txt &
PID=$!
( sleep 90; kill -KILL $PID ) >/dev/null 2>&1 &
GUARD=$!
LIST="$(ask list)"
qz_wait_frame Shop $PID 10
if [ -z "$LIST" ] || [ -z "$W" ]; then
  fail "no Customers list: $(cat err.txt)"
else
  read -r LX LY <<<"$LIST"
  # The footer sits at the bottom of the list's 240 high window, above its 15 high bar: its band
  # (52 to 90 in the form) starts at 187; the rows start at 30, 22 high.
  FOOT=$((LY + 240 - 15 - 38 - 52))
  state="$(ask state)"
  [ "$state" = "3 disabled True" ] || fail "the first screen: count, Delete, Add: '$state'"
  sleep 0.3
  wrong="$(look first)"
  [ -z "$wrong" ] || fail "the first draw: $wrong"
  enabled="$(edit_menu "Select All,Show Clipboard")"
  [ "$enabled" = "Select All,Show Clipboard" ] || fail "on the first screen the Edit menu enables '$enabled'"
  xdotool mousemove $((LX + 205)) $((FOOT + 70)) click 1
  ask input out.txt
  xdotool type --delay 40 Dora
  xdotool key Tab
  xdotool type --delay 40 dora@example.com
  xdotool key KP_Enter
  state="$(ask count 4)"
  [ "$state" = "4 disabled True" ] || fail "after the keypad's Enter in the input: '$state'"
  [ "$(rows)" = "Ada ada@example.com, Brian brian@example.com, Chloe chloe@example.com, Dora dora@example.com" ] || fail "the rows after the addition: $(rows)"
  # Escape leaves an addition: nothing saved.
  xdotool mousemove $((LX + 205)) $((FOOT + 70)) click 1
  grep -c "^Customer event 15" out.txt >before.txt
  for _ in $(seq 200); do [ "$(grep -c '^Customer event 15' out.txt)" -gt "$(cat before.txt)" ] && break; sleep 0.05; done
  xdotool type --delay 40 Half
  xdotool key Escape
  state="$(ask count 4)"
  [ "$state" = "4 disabled True" ] || fail "after Escape: '$state'"
  [ "$(sqlite3 "$APP/Shop.QzD" "select count(*) from t1 where f2 = 'Half'")" = "0" ] || fail "Escape saved the record"
  # Brian's row enables Delete; the question's default button takes the keypad's Enter.
  sleep 0.3
  xdotool mousemove $((LX + 100)) $((LY + 30 + 22 + 11)) click 1
  for _ in $(seq 100); do [ "$(ask state)" = "4 enabled True" ] && break; sleep 0.05; done
  [ "$(ask state)" = "4 enabled True" ] || fail "a row clicked: '$(ask state)'"
  xdotool mousemove $((LX + 285)) $((FOOT + 70)) click 1
  /usr/bin/python3 - "$PWD/c.sock" <<'PYEOF' || fail "no deletion question"
import sys, time
from qzcontrol import connect
channel = connect(sys.argv[1], tries=1)
for _ in range(200):
    if channel.visible("Confirmation"):
        sys.exit(0)
    time.sleep(0.05)
sys.exit(1)
PYEOF
  xdotool key KP_Enter
  state="$(ask count 3)"
  [ "$state" = "3 disabled True" ] || fail "after the deletion: '$state'"
  [ "$(rows)" = "Ada ada@example.com, Chloe chloe@example.com, Dora dora@example.com" ] || fail "the rows after the deletion: $(rows)"
  enabled="$(edit_menu "Select All,Show Clipboard")"
  [ "$enabled" = "Select All,Show Clipboard" ] || fail "after the deletion the Edit menu enables '$enabled'"
  wrong="$(look focus Done Delete)"
  [ -z "$wrong" ] || fail "after the deletion: $wrong"
  xdotool key shift+Tab
  wrong="$(look focus Add Done Delete)"
  [ -z "$wrong" ] || fail "after Shift+Tab: $wrong"
  close_box "$W"
fi
wait $PID; STATUS=$?
kill $GUARD 2>/dev/null
[ "$STATUS" -eq 0 ] || fail "qz ended with $STATUS after the close box: $(cat err.txt)"
[ "$(rows)" = "Ada ada@example.com, Chloe chloe@example.com, Dora dora@example.com" ] || fail "the rows after the quit: $(rows)"
exit $failures
INNER

status=0
"$QZ_SUPPORT/qz_xvfb_run" "-screen 0 1280x1024x24" bash display.sh "$QZ" "$WORK/out/Shop.qzbase" || status=$?
[ "$status" -eq 0 ] && echo "shop list on a display: all checks passed" || echo "shop list on a display: $status failed"
exit "$status"
