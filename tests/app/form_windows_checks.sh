#!/usr/bin/env bash
# Form windows opened by form_window_open in a start-up method, seen through the control
# channel of a headless run in an MDI frame placed from MDI.json: a window at the working
# area's left and top (0x20000, 0x50000), one at 100, 200 of the frame's content, a floating
# palette (1984, kind 2), a centred one with a negative type, the toolbar window (35, kind 3)
# in the strip below the frame's bar, and a second toolbar window refused with -10613; then
# the bounds kept, and maximized windows in single-window mode.
# usage: form_windows_checks.sh QZ QZAPP FIXTURE_DIR
set -euo pipefail
source "$(dirname "$(realpath "${BASH_SOURCE[0]}")")/../support/qzcontrol.sh"
QZ="$(realpath "$1")"
QZAPP="$(realpath "$2")"
FIXTURE="$(realpath "$3")"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

cp -r "$FIXTURE" src
cat >src/methods/Catch_print.qzm <<'QZM'
// Writes the error's number and lets the method go on
event_log_write(1;"error "+value_to_text(Error))
QZM
cat >src/database/onStartup.qzm <<'QZM'
// The windows open in a process that stays
$p:=process_start("Open_windows";0;"Windows")
QZM
cat >src/methods/Open_windows.qzm <<'QZM'
// Opens the entry form's window by types and positions, then waits
$a:=form_window_open([Customers];"Forms/Entry.json";8;131072;327680)
$b:=form_window_open([Customers];"Forms/Entry.json";8;100;200)
$c:=form_window_open([Customers];"Forms/Entry.json";1984;300;60)
$d:=form_window_open([Customers];"Forms/Entry.json";-8;65536;262144)
$t:=form_window_open([Customers];"Forms/Entry.json";35)
$u:=-1
error_method_set("Catch_print")
$u:=form_window_open([Customers];"Forms/Entry.json";35)
error_method_set("")
event_log_write(1;value_to_text($a)+" "+value_to_text($b)+" "+value_to_text($c)+" "+value_to_text($d)+" "+value_to_text($t)+" "+value_to_text($u))
process_delay(process_current;6000)
QZM
"$QZAPP" build src out >build.txt 2>&1 || { echo "FAIL: qzapp build: $(cat build.txt)"; exit 1; }
export XDG_CONFIG_HOME="$WORK/config" XDG_STATE_HOME="$WORK/state" XDG_DATA_HOME="$WORK/data"
BOUNDS="$XDG_CONFIG_HOME/qz/Qz Window Bounds v17"
mkdir -p "$BOUNDS"
printf '{"bounds":{"left":10,"top":20,"width":800,"height":600}}\n' >"$BOUNDS/MDI.json"

rm -f c.sock
QZ_CONTROL="$WORK/c.sock" "$QZ" out/Entries.qzbase >run.out 2>run.err &
pid=$!
( sleep 60; kill -KILL $pid ) >/dev/null 2>&1 &
guard=$!
/usr/bin/python3 - "$WORK/c.sock" <<'PYEOF' || fail "the client failed: $(cat run.err)"
import json, sys, time
from qzcontrol import connect
path = sys.argv[1]
ask = connect(path).ask
for _ in range(1200):
    listed = ask(do="windows")["windows"]
    # The application window too: its bounds are compared with what the run keeps.
    if len([w for w in listed if w["title"] == "Customer entry"]) == 5 and "error -10613" in open("run.out").read() and any(w["kind_code"] == "CUST" for w in listed):
        break
    time.sleep(0.05)
else:
    raise AssertionError("not five form windows: %r" % listed)
json.dump(listed, open("windows.json", "w"))
frame = [w for w in listed if w["frame_window"]][0]
ask(do="close", handle=frame["handle"])
PYEOF
STATUS=0; wait $pid || STATUS=$?
kill $guard 2>/dev/null || true
[ "$STATUS" -eq 0 ] || fail "the run ended with status $STATUS: $(cat run.err)"

python3 - run.out windows.json <<'PYEOF' || fail "the windows: $(cat run.out)"
import json, sys
lines = open(sys.argv[1]).read().split("\n")
assert "error -10613" in lines, lines
refs = [int(v) for v in [l for l in lines if l and l[0].isdigit()][-1].split()]
a, b, c, d, t, u = refs
# The refused one assigns nothing.
assert u == -1 and all(r != 0 for r in (a, b, c, d, t)), refs
listed = json.load(open(sys.argv[2]))
by = {w["reference"]: w for w in listed}
fc = [w for w in listed if w["frame_window"]][0]["content"]
def local(w):  # content in the frame's content coordinates
    r = w["content"]
    return r["left"] - fc["left"], r["top"] - fc["top"], r["width"], r["height"]
