#!/usr/bin/env bash
# The engine's progress dialog on a display: its own Xvfb, the SDL backend. An application's
# onStartup builds an index over five million names; the progress dialog (the form "Cadran_1"
# in a palette of no process, in the control channel's windows) appears while it runs with the
# engine's message, its bar and its Stop button, in the middle of the display; screenshots of
# the display show the bar sweep on; xdotool clicks Stop, and the build ends at once as
# interrupted: the method's error handler sees the engine's error, OK is 0, the window goes,
# and the data file holds no index afterwards. Headless, the dialog is in the list meanwhile and
# the channel's click on Stop ends the build the same way.
# usage: progress_stop_display_checks.sh QZ QZAPP FIXTURE COLLATION_EXTENSION
set -euo pipefail
source "$(dirname "$(realpath "${BASH_SOURCE[0]}")")/../support/qzcontrol.sh"
QZ="$(realpath "$1")"
QZAPP="$(realpath "$2")"
FIXTURE="$(realpath "$3")"
EXTENSION="$(realpath "$4")"
if ! command -v Xvfb >/dev/null || ! command -v xdotool >/dev/null || ! command -v sqlite3 >/dev/null; then
  echo "skipped: Xvfb, xdotool or sqlite3 is missing"; exit 0
fi
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"
"$QZAPP" build "$FIXTURE" out >build.txt 2>&1 || { echo "FAIL: qzapp build: $(cat build.txt)"; exit 1; }
DATA="$WORK/out/Progress.qzbase/Progress.QzD"
sql() { sqlite3 -batch -cmd ".load ${EXTENSION%.so}" "$DATA" "$1"; }
sql "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 5000000)
  INSERT INTO t1(f1, f2) SELECT x, 'person number ' || (x * 7919 % 5000000) || ' of the list' FROM c;"
[ "$(sql 'SELECT count(*) FROM t1')" = "5000000" ] || { echo "FAIL: the data file was not filled"; exit 1; }
INDEXES_BEFORE="$(sql "SELECT count(*) FROM sqlite_master WHERE type = 'index'")"

cat >display.sh <<'INNER'
set -uo pipefail
QZ="$1"; APP="$2"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
source "$QZ_SUPPORT/qzcontrol.sh"
qz_display_env '{"bounds":{"left":0,"top":0,"width":1200,"height":800}}'
QZ_DISPLAY=sdl QZ_CONTROL="$PWD/c.sock" "$QZ" "$APP" >out.txt 2>err.txt &
PID=$!
( sleep 90; kill -KILL $PID ) >/dev/null 2>&1 &
GUARD=$!
# The progress dialog once it shows (the form "Cadran_1" in a palette of no process): its
# objects, two screenshots of the display half a second apart (the bar sweeps on, the end of
# an index build not known), then xdotool clicks its Stop button. Prints one "ok ..." or
# "FAIL ..." line per check; "none" when the build ended without a dialog.
/usr/bin/python3 - "$PWD/c.sock" >progress.txt 2>&1 <<'PYEOF'
import subprocess, sys, time
from PIL import Image
from qzcontrol import connect
ask = None
dialog = None
for _ in range(1200):
    try:
        ask = ask or connect(sys.argv[1]).ask
        windows = ask(do="windows")["windows"]
    except Exception:
        time.sleep(0.05)
        continue
    shown = [w for w in windows if w["layer"] == 3 and w["visible"] and w["process"] == -1 and w["kind_code"] == "DLQz"]
    if shown:
        dialog = shown[0]
        came = time.time()
        break
    if "built" in open("out.txt").read():
        break
    time.sleep(0.05)
if not dialog:
    print("none")
    sys.exit(0)
def check(condition, what):
    print(("ok " if condition else "FAIL ") + what)
# Placed in the middle of the display (the display's own size, not a default one).
frame = dialog["frame"]
middle = (frame["left"] + frame["width"] / 2, frame["top"] + frame["height"] / 2)
check(abs(middle[0] - 640) <= 2 and abs(middle[1] - 512) <= 12, "the dialog is centred on the 1280x1024 display: %s" % frame)
answer = ask(do="objects", window=dialog["reference"])
objects = {o["name"]: o for o in answer.get("objects", [])}
check(answer["ok"], "the progress window shows a form: %s" % answer.get("error", ""))
message = objects.get("Txt_Message", {})
check(message.get("visible") and message.get("value") == "Building indexes...", "the first level's message: %s" % message)
bar = objects.get("0.1.Thermo", {})
check(bar.get("visible") and bar.get("type") == "progress", "the first level's bar: %s" % bar)
check(not objects.get("0.2.Thermo", {}).get("visible", True), "one level only")
stop = objects.get("bCancel", {})
check(stop.get("visible") and stop.get("title") == "Stop", "the Stop button: %s" % stop)
# The bar's middle row on the display: where its blocks are, in two shots.
def blocks(shot):
    subprocess.run(["import", "-window", "root", shot], check=True)
    r = bar["rect"]
    image = Image.open(shot).convert("RGB")
    y = int((r["top"] + r["bottom"]) / 2)
    row = [image.getpixel((x, y)) for x in range(int(r["left"]) + 3, int(r["right"]) - 3)]
    track = row[-1]
    return [i for i, p in enumerate(row) if p != track]
