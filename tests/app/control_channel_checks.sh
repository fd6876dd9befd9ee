#!/usr/bin/env bash
# qz driven through its control channel, headless: a Python client lists the windows, reads
# the menu bar, captures the screen (checked with pngcheck), chooses a menu item with clicks
# and with its shortcut, clicks in the application window (seen by the event-call method),
# and closes the frame, which ends the run through the quit sequence.
# usage: control_channel_checks.sh QZ QZAPP EXAMPLES_DIR
set -euo pipefail
source "$(dirname "$(realpath "${BASH_SOURCE[0]}")")/../support/qzcontrol.sh"
QZ="$(realpath "$1")"
QZAPP="$(realpath "$2")"
EXAMPLES="$(realpath "$3")"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

cp -r "$EXAMPLES/shop" src
rm -f src/expected.txt
# Its event-call method writes what each event was.
printf 'event_log_write(1;"started")\nevent_call_method_set("OnEvent")\n' >src/database/onStartup.qzm
printf 'event_log_write(1;value_to_text(Mousedown)+" "+value_to_text(Mousex)+" "+value_to_text(Mousey)+" "+value_to_text(Mouseproc))\n' >src/methods/OnEvent.qzm
printf 'event_log_write(1;"onExit ran")\n' >src/database/onExit.qzm
"$QZAPP" build src out >build.txt 2>&1 || { echo "FAIL: qzapp build: $(cat build.txt)"; exit 1; }
export XDG_CONFIG_HOME="$WORK/config" XDG_STATE_HOME="$WORK/state" XDG_DATA_HOME="$WORK/data"
BOUNDS="$XDG_CONFIG_HOME/qz/Qz Window Bounds v17"
mkdir -p "$BOUNDS"
printf '{"bounds":{"left":10,"top":20,"width":800,"height":600}}\n' >"$BOUNDS/MDI.json"

# Runs qz on the channel with the client's steps; the client's own checks fail it.
drive() {
  local name="$1" steps="$2"
  rm -f c.sock
  QZ_CONTROL="$WORK/c.sock" "$QZ" out/Shop.qzbase >"$name.out" 2>"$name.err" &
  local pid=$!
  ( sleep 60; kill -KILL $pid ) >/dev/null 2>&1 &
  local guard=$!
  /usr/bin/python3 - "$WORK/c.sock" "$WORK" <<PYEOF || fail "$name: the client failed"
import json, sys, time
from qzcontrol import connect
path, work = sys.argv[1], sys.argv[2]
ask = connect(path).ask
def windows():
    # Application mode has begun once the application window is there.
    for _ in range(1200):
        listed = ask(do="windows")["windows"]
        if any(w["kind_code"] == "CUST" for w in listed):
            return listed
        time.sleep(0.05)
    raise AssertionError("no application window")
$steps
PYEOF
  STATUS=0; wait $pid || STATUS=$?
  kill $guard 2>/dev/null || true
}

drive listing '
listed = windows()
frame = [w for w in listed if w["frame_window"]]
assert len(frame) == 1, listed
assert frame[0]["frame"] == {"left": 10, "top": 20, "width": 800, "height": 600}, frame
assert frame[0]["title"] == "Shop", frame
app = [w for w in listed if w["kind_code"] == "CUST"][0]
assert app["kind"] == 8 and app["process"] == 1 and app["visible"], app
assert app["reference"] != 0, app
bar = ask(do="menubar")["menus"]
assert [m["text"] for m in bar] == ["File", "Edit", "Mode"], bar
quit = bar[0]["items"][0]
assert quit["text"] == "Quit" and quit["key"] == "Ctrl+Q" and quit["enabled"], quit
assert bar[0]["rect"]["left"] == 10 and bar[0]["rect"]["top"] == 20, bar[0]
assert ask(do="capture", path=work + "/screen.png")["ok"]
assert ask(do="capture", path=work + "/frame.png", handle=frame[0]["handle"])["ok"]
assert not ask(do="capture", path=work + "/none.png", window=12345)["ok"]
assert not ask(do="nonsense")["ok"]
assert not json.loads(json.dumps(ask(do="click")))["ok"]
assert ask(do="close", handle=frame[0]["handle"])["ok"]
'
[ "$STATUS" -eq 0 ] || fail "closing the frame: qz ended with $STATUS: $(cat listing.err)"
[ "$(cat listing.out)" = "$(printf 'started\nonExit ran')" ] || fail "closing the frame: qz printed $(cat listing.out)"
pngcheck -q screen.png >/dev/null 2>&1 || fail "pngcheck refuses the screen capture"
file screen.png | grep -q "1920 x 1080" || fail "the screen capture is $(file screen.png)"
file frame.png | grep -q "800 x 600" || fail "the frame capture is $(file frame.png)"

drive menus '
windows()
bar = ask(do="menubar")["menus"]
r = bar[0]["rect"]
assert ask(do="click", x=r["left"] + 5, y=r["top"] + 5)["ok"]
# The click is routed in the main task after its answer: the menu is down soon after.
for _ in range(1200):
    item = ask(do="menubar")["menus"][0]["items"][0]
    if "rect" in item:
        break
    time.sleep(0.05)