# Each belongs to the process that opened it.
for r in (a, b, c, d, t):
    assert by[r]["visible"] and by[r]["kind_code"] == "FORM" and by[r]["process"] == by[a]["process"] > 1, by[r]
# The frame sits where MDI.json says; its content is below its title bar.
assert fc["left"] == 10 and fc["width"] == 800, fc
width = by[a]["content"]["width"]
assert width == 420, by[a]
# Left and top of the working area (below the bar): the frame's edge there, the content in it.
x, y, w, h = local(by[a])
frame_a = by[a]["frame"]
assert frame_a["left"] - fc["left"] == 0 and frame_a["top"] - fc["top"] == 20, (frame_a, fc)
assert by[a]["kind"] == 1, by[a]
# A coordinate places the content's corner there.
assert local(by[b])[:2] == (100, 200), local(by[b])
# A floating palette, placed by its coordinates.
assert by[c]["kind"] == 2 and local(by[c])[:2] == (300, 60), by[c]
# Centred in the working area (0, 20, 800, bottom).
fd = by[d]["frame"]
assert abs((fd["left"] - fc["left"]) + fd["width"] / 2 - 400) <= 1, fd
assert by[d]["kind"] == 1, by[d]
# The toolbar: the strip below the bar, the frame's width, the form's height.
xt, yt, wt, ht = local(by[t])
assert by[t]["kind"] == 3 and (xt, yt, wt) == (0, 20, 800), local(by[t])
assert ht == h, (ht, h)
PYEOF

# The application window's bounds were kept under "main" in the application's preferences:
# the same content rectangle the channel listed.
PREFS="$XDG_CONFIG_HOME/qz/Entries/preferences v15.QzPreferences"
python3 - "$PREFS" windows.json <<'PYEOF' || fail "the kept bounds: $(cat "$PREFS" 2>&1)"
import json, sys
import xml.etree.ElementTree as ET
main = [w for w in ET.parse(sys.argv[1]).getroot().iter("window") if w.get("name") == "main"]
assert len(main) == 1, main
listed = json.load(open(sys.argv[2]))
fc = [w for w in listed if w["frame_window"]][0]["content"]
app = [w for w in listed if w["kind_code"] == "CUST"][0]["content"]
# Kept in the frame's content coordinates.
kept = [float(main[0].get(k)) for k in ("left", "top", "width", "height")]
assert kept == [app["left"] - fc["left"], app["top"] - fc["top"], app["width"], app["height"]], (kept, app, fc)
PYEOF

# A second run: the application window opens at the bounds kept (changed here as a user's
# last run would have left them), and a window opened with the restore flag at the bounds of
# the form's geometry file, which carries stamp 0 as JSON forms do.
python3 - "$PREFS" <<'PYEOF'
import sys
import xml.etree.ElementTree as ET
tree = ET.parse(sys.argv[1])
for w in tree.getroot().iter("window"):
    if w.get("name") == "main":
        w.set("left", "120"); w.set("top", "150"); w.set("width", "500"); w.set("height", "300")
tree.write(sys.argv[1])
PYEOF
GEOMETRY="$BOUNDS/[tableForm]Customers"
mkdir -p "$GEOMETRY"
printf '{"geometryStamp":0,"bounds":{"left":250,"top":170,"width":420,"height":285}}\n' >"$GEOMETRY/Entry.json"
cat >src/database/onStartup.qzm <<'QZM'
$p:=process_start("Open_windows";0;"Windows")
QZM
cat >src/methods/Open_windows.qzm <<'QZM'
// One window where its geometry file says, one placed as usual: no file stores it
$a:=form_window_open([Customers];"Forms/Entry.json";8;100;200;*)
$b:=form_window_open([Customers];"Forms/Entry.json";8;131072;327680)
event_log_write(1;value_to_text($a)+" "+value_to_text($b))
process_delay(process_current;6000)
QZM
"$QZAPP" build src out2 >build2.txt 2>&1 || fail "qzapp build: $(cat build2.txt)"
rm -f c.sock
QZ_CONTROL="$WORK/c.sock" "$QZ" out2/Entries.qzbase >run2.out 2>run2.err &
pid=$!
( sleep 60; kill -KILL $pid ) >/dev/null 2>&1 &
guard=$!
/usr/bin/python3 - "$WORK/c.sock" <<'PYEOF' || fail "the second run: $(cat run2.err)"
import json, sys, time
from qzcontrol import connect
path = sys.argv[1]
ask = connect(path).ask
for _ in range(1200):
    listed = ask(do="windows")["windows"]
    if len([w for w in listed if w["title"] == "Customer entry"]) == 2 and any(w["kind_code"] == "CUST" for w in listed):
        break
    time.sleep(0.05)