if bar.get("rect"):
    # Shots until two show the blocks at different places, for at most a sweep's round (its
    # steps are paced, and it is out of sight for a while past the track's end).
    seen = []
    shot = 0
    deadline = time.time() + 5
    while time.time() < deadline:
        found = blocks("shot%d.png" % shot)
        shot += 1
        if found:
            seen.append(found)
        if len(seen) >= 2 and seen[0] != seen[-1]:
            break
        time.sleep(0.1)
    check(len(seen) >= 2 and seen[0] != seen[-1], "the bar is drawn and sweeps on: %s" % [s[:2] for s in seen])
if stop.get("rect"):
    r = stop["rect"]
    subprocess.run(["xdotool", "mousemove", str(int((r["left"] + r["right"]) / 2)), str(int((r["top"] + r["bottom"]) / 2))], check=True)
    time.sleep(0.2)
    subprocess.run(["xdotool", "click", "1"], check=True)
    print("clicked %.1f s after the dialog came" % (time.time() - came))
PYEOF
grep '^FAIL' progress.txt >&2 && failures=$((failures + $(grep -c '^FAIL' progress.txt)))
if ! grep -q '^clicked' progress.txt; then
  fail "no progress dialog came or it had no Stop button: $(cat progress.txt) $(cat out.txt) $(cat err.txt)"
else
  for _ in $(seq 400); do grep -q '^built' out.txt && break; sleep 0.05; done
  grep -qE '^built 0 -?[0-9]+;$' out.txt || fail "the build did not end as interrupted: $(cat out.txt) $(cat progress.txt)"
  /usr/bin/python3 - "$PWD/c.sock" <<'PYEOF' || fail "the progress window stayed after the build ended"
import sys, time
from qzcontrol import connect
ask = connect(sys.argv[1]).ask
for _ in range(200):
    if not [w for w in ask(do="windows")["windows"] if w["layer"] == 3 and w["process"] == -1]:
        sys.exit(0)
    time.sleep(0.05)
sys.exit(1)
PYEOF
fi
/usr/bin/python3 -c "from qzcontrol import connect; connect('$PWD/c.sock').ask(do='quit')" >/dev/null 2>&1
qz_finish $PID
kill $GUARD 2>/dev/null
exit $failures
INNER

status=0
"$QZ_SUPPORT/qz_xvfb_run" "-screen 0 1280x1024x24" bash display.sh "$QZ" "$WORK/out/Progress.qzbase" || status=$?
INDEXES_AFTER="$(sql "SELECT count(*) FROM sqlite_master WHERE type = 'index'")"
if [ "$INDEXES_AFTER" != "$INDEXES_BEFORE" ]; then
  echo "FAIL: the stopped build left an index ($INDEXES_BEFORE before, $INDEXES_AFTER after)"; status=$((status + 1))
fi

# Headless, the same build: nothing is shown, but the manager's dialog is in the control
# channel's list (the form and its message) while it runs; a click on its Stop button through
# the channel ends the build as interrupted, and the dialog goes with it.
mkdir -p headless && cd headless
( source "$QZ_SUPPORT/qzcontrol.sh"; qz_display_env '{"bounds":{"left":0,"top":0,"width":1200,"height":800}}'
  QZ_CONTROL="$PWD/c.sock" exec "$QZ" "$WORK/out/Progress.qzbase" >out.txt 2>err.txt ) &
PID=$!
( sleep 120; kill -KILL $PID ) >/dev/null 2>&1 &
GUARD=$!
/usr/bin/python3 - "$PWD/c.sock" >listed.txt 2>&1 <<'PYEOF'
import sys, time
from qzcontrol import connect
ask = None
listed = clicked = gone = False
deadline = time.time() + 100
while time.time() < deadline and not gone:
    try:
        ask = ask or connect(sys.argv[1]).ask
        windows = ask(do="windows")["windows"]
    except Exception:
        time.sleep(0.05)
        continue
    dialogs = [w for w in windows if w["layer"] == 3 and w["process"] == -1 and w["kind_code"] == "DLQz"]
    if dialogs and not clicked:
        objects = {o["name"]: o for o in ask(do="objects", window=dialogs[0]["reference"]).get("objects", [])}
        listed = listed or objects.get("Txt_Message", {}).get("value") == "Building indexes..."
        r = objects.get("bCancel", {}).get("rect")
        if listed and r:
            ask(do="click", x=(r["left"] + r["right"]) / 2, y=(r["top"] + r["bottom"]) / 2)
            clicked = True
    if "built" in open("out.txt").read():
        gone = not [w for w in windows if w["layer"] == 3 and w["process"] == -1]
    time.sleep(0.05)
print("listed" if listed else "not listed", "clicked" if clicked else "not clicked", "gone" if gone else "stayed")
ask(do="quit")
PYEOF
wait $PID 2>/dev/null
kill $GUARD 2>/dev/null
cd "$WORK"
if [ "$(cat headless/listed.txt)" != "listed clicked gone" ] || ! grep -qE '^built 0 -?[0-9]+;$' headless/out.txt; then
  echo "FAIL: headless, the dialog was not listed, not stopped or stayed after the build: $(cat headless/listed.txt) $(cat headless/out.txt)"; status=$((status + 1))
fi
if [ "$(sql "SELECT count(*) FROM sqlite_master WHERE type = 'index'")" != "$INDEXES_BEFORE" ]; then
  echo "FAIL: the build stopped headless left an index"; status=$((status + 1))
fi
[ "$status" -eq 0 ] && echo "a long index build stopped from its progress window: all checks passed" || echo "a long index build stopped from its progress window: $status failed"
exit "$status"
