#!/usr/bin/env bash
# The menus of a built application, from outside: qzapp builds the fixture's menus.xml into
# 'LIBA', 'BAQz' and 'MENQ' resources, extracts them back and prints them as JSON (the same
# after a round trip); a run headless on its control channel shows the bar "Main" and runs
# the Report item's method from clicks, Report apart in a new process, the Format item titled
# by its action and opening the 18 font sizes (in the working copy), the bar's states as the "menus" command writes
# them (Edit's separators, Quit disabled as stored, so that closing the frame leaves the run
# going), Copy with no window changes nothing, the
# older action code 27 quits, Mode/Design ends the run after the exit method; in the fixture
# with the popups/ files over it, Mode/Pop up shows a pop-up of titles and one of a menu made
# by code, each chosen on the channel, and the method reads its choices and the menu choice
# that ran it; Mode/Barred form runs a dialog whose form names the bar "Second", whose menu
# joins the bar while the form runs (not while a dialog nested in it runs) and leaves with it;
# on a display
# under Xvfb the shortcut runs Report and clicks open the sizes' sub-menu, shown as captured.
# Titles given as character data in menus.xml (the item Leave, the menu Format) are built,
# extracted and shown as titles.
# usage: menus_checks.sh QZ QZAPP FIXTURE_DIR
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

"$QZAPP" build "$FIXTURE" out >build.txt 2>&1 || { echo "FAIL: qzapp build: $(cat build.txt)"; exit 1; }
APP="$WORK/out/MenuShop.qzbase"
STRUCTURE="$APP/MenuShop.QzB"
"$QZAPP" res list "$STRUCTURE" >res.txt
grep -qP '^LIBA\t0\t8\t' res.txt || fail "no 8-byte LIBA: $(cat res.txt)"
grep -qP '^BAQz\t1\t.*\tMain$' res.txt || fail "no BAQz 1 named Main: $(cat res.txt)"
[ "$(grep -c '^MENQ' res.txt)" -eq 5 ] || fail "not one MENQ per menu: $(cat res.txt)"
[ "$("$QZAPP" res get "$STRUCTURE" LIBA 0 | wc -c)" -eq 8 ] || fail "LIBA is not 8 bytes"

"$QZAPP" menus "$STRUCTURE" >first.json
"$QZAPP" extract "$STRUCTURE" extracted >extract.txt 2>&1 || fail "qzapp extract: $(cat extract.txt)"
xmllint --noout extracted/menus.xml || fail "xmllint refuses the extracted menus.xml"
# The titles given as character data come back as the titles' attributes.
[ "$(xmllint --xpath 'count(//Menu/MenuItem[@String="Leave"])' extracted/menus.xml)" = "1" ] ||
  fail "the item titled by character data is not extracted: $(cat extracted/menus.xml)"
[ "$(xmllint --xpath 'count(//Menu/CustomData[@DistantName="Format"])' extracted/menus.xml)" = "1" ] ||
  fail "the menu titled by character data is not extracted: $(cat extracted/menus.xml)"
"$QZAPP" build extracted again >rebuild.txt 2>&1 || fail "qzapp build of the extraction: $(cat rebuild.txt)"
"$QZAPP" menus again/MenuShop.qzbase/MenuShop.QzB >second.json
diff first.json second.json >/dev/null || fail "the round trip changed the menus: $(diff first.json second.json)"
/usr/bin/python3 - first.json <<'PYEOF' || fail "the menus' JSON is not as built"
import json, sys
menus = json.load(open(sys.argv[1]))
bar = menus["menuBars"][0]
assert bar["id"] == 1 and bar["title"] == "Main", bar
by_link = {m["link"]: m for m in menus["menus"]}
assert [by_link[i["link"]]["title"] for i in bar["items"]] == ["File", "Tools", "Format", "Edit", "Mode"], bar
tools = by_link[bar["items"][1]["link"]]["items"]
report = tools[0]
assert report["method"] == "Shop_report" and report["shortcutKey"] == "R" and report["shortcutAccel"] is True, report
assert tools[1]["isSeparator"] is True, tools[1]
assert tools[2]["action"] == "copy", tools[2]
assert tools[3]["title"] == "Leave" and tools[3]["action"] == "quit", tools[3]
assert tools[4]["method"] == "Shop_report_apart", tools[4]
PYEOF

