#!/usr/bin/env bash
# The splash screen from outside, headless on the control channel: the application window
# shows the current menu bar's picture (bar 1 red.png, 60 by 40, in the middle of the window)
# and, once File, Second bar (Ctrl+B) selected bar 2, bar 2's blue.png within a second. A
# bar's picture larger than the window is scaled down to fit it.
# usage: splash_screen_checks.sh QZ QZAPP EXAMPLES_DIR FIXTURE_DIR
set -euo pipefail
source "$(dirname "$(realpath "${BASH_SOURCE[0]}")")/../support/qzcontrol.sh"
QZ="$(realpath "$1")"
QZAPP="$(realpath "$2")"
EXAMPLES="$(realpath "$3")"
FIXTURE="$(realpath "$4")"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"

cp -r "$EXAMPLES/shop" src
rm -f src/expected.txt src/database/onStartup.qzm
cp -r "$FIXTURE/." src/
mkdir -p src/Resources
# Plain colour PNGs, written with the standard library only.
/usr/bin/python3 - src/Resources <<'PYEOF'
import struct, sys, zlib
def png(path, width, height, rgb):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    rows = b"".join(b"\0" + bytes(rgb) * width for _ in range(height))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))
png(sys.argv[1] + "/red.png", 60, 40, (255, 0, 0))
png(sys.argv[1] + "/blue.png", 4000, 40, (0, 0, 255))
PYEOF
"$QZAPP" build src out >build.txt 2>&1 || { echo "FAIL: qzapp build: $(cat build.txt)"; exit 1; }
export XDG_CONFIG_HOME="$WORK/config" XDG_STATE_HOME="$WORK/state" XDG_DATA_HOME="$WORK/data"

QZ_CONTROL="$WORK/c.sock" "$QZ" out/Shop.qzbase >qz.out 2>qz.err &
PID=$!
( sleep 60; kill -KILL $PID ) >/dev/null 2>&1 &
GUARD=$!
/usr/bin/python3 - "$WORK/c.sock" "$WORK" <<'PYEOF' || { echo "FAIL: the client failed: $(cat qz.err)"; kill -KILL $PID 2>/dev/null; exit 1; }
import struct, sys, time, zlib
from qzcontrol import connect
path, work = sys.argv[1], sys.argv[2]
ask = connect(path).ask

def pixels(png):
    # The capture's RGBA rows (8-bit colour, filters undone).
    data = open(png, "rb").read()
    pos, idat, width, height = 8, b"", 0, 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and colour in (2, 6), (depth, colour)
            channels = 4 if colour == 6 else 3
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw, stride, rows, prev = zlib.decompress(idat), width * channels, [], bytearray(width * channels)
    for y in range(height):
        f, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b, c = prev[i], prev[i - channels] if i >= channels else 0
            p = a + b - c
            pred = [0, a, b, (a + b) // 2, a if abs(p - a) <= abs(p - b) and abs(p - a) <= abs(p - c) else b if abs(p - b) <= abs(p - c) else c][f]
            line[i] = (line[i] + pred) & 0xFF
        rows.append([tuple(line[x * channels:x * channels + 3]) for x in range(width)])
        prev = line
    return rows

def splash():
    for _ in range(1200):
        for w in ask(do="windows")["windows"]:
            if w["kind_code"] == "CUST" and w["visible"]:
                return w
        time.sleep(0.05)
    raise AssertionError("no application window")

def shot(window, name):
    png = "%s/%s.png" % (work, name)
    assert ask(do="capture", window=window["reference"], path=png)["ok"]
    rows = pixels(png)
    # The content is the capture's bottom part, as wide as the frame.
    height = round(window["content"]["height"])
    return rows[len(rows) - height:]

window = splash()
rows = shot(window, "first")
h, w = len(rows), len(rows[0])
assert rows[h // 2][w // 2] == (255, 0, 0), rows[h // 2][w // 2]
# Red.png at its own size: 60 by 40 in the middle, the splash colour round it.
assert rows[h // 2][w // 2 - 35] == (236, 236, 236), rows[h // 2][w // 2 - 35]
assert rows[h // 2 - 25][w // 2] == (236, 236, 236), rows[h // 2 - 25][w // 2]
assert ask(do="key", key=ord("b"), modifiers=["control"])["ok"]
start = time.time()
while True:
    rows = shot(splash(), "second")
    if rows[h // 2][w // 2] == (0, 0, 255):
        break
    assert time.time() - start < 5, "the splash screen still shows %s" % (rows[h // 2][w // 2],)
    time.sleep(0.1)
# Blue.png, 100 times as wide as high, scaled down to the window's width.
assert rows[h // 2][3] == (0, 0, 255), rows[h // 2][3]
assert rows[h // 2 - 8][w // 2] == (236, 236, 236), rows[h // 2 - 8][w // 2]
ask(do="quit")
PYEOF
STATUS=0; wait $PID || STATUS=$?
kill $GUARD 2>/dev/null || true
grep -qx "second bar" qz.out || { echo "FAIL: File, Second bar did not run: $(cat qz.out) $(cat qz.err)"; exit 1; }
[ "$STATUS" -eq 0 ] || { echo "FAIL: qz ended with $STATUS: $(cat qz.err)"; exit 1; }
echo "splash screen checks passed"
