#!/usr/bin/env bash
# The shop with a menu bar of its own (tests/fixtures/appmode over the example), run on a
# display under its own Xvfb with the SDL backend, as a new user meets it: the Customers list
# that the start-up opens shows its rows in front of the application window (probed on a
# screenshot of the root window); File's separator is drawn as a line; Escape closes the open
# menu; File, Customers opens the list again in a process of its own, while which the
# channel's "menubar" still lists the bar, also after it closed, Ctrl+N opens it again and
# Ctrl+Q quits with the exit method run; File,
# Halve (a text divided by 2) shows the error dialog with its method and line, whose Abort
# ends the method, and the run ends with status 1; the frame moved by the display is saved where it was moved to.
# usage: application_menus_display_checks.sh QZ QZAPP EXAMPLES_DIR FIXTURE_DIR
set -euo pipefail
source "$(dirname "$(realpath "${BASH_SOURCE[0]}")")/../support/qzcontrol.sh"
QZ="$(realpath "$1")"
QZAPP="$(realpath "$2")"
EXAMPLES="$(realpath "$3")"
FIXTURE="$(realpath "$4")"
if ! command -v Xvfb >/dev/null || ! command -v xdotool >/dev/null || ! command -v import >/dev/null || ! command -v compare >/dev/null; then
  echo "skipped: Xvfb, xdotool or ImageMagick's import is missing"; exit 0
fi
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"

cp -r "$EXAMPLES/shop" src
rm -f src/expected.txt
cp -r "$FIXTURE/." src/
"$QZAPP" build src out >build.txt 2>&1 || { echo "FAIL: qzapp build: $(cat build.txt)"; exit 1; }

cat >display.sh <<'INNER'
set -uo pipefail
QZ="$1"; APP="$2"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
source "$QZ_SUPPORT/qzcontrol.sh"
qz_display_env '{"bounds":{"left":10,"top":20,"width":1000,"height":700}}'
MDI="$XDG_CONFIG_HOME/qz/Qz Window Bounds v17/MDI.json"

# The channel's client: "wait-list" waits for the Customers rows (the count of the list
# windows given), "menu N" prints the point of the bar's menu N, "item N I" that of its item I
# once the menu is down, "row N I" the rectangle of item I as WxH+X+Y, "bar" the menus' titles,
# "closed N" waits for menu N to be up again, "list" the first list window's content rectangle,
# "wait-fewer N" waits for N list windows left, "error" prints the point of the error dialog's
# "bAbort" and the place the dialog names.
cat >ask.py <<'PYEOF'
import sys, time
from qzcontrol import connect
ask = connect(sys.argv[1], tries=1).ask
step, args = sys.argv[2], [int(a) for a in sys.argv[3:]]
def lists():
    return [w for w in ask(do="windows")["windows"] if w["title"] == "Customers" and w["visible"]]
for _ in range(1200):
    if step == "wait-list" and len(lists()) >= args[0]:
        break
    if step == "list" and lists():
        c = lists()[0]["content"]
        print("%d %d %d %d" % (c["left"], c["top"], c["width"], c["height"])); break
    if step == "bar":
        print(" ".join(m["text"] for m in ask(do="menubar")["menus"])); break
    if step == "menu":
        r = ask(do="menubar")["menus"][args[0]]["rect"]
        print("%d %d" % (r["left"] + 5, r["top"] + 5)); break
    if step in ("item", "row"):
        item = ask(do="menubar")["menus"][args[0]]["items"][args[1]]
        if "rect" in item:
            r = item["rect"]
            if step == "item":
                print("%d %d" % (r["left"] + 5, r["top"] + 5))
            else:
                print("%dx%d+%d+%d" % (r["width"], r["height"], r["left"], r["top"]))
            break
    if step == "wait-fewer" and len(lists()) == args[0]:
        break
    if step == "closed" and "rect" not in ask(do="menubar")["menus"][args[0]]["items"][0]:
        break
    if step == "error":
        shown = [w for w in ask(do="windows")["windows"] if w["title"] == "Error" and w["visible"]]
        objects = {o["name"]: o for o in ask(do="objects", window=shown[0]["reference"])["objects"]} if shown else {}
        if "bAbort" in objects:
            r = objects["bAbort"]["rect"]
            print("%d %d %s" % ((r["left"] + r["right"]) / 2, (r["top"] + r["bottom"]) / 2, objects["MESS_Location"]["value"])); break
    time.sleep(0.05)
else:
    sys.exit("%s %s: not reached" % (step, args))