export XDG_CONFIG_HOME="$WORK/config" XDG_STATE_HOME="$WORK/state" XDG_DATA_HOME="$WORK/data"

# Runs qz on the channel with the client's steps; sets STATUS.
drive() {
  local name="$1" steps="$2"
  rm -f c.sock
  (cd "$APP" && QZ_CONTROL="$WORK/c.sock" exec "$QZ" "$APP") >"$name.out" 2>"$name.err" &
  local pid=$!
  ( sleep 60; kill -KILL $pid ) >/dev/null 2>&1 &
  local guard=$!
  /usr/bin/python3 - "$WORK/c.sock" "$APP" <<PYEOF || fail "$name: the client failed"
import json, os, sys, time
from qzcontrol import connect
path, app = sys.argv[1], sys.argv[2]
ask = connect(path).ask
for _ in range(1200):
    if any(w["kind_code"] == "CUST" for w in ask(do="windows")["windows"]):
        break
    time.sleep(0.05)
def choose(menu, item):
    r = ask(do="menubar")["menus"][menu]["rect"]
    assert ask(do="click", x=r["left"] + 5, y=r["top"] + 5)["ok"]
    for _ in range(1200):
        shown = ask(do="menubar")["menus"][menu]["items"][item]
        if "rect" in shown:
            break
        time.sleep(0.05)
    assert ask(do="click", x=shown["rect"]["left"] + 5, y=shown["rect"]["top"] + 5)["ok"]
def written(name):
    path = os.path.join(app, name)
    for _ in range(1200):
        if os.path.exists(path) and open(path).read():
            break
        time.sleep(0.05)
    return open(path, encoding="utf-8-sig").read()
$steps
PYEOF
  STATUS=0; wait $pid || STATUS=$?
  kill $guard 2>/dev/null || true
}

drive clicks '
bar = ask(do="menubar")["menus"]
assert [m["text"] for m in bar][-5:] == ["File", "Tools", "Format", "Edit", "Mode"], bar
assert [i["text"] for i in bar[1]["items"]] == ["Report", "-", "Copy", "Leave", "Report apart"], bar[1]
# The separator is a line (drawn as one), no item to choose.
assert [i["separator"] for i in bar[1]["items"]] == [False, True, False, False, False], bar[1]
assert bar[1]["items"][1]["enabled"] is False, bar[1]
assert [i["text"] for i in bar[2]["items"]] == ["Size"], bar[2]  # titled by its action
sizes = ["8", "9", "10", "11", "12", "13", "14", "16", "18", "20", "22", "24", "26", "28", "32", "36", "48", "72"]
assert [i["text"] for i in bar[2]["items"][0]["subitems"]] == sizes, bar[2]
choose(1, 0)
report = os.path.join(app, "report.txt")
for _ in range(1200):
    if os.path.exists(report) and open(report).read():
        break
    time.sleep(0.05)
assert open(report, encoding="utf-8-sig").read() == "process_current 1", open(report).read()
# In a process of its own: a number above the first.
choose(1, 4)
apart = os.path.join(app, "report_apart.txt")
for _ in range(1200):
    if os.path.exists(apart) and open(apart).read():
        break
    time.sleep(0.05)
text = open(apart, encoding="utf-8-sig").read()
assert text.startswith("process_current ") and int(text.split()[1]) > 1, text
choose(1, 2)
time.sleep(0.3)
assert ask(do="windows")["ok"]
# Format, then Size: the sub-menu of the 18 sizes opens beside it; 12 routes its action.
choose(2, 0)
for _ in range(1200):
    size = ask(do="menubar")["menus"][2]["items"][0]
    if "rect" in size["subitems"][0]:
        break
    time.sleep(0.05)