else:
    raise AssertionError("not two form windows: %r" % listed)
fc = [w for w in listed if w["frame_window"]][0]["content"]
def local(w):
    r = w["content"]
    return r["left"] - fc["left"], r["top"] - fc["top"], r["width"], r["height"]
app = [w for w in listed if w["kind_code"] == "CUST"][0]
assert local(app) == (120, 150, 500, 300), local(app)
forms = sorted((w for w in listed if w["title"] == "Customer entry"), key=lambda w: w["reference"])
assert local(forms[0]) == (250, 170, 420, 285), local(forms[0])
assert local(forms[1])[:2] != (250, 170), local(forms[1])
ask(do="quit")
PYEOF
STATUS=0; wait $pid || STATUS=$?
kill $guard 2>/dev/null || true
[ "$STATUS" -eq 0 ] || fail "the second run ended with status $STATUS: $(cat run2.err)"

# A third run in single-window mode ("MDI" 0 beside a copy of qz): a window opened maximized
# (type modifier 0x2000) fills the screen and goes back to its rectangle on "restore"; one
# restored from a geometry file that says maximized opens maximized as well.
mkdir sdi
cp "$QZ" sdi/qz
printf '[TESTING]\nMDI=0\n' >sdi/QzDEBUG.INI
printf '{"geometryStamp":0,"bounds":{"left":250,"top":170,"width":420,"height":285},"maximized":true,"maximizedX":0,"maximizedY":0}\n' >"$GEOMETRY/Entry.json"
cat >src/methods/Open_windows.qzm <<'QZM'
// Two maximized windows: by the type's modifier, and by the geometry file
$a:=form_window_open([Customers];"Forms/Entry.json";8200;100;200)
$b:=form_window_open([Customers];"Forms/Entry.json";8;100;200;*)
event_log_write(1;value_to_text($a)+" "+value_to_text($b))
process_delay(process_current;6000)
QZM
"$QZAPP" build src out3 >build3.txt 2>&1 || fail "qzapp build: $(cat build3.txt)"
rm -f c.sock
QZ_CONTROL="$WORK/c.sock" "$WORK/sdi/qz" out3/Entries.qzbase >run3.out 2>run3.err &
pid=$!
( sleep 60; kill -KILL $pid ) >/dev/null 2>&1 &
guard=$!
/usr/bin/python3 - "$WORK/c.sock" <<'PYEOF' || fail "the maximized run: $(cat run3.err)"
import json, sys, time
from qzcontrol import connect
path = sys.argv[1]
ask = connect(path).ask
for _ in range(1200):
    listed = ask(do="windows")["windows"]
    if len([w for w in listed if w["title"] == "Customer entry"]) == 2:
        break
    time.sleep(0.05)
else:
    raise AssertionError("not two form windows: %r" % listed)
assert not any(w["frame_window"] for w in listed), listed
screen = {"left": 0, "top": 0, "width": 1920, "height": 1080}
a, b = sorted((w for w in listed if w["title"] == "Customer entry"), key=lambda w: w["reference"])
assert a["maximized"] and a["frame"] == screen, a
assert b["maximized"] and b["frame"] == screen, b
assert ask(do="restore", window=a["reference"])["ok"]
assert not ask(do="restore", window=a["reference"])["ok"], "restored already"
a = [w for w in ask(do="windows")["windows"] if w["reference"] == a["reference"]][0]
r = a["content"]
assert not a["maximized"] and (r["left"], r["top"], r["width"], r["height"]) == (100, 200, 420, 285), a
assert ask(do="restore", window=b["reference"])["ok"]
b = [w for w in ask(do="windows")["windows"] if w["reference"] == b["reference"]][0]
r = b["content"]
assert not b["maximized"] and (r["left"], r["top"], r["width"], r["height"]) == (250, 170, 420, 285), b
assert ask(do="maximize", window=a["reference"])["ok"]
a = [w for w in ask(do="windows")["windows"] if w["reference"] == a["reference"]][0]
assert a["maximized"] and a["frame"] == screen, a
ask(do="quit")
PYEOF
STATUS=0; wait $pid || STATUS=$?
kill $guard 2>/dev/null || true
[ "$STATUS" -eq 0 ] || fail "the maximized run ended with status $STATUS: $(cat run3.err)"

[ "$failures" -eq 0 ] || exit 1
echo "form windows: all checks passed"
