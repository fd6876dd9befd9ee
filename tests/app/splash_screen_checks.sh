#!/usr/bin/env bash
# The splash screen from outside, headless on the control channel: the application window
# shows the current menu bar's picture (bar 1 red.png, 60 by 40, in the middle of the window)
# and, once File, Second bar (Ctrl+B) selected bar 2, bar 2's blue.png instead. A
# bar's picture larger than the window is scaled down to fit it.
# usage: splash_screen_checks.sh QZ QZAPP EXAMPLES_DIR FIXTURE_DIR
set -euo pipefail
source "$(dirname "$(realpath "${BASH_SOURCE[0]}")")/../support/qzcontrol.sh"
QZ="$(realpath "$1")"
QZAPP="$(realpath "$2")"
EXAMPLES="$(realpath "$3")"
FIXTURE="$(realpath "$4")"
if ! command -v convert >/dev/null; then
  echo "skipped: ImageMagick's convert is missing"; exit 0
fi
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"

cp -r "$EXAMPLES/shop" src
rm -f src/expected.txt src/database/onStartup.qzm
cp -r "$FIXTURE/." src/
mkdir -p src/Resources
convert -size 60x40 xc:'#FF0000' src/Resources/red.png
convert -size 4000x40 xc:'#0000FF' src/Resources/blue.png
"$QZAPP" build src out >build.txt 2>&1 || { echo "FAIL: qzapp build: $(cat build.txt)"; exit 1; }
export XDG_CONFIG_HOME="$WORK/config" XDG_STATE_HOME="$WORK/state" XDG_DATA_HOME="$WORK/data"

QZ_CONTROL="$WORK/c.sock" "$QZ" out/Shop.qzbase >qz.out 2>qz.err &
PID=$!
( sleep 60; kill -KILL $PID ) >/dev/null 2>&1 &
GUARD=$!
/usr/bin/python3 - "$WORK/c.sock" "$WORK" <<'PYEOF' || { echo "FAIL: the client failed: $(cat qz.err)"; kill -KILL $PID 2>/dev/null; exit 1; }
import re, sys, time
from qzcontrol import connect, pixel
path, work = sys.argv[1], sys.argv[2]
ask = connect(path).ask
RED, BLUE, GREY = (255, 0, 0), (0, 0, 255), (236, 236, 236)

def splash():
    for _ in range(1200):
        for w in ask(do="windows")["windows"]:
            if w["kind_code"] == "CUST" and w["visible"]:
                return w
        time.sleep(0.05)
    raise AssertionError("no application window")

def shot(window, name):
    # The capture holds the frame: a point of the content is offset by the title bar.
    png = "%s/%s.png" % (work, name)
    assert ask(do="capture", window=window["reference"], path=png)["ok"]
    frame, content = window["frame"], window["content"]
    def at(x, y):
        # "srgb(r,g,b)" or, with alpha, "srgba(r,g,b,a)": the colour without alpha.
        named = pixel(png, round(content["left"] - frame["left"] + x), round(content["top"] - frame["top"] + y))
        return tuple(int(v) for v in re.findall(r"[\d.]+", named)[:3])
    return at

window = splash()
w, h = window["content"]["width"], window["content"]["height"]
at = shot(window, "first")
assert at(w // 2, h // 2) == RED, at(w // 2, h // 2)
# Red.png at its own size: 60 by 40 in the middle, the splash colour round it.
assert at(w // 2 - 35, h // 2) == GREY, at(w // 2 - 35, h // 2)
assert at(w // 2, h // 2 - 25) == GREY, at(w // 2, h // 2 - 25)
assert ask(do="key", key=ord("b"), modifiers=["control"])["ok"]
start = time.time()
while True:
    at = shot(splash(), "second")
    if at(w // 2, h // 2) == BLUE:
        break
    assert time.time() - start < 5, "the splash screen still shows %s" % (at(w // 2, h // 2),)
    time.sleep(0.1)
# Blue.png, 100 times as wide as high, scaled down to the window's width.
assert at(3, h // 2) == BLUE, at(3, h // 2)
assert at(w // 2, h // 2 - 8) == GREY, at(w // 2, h // 2 - 8)
ask(do="quit")
PYEOF
STATUS=0; wait $PID || STATUS=$?
kill $GUARD 2>/dev/null || true
grep -qx "second bar" qz.out || { echo "FAIL: File, Second bar did not run: $(cat qz.out) $(cat qz.err)"; exit 1; }
[ "$STATUS" -eq 0 ] || { echo "FAIL: qz ended with $STATUS: $(cat qz.err)"; exit 1; }
echo "splash screen checks passed"