assert [i["text"] for i in size["subitems"]] == sizes, size
twelve = size["subitems"][4]["rect"]
assert twelve["left"] >= size["rect"]["left"] + size["rect"]["width"] - 1, (twelve, size["rect"])
assert ask(do="click", x=twelve["left"] + 5, y=twelve["top"] + 5)["ok"]
time.sleep(0.2)
assert "rect" not in ask(do="menubar")["menus"][2]["items"][0]["subitems"][0], "the menus close on the choice"
# The bar with its states: nobody answers Copy (disabled, shown); Leave keeps its own flag.
menu = ask(do="menus")["menu"]
def counted(m):
    assert m["nbitems"] == len(m["items"]), m
    for i in m["items"]:
        if "submenu" in i:
            assert i["submenu"]["type"] == "submenu", i
            counted(i["submenu"])
counted(menu)
tools = menu["items"][1]["submenu"]["items"]
assert [i["title"] for i in tools] == ["Report", "", "Copy", "Leave", "Report apart"], tools
assert tools[2]["enabled"] is False and tools[2]["visible"] is True, tools[2]
assert tools[3]["enabled"] is True and tools[3]["action"] == "quit", tools[3]
assert tools[1]["visible"] is True, tools[1]
assert menu["items"][2]["submenu"]["items"][0]["title"] == "Size", menu["items"][2]
sizes = menu["items"][2]["submenu"]["items"][0]["submenu"]["items"]
assert [i["title"] for i in sizes] == ["8", "9", "10", "11", "12", "13", "14", "16", "18", "20", "22", "24", "26", "28", "32", "36", "48", "72"], sizes
assert sizes[0]["action"] == "fontSize?value=8pt", sizes[0]
quit_item = menu["items"][0]["submenu"]["items"][0]
assert quit_item["action"] == "quit" and quit_item["enabled"] is False, quit_item
edit = menu["items"][3]["submenu"]["items"]
assert [i["visible"] for i in edit] == [False, True, True, False, True, False], edit
assert edit[1]["enabled"] is False and edit[4]["enabled"] is False, edit
assert edit[4]["title"] == "Paste", edit[4]
assert ask(do="quit")["ok"]
'
[ "$STATUS" -eq 0 ] || fail "Report and Copy: qz ended with $STATUS: $(cat clicks.err)"
[ "$(cat clicks.out)" = "$(printf 'started\nreport by process 1')" ] || fail "Report and Copy: qz printed $(cat clicks.out)"

drive older '
choose(1, 3)
# The quit action ends the run: the channel closes with it.
try:
    for _ in range(400):
        ask(do="windows")
        time.sleep(0.05)
    raise AssertionError("the run goes on")
except (OSError, ValueError):
    pass
'
[ "$STATUS" -eq 0 ] || fail "Leave (older code 27): qz ended with $STATUS: $(cat older.err)"

# Without Leave, the only Quit item is File's, stored disabled: closing the frame leaves the
# run going (the Report chosen after it runs, in the same process's turn); the channel's quit
# ends it.
cp -r "$FIXTURE" noleave-src
grep -v -e '"Leave"' -e 'CDATA\[Leave\]' "$FIXTURE/menus.xml" >noleave-src/menus.xml
"$QZAPP" build noleave-src noleave-out >noleave-build.txt 2>&1 || fail "qzapp build without Leave: $(cat noleave-build.txt)"
MAIN_APP="$APP"
APP="$WORK/noleave-out/MenuShop.qzbase"
drive closed '
frame = [w for w in ask(do="windows")["windows"] if w["frame_window"]][0]
assert ask(do="close", handle=frame["handle"])["ok"]
choose(1, 0)
assert written("report.txt") == "process_current 1", "Report did not run after the close"
assert ask(do="windows")["ok"]
assert ask(do="quit")["ok"]
'
[ "$STATUS" -eq 0 ] || fail "closing the frame with Quit disabled: qz ended with $STATUS: $(cat closed.err)"
APP="$MAIN_APP"

rm -f "$APP/exit.txt"
drive design '
choose(4, 0)
# No design environment: the run ends, the exit method first.
try:
    for _ in range(400):
        ask(do="windows")
        time.sleep(0.05)
    raise AssertionError("the run goes on")
except (OSError, ValueError):
    pass
'
[ "$STATUS" -eq 0 ] || fail "Mode/Design: qz ended with $STATUS: $(cat design.err)"
[ "$(cat "$APP/exit.txt" 2>/dev/null | tr -d '\357\273\277')" = "exit ran" ] || fail "Mode/Design: the exit method did not run"