assert "rect" in item, item
assert ask(do="click", x=item["rect"]["left"] + 5, y=item["rect"]["top"] + 5)["ok"]
'
[ "$STATUS" -eq 0 ] || fail "File, Quit: qz ended with $STATUS: $(cat menus.err)"
[ "$(cat menus.out)" = "$(printf 'started\nonExit ran')" ] || fail "File, Quit: qz printed $(cat menus.out)"

# Clicks in the application window reach the event-call method in the window's local
# coordinates, from process 1; clicks on the bar went no further (the run above wrote none).
drive clicks '
app = [w for w in windows() if w["kind_code"] == "CUST"][0]
box = app["frame"]
for i in range(5):
    assert ask(do="click", x=box["left"] + 10 + i, y=box["top"] + 22 + 20 + 2 * i)["ok"]
for _ in range(1200):
    if open(work + "/clicks.out").read().count("\n") >= 6:
        break
    time.sleep(0.05)
assert ask(do="quit")["ok"]
'
[ "$STATUS" -eq 0 ] || fail "clicks: qz ended with $STATUS: $(cat clicks.err)"
expected="$(printf 'started\n1 10 20 1\n1 11 22 1\n1 12 24 1\n1 13 26 1\n1 14 28 1\nonExit ran')"
[ "$(cat clicks.out)" = "$expected" ] || fail "clicks: qz printed $(cat clicks.out)"

drive keys '
windows()
assert ask(do="key", key=ord("q"), modifiers=["control"])["ok"]
'
[ "$STATUS" -eq 0 ] || fail "ctrl+q: qz ended with $STATUS: $(cat keys.err)"

# The application window's close box leaves application mode: the run ends.
drive closebox '
app = [w for w in windows() if w["kind_code"] == "CUST"][0]
assert ask(do="close", window=app["reference"])["ok"]
'
[ "$STATUS" -eq 0 ] || fail "the close box: qz ended with $STATUS: $(cat closebox.err)"
[ "$(cat closebox.out)" = "$(printf 'started\nonExit ran')" ] || fail "the close box: qz printed $(cat closebox.out)"

# Single-window mode ("MDI" 0 in the "QzDEBUG.INI" beside the executable): no frame; the
# application window shows its own bar on F10 only, and Escape takes it away again.
mkdir sdi
cp "$QZ" sdi/qz
printf '[TESTING]\nMDI=0\n' >sdi/QzDEBUG.INI
QZ_SAVED="$QZ"; QZ="$WORK/sdi/qz"
drive single '
listed = windows()
assert not any(w["frame_window"] for w in listed), listed
app = [w for w in listed if w["kind_code"] == "CUST"][0]
def capture(name):
    assert ask(do="capture", window=app["reference"], path=work + "/" + name)["ok"]
capture("sdi-before.png")
assert ask(do="key", key=0x10000 + 9)["ok"]
for _ in range(1200):
    if ask(do="menubar")["menus"][0]["rect"]["top"] == app["frame"]["top"] + 22:
        break
    time.sleep(0.05)
capture("sdi-bar.png")
assert ask(do="key", key=27)["ok"]
for _ in range(1200):
    capture("sdi-after.png")
    if open(work + "/sdi-after.png", "rb").read() == open(work + "/sdi-before.png", "rb").read():
        break
    time.sleep(0.05)
assert ask(do="key", key=0x10000 + 9)["ok"]
for _ in range(1200):
    bar = ask(do="menubar")["menus"]
    if bar[0]["rect"]["top"] == app["frame"]["top"] + 22:
        break
    time.sleep(0.05)
r = bar[0]["rect"]
assert ask(do="click", x=r["left"] + 5, y=r["top"] + 5)["ok"]
for _ in range(1200):
    item = ask(do="menubar")["menus"][0]["items"][0]
    if "rect" in item:
        break
    time.sleep(0.05)
assert ask(do="click", x=item["rect"]["left"] + 5, y=item["rect"]["top"] + 5)["ok"]
'
QZ="$QZ_SAVED"
[ "$STATUS" -eq 0 ] || fail "single window: qz ended with $STATUS: $(cat single.err)"
[ "$(cat single.out)" = "$(printf 'started\nonExit ran')" ] || fail "single window: qz printed $(cat single.out)"
pixel() { convert "$1" -crop 1x1+5+25 txt:- | grep -o '#[0-9A-F]\{6\}'; }
[ "$(pixel sdi-before.png)" = "#ECECEC" ] || fail "before F10 the window shows $(pixel sdi-before.png)"
[ "$(pixel sdi-bar.png)" = "#F0F0F0" ] || fail "after F10 the window shows $(pixel sdi-bar.png), no bar"
[ "$(pixel sdi-after.png)" = "#ECECEC" ] || fail "after Escape the window shows $(pixel sdi-after.png)"

# A path taken by another file is refused: the run does not start.
echo keep >taken.txt
QZ_CONTROL="$WORK/taken.txt" "$QZ" out/Shop.qzbase >taken.out 2>taken.err && fail "a channel over a file started"
[ "$(cat taken.txt)" = "keep" ] || fail "the file under the channel's path was touched"
# The socket is the user's own.
[ ! -e c.sock ] || fail "the socket outlived the run"

[ "$failures" -eq 0 ] && echo "1 passed, 0 failed" || echo "0 passed, $failures failed"
exit "$failures"
