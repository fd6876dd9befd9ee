#!/usr/bin/env bash
# qzform show on a real display: its own Xvfb, the SDL backend; the window captured with
# ImageMagick's import against the headless render, clicks and typing sent with xdotool, and
# the X clipboard read and set with xclip around buttons whose actions are copy and paste;
# SIGTERM ends it while it waits.
# usage: qzform_show_checks.sh QZFORM FIXTURES_DIR
set -euo pipefail
QZFORM="$(realpath "$1")"
FIXTURES="$(realpath "$2")"
XVFB_RUN="$(dirname "$(realpath "${BASH_SOURCE[0]}")")/../support/qz_xvfb_run"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"

cat >display.sh <<'INNER'
set -uo pipefail
QZFORM="$1"; FIXTURES="$2"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
# Starts the tool on a form and waits for its window; sets W. The last run's output goes first:
# the tool's shell opens (and empties) out.jsonl only once it runs, and the wait below would
# take that run's "ready" meanwhile.
start() {
  rm -f out.jsonl err.txt
  ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" QZ_DISPLAY=sdl "$QZFORM" show "$@" >out.jsonl 2>err.txt &
  tool=$!
  for _ in $(seq 200); do grep -q '"ready"' out.jsonl 2>/dev/null && break; kill -0 $tool 2>/dev/null || break; sleep 0.05; done
  grep -q '"backend":"sdl"' out.jsonl || { fail "the tool did not show on the display: $(cat err.txt)"; kill $tool 2>/dev/null; exit 1; }
  W=""
  for _ in $(seq 100); do W="$(xdotool search --name "$TITLE" 2>/dev/null | head -1)"; [ -n "$W" ] && break; sleep 0.05; done
  [ -n "$W" ] || fail "xdotool finds no window named $TITLE"
}

# The form on the display is the image the headless render draws.
"$QZFORM" render "$FIXTURES/all-kinds.json" a.png --values "$FIXTURES/values.json" || fail "render failed"
TITLE="All kinds"
start "$FIXTURES/all-kinds.json" --values "$FIXTURES/values.json" --wait-ms 3000 --events 1
sleep 0.3
import -window "$W" shown.png
diff="$(compare -metric AE shown.png a.png null: 2>&1 || true)"
[ "$diff" = "0" ] || fail "the window on the display differs from the render by $diff pixels"
kill $tool 2>/dev/null; wait $tool 2>/dev/null

# A click on ok, then a click in n, 42 typed and Tab.
TITLE="Form OK"
start "$FIXTURES/ok-n.json" --events 2 --wait-ms 20000
xdotool mousemove --window "$W" 50 22 click 1
xdotool mousemove --window "$W" 150 22 click 1
xdotool type --window "$W" 42
xdotool key --window "$W" Tab 2>/dev/null || true # the tool may be gone before the key's release
wait $tool || fail "the tool failed: $(cat err.txt)"
/usr/bin/python3 - out.jsonl <<'PYEOF' || fail "events: $(cat out.jsonl)"
import json, sys
lines = [json.loads(l) for l in open(sys.argv[1])]
events = [l for l in lines if "event" in l]
assert [(e["object"], e["event"]) for e in events] == [("ok", "onClick"), ("n", "onDataChange")], events
assert events[1]["value"] == 42, events[1]
assert lines[-1]["values"]["n"] == 42, lines[-1]
PYEOF

# Buttons whose actions are "copy" and "paste" act on the focused input through the X clipboard.
TITLE="Edit buttons"
printf 'outside' | xclip -selection clipboard
start "$FIXTURES/edit-buttons.json" --events 3 --wait-ms 20000
xdotool mousemove --window "$W" 60 22 click 1
xdotool type --window "$W" gamma
xdotool key --window "$W" ctrl+a
xdotool mousemove --window "$W" 185 22 click 1
sleep 0.3
[ "$(xclip -o -selection clipboard)" = "gamma" ] || fail "the clipboard after the copy button: $(xclip -o -selection clipboard)"
printf 'pasted' | xclip -selection clipboard
xdotool key --window "$W" ctrl+a
xdotool mousemove --window "$W" 265 22 click 1
xdotool key --window "$W" Tab 2>/dev/null || true
wait $tool || fail "the tool failed: $(cat err.txt)"
/usr/bin/python3 - out.jsonl <<'PYEOF' || fail "edit buttons: $(cat out.jsonl)"
import json, sys
lines = [json.loads(l) for l in open(sys.argv[1])]
events = [(e["object"], e["event"]) for e in lines if "event" in e]
assert events == [("copyB", "onClick"), ("pasteB", "onClick"), ("t", "onDataChange")], events
assert lines[-1]["values"]["t"] == "pasted", lines[-1]
PYEOF

# SIGTERM ends a show that waits on the display (SDL does not turn it into an event that
# nobody takes); a guard kills a tool that would wait on. (A job of this shell ignores SIGINT.)
TITLE="All kinds"
start "$FIXTURES/all-kinds.json" --wait-ms 60000
kill -TERM $tool
( sleep 20; kill -KILL $tool ) >/dev/null 2>&1 &
guard=$!
wait $tool; status=$?
kill $guard 2>/dev/null
[ "$status" -ne 137 ] || fail "SIGTERM did not end the tool"
exit $failures
INNER

status=0
"$XVFB_RUN" "-screen 0 1280x1024x24" bash display.sh "$QZFORM" "$FIXTURES" || status=$((status + $?))
[ "$status" -eq 0 ] && echo "1 passed, 0 failed" || echo "0 passed, $status failed"
exit "$status"