# The fixture with the pop-ups' items, the dialog's form and the bar "Second".
cp -r "$FIXTURE" popups-src
cp -r "$FIXTURE/../popups/." popups-src/
"$QZAPP" build popups-src popups-out >popups-build.txt 2>&1 || fail "qzapp build of the pop-ups' fixture: $(cat popups-build.txt)"
MAIN_APP="$APP"
APP="$WORK/popups-out/MenuShop.qzbase"
drive popups '
def pick(text):
    for _ in range(1200):
        levels = ask(do="contextual")["levels"]
        if levels and any(i["text"] == text for i in levels[0]["items"]):
            break
        time.sleep(0.05)
    rows = [i for i in levels[0]["items"] if i["text"] == text]
    assert rows, levels
    assert ask(do="click", x=rows[0]["rect"]["left"] + 5, y=rows[0]["rect"]["top"] + 5)["ok"]
# Mode, then Pop up: the titles pop up, Beta is item 2; then the menu made by code, whose Two
# has the reference "second"; the method ran as Mode (5) item 2 and sees the 5 menus of the
# bar, the second Tools with its 5 items.
choose(4, 1)
pick("Beta")
pick("Two")
assert written("popup.txt") == "popup 2 second last %d bar 5 Tools 5" % (5 * 65536 + 2), written("popup.txt")
# Mode, then Barred form: while its dialog runs the bar "Second" joins with Extra; accepted,
# its bar goes.
choose(4, 2)
for _ in range(1200):
    bar = ask(do="menubar")["menus"]
    if bar[-1]["text"] == "Extra":
        break
    time.sleep(0.05)
assert [m["text"] for m in bar][-6:] == ["File", "Tools", "Format", "Edit", "Mode", "Extra"], bar
assert [i["text"] for i in bar[-1]["items"]] == ["Extra item"], bar[-1]
dialog = [w for w in ask(do="windows")["windows"] if w["title"] == "Barred"][0]["content"]
# Its Inner button runs a dialog whose form names no bar: Extra goes while it runs and comes
# back when it is accepted.
assert ask(do="click", x=dialog["left"] + 30, y=dialog["top"] + 90)["ok"]
for _ in range(1200):
    plain = [w for w in ask(do="windows")["windows"] if w["title"] == "Plain"]
    if plain:
        break
    time.sleep(0.05)
def last_menu(text):
    for _ in range(1200):
        if [m["text"] for m in ask(do="menubar")["menus"]][-1] == text:
            return True
        time.sleep(0.05)
    return False
assert last_menu("Mode"), ask(do="menubar")
assert ask(do="click", x=plain[0]["content"]["left"] + 70, y=plain[0]["content"]["top"] + 70)["ok"]
for _ in range(1200):
    if not [w for w in ask(do="windows")["windows"] if w["title"] == "Plain"]:
        break
    time.sleep(0.05)
assert last_menu("Extra"), ask(do="menubar")
assert ask(do="click", x=dialog["left"] + 130, y=dialog["top"] + 90)["ok"]
assert written("form.txt") == "form 1", written("form.txt")
assert last_menu("Mode"), ask(do="menubar")
assert ask(do="quit")["ok"]
'
[ "$STATUS" -eq 0 ] || fail "Pop up and Barred form: qz ended with $STATUS: $(cat popups.err)"

APP="$MAIN_APP"

if command -v Xvfb >/dev/null && command -v xdotool >/dev/null; then
  rm -f "$APP/report.txt"
  cat >display.sh <<'INNER'
set -uo pipefail
QZ="$1"; APP="$2"
export XDG_RUNTIME_DIR="$PWD/runtime" ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
(cd "$APP" && QZ_DISPLAY=sdl QZ_CONTROL="$PWD/../../d.sock" exec "$QZ" "$APP") >display.out 2>display.err &
PID=$!
for _ in $(seq 600); do grep -q started display.out && break; kill -0 $PID 2>/dev/null || break; sleep 0.05; done
# The frame is found once the same window stays shown (the display may make one and replace
# it while placing it).
W=""
for _ in $(seq 600); do
  found="$(xdotool search --onlyvisible --name '^MenuShop$' 2>/dev/null | tail -1)"
  if [ -n "$found" ] && [ "$found" = "$W" ] && xwininfo -id "$W" >/dev/null 2>&1; then break; fi
  W="$found"
  kill -0 $PID 2>/dev/null || break; sleep 0.1