PYEOF
ask() { /usr/bin/python3 ask.py "$PWD/c.sock" "$@"; }
# Starts qz on the display and waits for its frame and the start-up's list; sets PID and W.
start() {
  rm -f c.sock
  QZ_DISPLAY=sdl QZ_CONTROL="$PWD/c.sock" "$QZ" "$APP" >"out$1.txt" 2>"err$1.txt" &
  PID=$!
  qz_wait_frame Shop $PID 10
  [ -n "$W" ] || { fail "run $1: no frame named Shop: $(cat "err$1.txt")"; return 1; }
  ask wait-list 1 || { fail "run $1: the start-up's list did not open"; return 1; }
}
finish() { qz_finish $PID; }
click() { xdotool mousemove $1 $2 click 1; }

if start 1; then
  # The list's first row (Ada, the first name of the start-up's customers) is drawn on the
  # display: its name's text is dark there, over the list's white.
  read -r left top width height <<<"$(ask list)"
  sleep 0.5
  import -window root first.png
  convert first.png -crop "140x20+$((left + 10))+$((top + 31))" +repage -format '%[fx:minima]' info: >row.txt
  awk '{ exit !($1 < 0.3) }' row.txt || fail "the Customers list's first row shows no text on the display (darkest $(cat row.txt))"
  # File's separator is a line: its row is white but for the line across its middle.
  click $(ask menu 0)
  area="$(ask row 0 1)"
  sleep 0.3
  import -window root menu.png
  IFS='x+' read -r rw rh rx ry <<<"$area"
  convert menu.png -crop "$((rw - 8))x${rh}+$((rx + 4))+${ry}" +repage shown-row.png
  convert -size "$((rw - 8))x${rh}" xc:white -fill '#9A9A9A' -draw "rectangle 0,$((rh / 2)) $((rw - 9)),$((rh / 2))" line.png
  diff="$(compare -metric AE shown-row.png line.png null: 2>&1 || true)"
  [ "$diff" = "0" ] || fail "File's separator is not drawn as a line ($diff pixels differ)"
  # Escape closes the open menu; the list behind it stays.
  xdotool key Escape
  ask closed 0 || fail "Escape left File open"
  [ "$(ask wait-list 1; echo $?)" = "0" ] || fail "Escape closed the list behind the menu"
  # File, Customers: the list again, in a process of its own, in front.
  click $(ask menu 0)
  click $(ask item 0 0)
  ask wait-list 2 || fail "File, Customers opened no list"
  [ "$(ask bar)" = "File Edit" ] || fail "with the menu's list in front the bar lists '$(ask bar)'"
  # Cancelled with Escape, it leaves the bar as it was; Ctrl+N opens it again.
  xdotool key Escape
  ask wait-fewer 1 || fail "Escape did not cancel the menu's list"
  [ "$(ask bar)" = "File Edit" ] || fail "after the menu's list closed the bar lists '$(ask bar)'"
  xdotool key ctrl+n
  ask wait-list 2 || fail "Ctrl+N opened no list"
  xdotool key ctrl+q
fi
finish
[ "$STATUS" -eq 0 ] || fail "Customers, then ctrl+q: qz ended with $STATUS: $(cat err1.txt)"
grep -qx "onExit ran" out1.txt || fail "Customers, then ctrl+q: the exit method did not run: $(cat out1.txt)"

# File, Halve: the error dialog names the method and line; its Abort ends the method, and the
# run ends with status 1.
if start 2; then
  click $(ask menu 0)
  click $(ask item 0 2)
  read -r ax ay place <<<"$(ask error)"
  [ "$place" = "Halve_text, line 3" ] || fail "Halve: the error dialog names '$place'"
  click "$ax" "$ay"
  sleep 0.3
  xdotool key ctrl+q
fi
finish
[ "$STATUS" -eq 1 ] || fail "Halve: qz ended with $STATUS: $(cat err2.txt)"
grep -q "halved" out2.txt && fail "Halve: the method went on after its error"

# The display moves the frame: the run follows, and saves the new place.
if start 3; then
  xdotool windowmove "$W" 60 70
  for _ in $(seq 200); do xwininfo -id "$W" | grep -qF "Absolute upper-left X:  60" && break; sleep 0.05; done
  sleep 0.3
  click $(ask menu 0)
  xdotool key Escape
  xwininfo -id "$W" | grep -qF "Absolute upper-left X:  60" || fail "the moved frame went back at the next menu"
  xdotool key ctrl+q
fi
finish
[ "$STATUS" -eq 0 ] || fail "moved: qz ended with $STATUS: $(cat err3.txt)"
grep -q '"left":60' "$MDI" && grep -q '"top":70' "$MDI" || fail "MDI.json keeps the old place: $(cat "$MDI")"
exit $failures
INNER

status=0
"$QZ_SUPPORT/qz_xvfb_run" "-screen 0 1920x1080x24" bash display.sh "$QZ" "$WORK/out/Shop.qzbase" || status=$?
[ "$status" -eq 0 ] && echo "1 passed, 0 failed" || echo "0 passed, 1 failed"
exit "$status"
