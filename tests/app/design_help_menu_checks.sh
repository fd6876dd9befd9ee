#!/usr/bin/env bash
# The design environment's Help menu from outside, headless on the control channel: with
# "DESIGN=1" in the QzDEBUG.INI beside qz the bar ends with Help, listing the structure's help
# file (Shop.htm beside Shop.QzB) above its own last item; choosing it with clicks runs the
# desktop's handler (a stand-in xdg-open on PATH that records its arguments) on the file's
# URL. Without a help file the menu holds its last item alone; without DESIGN=1 there is no
# Help menu. The start-up method retitles a window it opened and reads the titles back.
# usage: design_help_menu_checks.sh QZ QZAPP EXAMPLES_DIR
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
printf '$b:=window_open(100;100;300;200;1;"b")\nwindow_title_set("c";$b)\nevent_log_write(1;"titled "+window_title_get($b)+" "+window_title_get)\n' >src/database/onStartup.qzm
"$QZAPP" build src out >build.txt 2>&1 || { echo "FAIL: qzapp build: $(cat build.txt)"; exit 1; }
echo '<html><body>Shop help</body></html>' >out/Shop.qzbase/Shop.htm
mkdir design plain stub
cp "$QZ" design/qz
cp "$QZ" plain/qz
printf '[All]\nDESIGN=1\n' >design/QzDEBUG.INI
printf '#!/bin/sh\nprintf "%%s\\n" "$@" >>"%s/opened"\n' "$WORK" >stub/xdg-open
chmod +x stub/xdg-open
export XDG_CONFIG_HOME="$WORK/config" XDG_STATE_HOME="$WORK/state" XDG_DATA_HOME="$WORK/data"

# Runs the qz of the folder on the channel with the client's steps, the stand-in first on PATH.
drive() {
  local name="$1" folder="$2" steps="$3"
  rm -f c.sock
  PATH="$WORK/stub:$PATH" QZ_CONTROL="$WORK/c.sock" "$folder/qz" out/Shop.qzbase >"$name.out" 2>"$name.err" &
  local pid=$!
  ( sleep 60; kill -KILL $pid ) >/dev/null 2>&1 &
  local guard=$!
  /usr/bin/python3 - "$WORK/c.sock" "$WORK" <<PYEOF || fail "$name: the client failed: $(cat "$name.err")"
import os, sys, time
from qzcontrol import connect
path, work = sys.argv[1], sys.argv[2]
ask = connect(path).ask
def bar():
    # Application mode has begun once the application window is there.
    for _ in range(1200):
        if any(w["kind_code"] == "CUST" for w in ask(do="windows")["windows"]):
            return ask(do="menubar")["menus"]
        time.sleep(0.05)
    raise AssertionError("no application window")
def texts(menu):
    return [i["text"] for i in menu["items"]]
$steps
ask(do="quit")
PYEOF
  STATUS=0; wait $pid || STATUS=$?
  kill $guard 2>/dev/null || true
}

drive listed design '
menus = bar()
help = menus[-1]
assert help["text"] == "Help", [m["text"] for m in menus]
assert texts(help) == ["Help for Shop", "-", "Qz Help"], texts(help)
r = help["rect"]
assert ask(do="click", x=r["left"] + 5, y=r["top"] + 5)["ok"]
for _ in range(1200):
    item = ask(do="menubar")["menus"][-1]["items"][0]
    if "rect" in item:
        break
    time.sleep(0.05)
assert ask(do="click", x=item["rect"]["left"] + 5, y=item["rect"]["top"] + 5)["ok"]
opened = os.path.join(work, "opened")
for _ in range(1200):
    if os.path.exists(opened) and open(opened).read().endswith("\n"):
        break
    time.sleep(0.05)
assert open(opened).read() == "file://" + work + "/out/Shop.qzbase/Shop.htm\n", open(opened).read()
'
[ "$STATUS" -eq 0 ] || fail "listed: qz ended with $STATUS: $(cat listed.err)"
[ "$(cat listed.out)" = "titled c c" ] || fail "listed: the titles read back are $(cat listed.out)"

rm out/Shop.qzbase/Shop.htm
drive none design '
help = bar()[-1]
assert texts(help) == ["Qz Help"], texts(help)
'
[ "$STATUS" -eq 0 ] || fail "none: qz ended with $STATUS: $(cat none.err)"

drive plain plain '
assert "Help" not in [m["text"] for m in bar()]
'
[ "$STATUS" -eq 0 ] || fail "plain: qz ended with $STATUS: $(cat plain.err)"

[ "$failures" -eq 0 ] || exit 1
echo "design help menu checks passed"