done
[ -n "$W" ] || { echo "no window: $(cat display.err)"; exit 1; }
xdotool mousemove --window "$W" 300 300 click 1
xdotool key --window "$W" ctrl+r
for _ in $(seq 600); do [ -s "$APP/report.txt" ] && break; sleep 0.05; done
[ -s "$APP/report.txt" ] || { echo "ctrl+r wrote no report: $(cat display.out display.err)"; kill $PID; exit 1; }
# Format, then Size, clicked on the display: the sizes' sub-menu shows beside Size, and what
# the display shows of the frame there is what the run's own capture of it holds.
cat >ask.py <<'PYEOF'
import json, sys, time
from qzcontrol import connect
ask = connect(sys.argv[1], tries=1).ask
def point(r):
    return "%d %d" % (r["left"] + 5, r["top"] + 5)
step = sys.argv[2]
for _ in range(200):
    format_menu = ask(do="menubar")["menus"][2]
    size = format_menu["items"][0]
    if step == "title":
        print(point(format_menu["rect"])); break
    if step == "size" and "rect" in size:
        print(point(size["rect"])); break
    if step == "capture" and "rect" in size["subitems"][0]:
        frame = [w for w in ask(do="windows")["windows"] if w["frame_window"]][0]
        assert ask(do="capture", handle=frame["handle"], path=sys.argv[3])["ok"]
        first, last = size["subitems"][0]["rect"], size["subitems"][-1]["rect"]
        print("%dx%d+%d+%d" % (first["width"], last["top"] + last["height"] - first["top"], first["left"], first["top"])); break
    time.sleep(0.05)
else:
    sys.exit("the menus did not open (%s)" % step)
PYEOF
SOCK="$APP/../../d.sock"
xdotool mousemove --window "$W" $(/usr/bin/python3 ask.py "$SOCK" title) click 1
xdotool mousemove --window "$W" $(/usr/bin/python3 ask.py "$SOCK" size) click 1
AREA="$(/usr/bin/python3 ask.py "$SOCK" capture "$PWD/frame.png")" || { echo "the size sub-menu did not show"; kill $PID; exit 1; }
import -window "$W" shown.png
convert shown.png -crop "$AREA" +repage shown-menu.png
convert frame.png -crop "$AREA" +repage frame-menu.png
diff="$(compare -metric AE shown-menu.png frame-menu.png null: 2>&1 || true)"
[ "$diff" = "0" ] || { echo "the sub-menu on the display differs from the run's capture by $diff pixels"; kill $PID; exit 1; }
# The sizes' texts are drawn there: its darkest pixels are the text's.
convert shown-menu.png -format '%[fx:minima]' info: >darkest.txt
awk '{ exit !($1 < 0.3) }' darkest.txt || { echo "the display shows no menu there (darkest $(cat darkest.txt))"; kill $PID; exit 1; }
# Quit is stored disabled: its shortcut does nothing, the channel ends the run.
/usr/bin/python3 -c 'import json, socket, sys; s = socket.socket(socket.AF_UNIX); s.connect(sys.argv[1]); f = s.makefile("rw"); f.write(json.dumps({"do": "quit"}) + "\n"); f.flush(); f.readline()' "$APP/../../d.sock"
( sleep 40; kill -KILL $PID ) >/dev/null 2>&1 &
wait $PID; STATUS=$?
[ "$STATUS" -eq 0 ] || { echo "quit: qz ended with $STATUS: $(cat display.err)"; exit 1; }
exit 0
INNER
  "$QZ_SUPPORT/qz_xvfb_run" "-screen 0 1920x1080x24" bash display.sh "$QZ" "$APP" || fail "on the display: the shortcut and the sizes' sub-menu"
fi
[ "$failures" -eq 0 ] && echo "menus checks passed" || echo "$failures menus checks failed"
exit "$failures"
