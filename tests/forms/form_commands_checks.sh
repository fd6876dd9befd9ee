#!/usr/bin/env bash
# The form commands as a user meets them, on the form-context fixture built by qzapp: a
# start-up method logs form_properties_get of Forms/Entry.json (420, the form's height, 2
# pages, fixed width, the title); a form found nowhere raises error 81, and so does
# table_input_form_set with it; table_output_form_set loads a form with its star without
# an error; form_window_open, run under a control channel, answers a
# window reference, and the channel lists a window titled "Customer entry" of that size.
# usage: form_commands_checks.sh QZ QZAPP FIXTURE_DIR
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
// Logs the properties of the entry form, the errors of a missing form, and its window
Seed
form_properties_get([Customers];"Forms/Entry.json";$w;$h;$n;$fx;$fy;$t)
event_log_write(1;value_to_text($w)+" "+value_to_text($h)+" "+value_to_text($n)+" "+value_to_text($fx)+" "+value_to_text($fy)+" "+$t)
error_method_set("Catch_print")
form_properties_get([Customers];"Forms/Nowhere.json";$w;$h)
table_input_form_set([Customers];"Forms/Nowhere.json")
table_output_form_set([Customers];"Forms/Entry.json";*)
event_log_write(1;"output loaded")
error_method_set("")
$win:=form_window_open([Customers];"Forms/Entry.json")
event_log_write(1;"window "+value_to_text($win#0))
QZM
"$QZAPP" build src out >build.txt 2>&1 || { echo "FAIL: qzapp build: $(cat build.txt)"; exit 1; }
export XDG_CONFIG_HOME="$WORK/config" XDG_STATE_HOME="$WORK/state" XDG_DATA_HOME="$WORK/data"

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
    forms = [w for w in listed if w["title"] == "Customer entry"]
    if forms:
        break
    time.sleep(0.05)
else:
    raise AssertionError("no window titled Customer entry: %r" % listed)
window = forms[0]
assert window["visible"] and window["reference"] != 0 and window["process"] == 1, window
print(json.dumps(window["content"]), file=open("frame.json", "w"))
frame = [w for w in listed if w["frame_window"]][0]
ask(do="close", handle=frame["handle"])
PYEOF
STATUS=0; wait $pid || STATUS=$?
kill $guard 2>/dev/null || true

mapfile -t lines <run.out
read -r w h n fx fy title <<<"${lines[0]:-}"
[ "$w" = "420" ] || fail "the width is ${w:-nothing}: ${lines[*]:-}"
[ "$n" = "2" ] && [ "$fx" = "True" -o "$fx" = "true" ] && [ "$fy" = "False" -o "$fy" = "false" ] || fail "pages and sizing: ${lines[0]:-}"
[ "$title" = "Customer entry" ] || fail "the title: $title"
[ "${lines[1]:-}" = "error 81" ] && [ "${lines[2]:-}" = "error 81" ] || fail "a form found nowhere: ${lines[1]:-} / ${lines[2]:-}"
[ "${lines[3]:-}" = "output loaded" ] || fail "table_output_form_set with its star: ${lines[3]:-}"
case "${lines[4]:-}" in "window True"|"window true"|"window 1") ;; *) fail "form_window_open: ${lines[4]:-}" ;; esac
if [ -f frame.json ]; then
	python3 - "$w" "$h" frame.json <<'PYEOF' || fail "the window's size is not the form's: $(cat frame.json) for $w x $h"
import json, sys
width, height, frame = int(sys.argv[1]), int(sys.argv[2]), json.load(open(sys.argv[3]))
# The window's content is the form's size.
assert frame["width"] == width and frame["height"] == height, frame
PYEOF
fi
[ "$failures" -eq 0 ] || exit 1
echo "form commands: all checks passed"
