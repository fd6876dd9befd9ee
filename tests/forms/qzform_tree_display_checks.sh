#!/usr/bin/env bash
# A hierarchical list on a real display: qzform show under its own Xvfb with the SDL backend.
# A click with the real pointer on row 2's expand box expands Vegetables (onExpand), and a
# press on Bread, now row 4, moved and released over row 1 drags it onto the list (onBegin-
# DragOver, onDragOver, onDrop).
# usage: qzform_tree_display_checks.sh QZFORM FIXTURES_DIR
set -euo pipefail
QZFORM="$(realpath "$1")"
FIXTURES="$(realpath "$2")"
XVFB_RUN="$(dirname "$(realpath "${BASH_SOURCE[0]}")")/../support/qz_xvfb_run"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"

cat >display.sh <<'INNER'
set -uo pipefail
QZFORM="$1"; FORM="$2"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
logged() { # event: waits until the tool printed it
  for _ in $(seq 100); do grep -q "\"event\":\"$1\"" out.jsonl && return 0; sleep 0.05; done
  return 1
}
ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" QZ_DISPLAY=sdl "$QZFORM" show "$FORM" --events 99 --wait-ms 20000 >out.jsonl 2>err.txt &
tool=$!
for _ in $(seq 200); do grep -q '"ready"' out.jsonl 2>/dev/null && break; kill -0 $tool 2>/dev/null || break; sleep 0.05; done
grep -q '"backend":"sdl"' out.jsonl || { fail "the form did not show on the display: $(cat err.txt)"; kill $tool 2>/dev/null; exit 1; }
W=""
for _ in $(seq 100); do W="$(xdotool search --name '^Tree$' 2>/dev/null | head -1)"; [ -n "$W" ] && break; sleep 0.05; done
[ -n "$W" ] || { fail "xdotool finds no window named Tree"; kill $tool 2>/dev/null; exit 1; }
eval "$(xdotool getwindowgeometry --shell "$W")"
# The list at (10, 10) in the window, rows 19 high (12 points): row 2's box centre at (18, 38).
xdotool mousemove $((X + 18)) $((Y + 38))
sleep 0.2
xdotool click 1
logged onExpand || fail "the click on the box expanded nothing: $(cat out.jsonl)"
# Bread on row 4 (Leek came in above it), dragged onto Fruit on row 1.
sleep 0.6
xdotool mousemove $((X + 45)) $((Y + 76))
sleep 0.2
xdotool mousedown 1
sleep 0.1
for dy in 70 60 45 30 20; do xdotool mousemove $((X + 45)) $((Y + dy)); sleep 0.1; done
xdotool mouseup 1
logged onDrop || fail "the drag dropped nothing: $(cat out.jsonl)"
kill -KILL $tool 2>/dev/null
wait $tool 2>/dev/null
/usr/bin/python3 - out.jsonl <<'PYEOF' || fail "display events: $(cat out.jsonl)"
import json, sys
events = [l["event"] for l in (json.loads(x) for x in open(sys.argv[1]) if x.strip()) if l.get("object") == "tree"]
assert events[:3] == ["onExpand", "onSelectionChange", "onClick"], events
rest = events[3:]
assert "onBeginDragOver" in rest and "onDragOver" in rest and rest[-1] == "onDrop", events
assert rest.index("onBeginDragOver") < rest.index("onDragOver"), events
PYEOF
exit $failures
INNER

status=0
"$XVFB_RUN" "-screen 0 1024x768x24" bash display.sh "$QZFORM" "$FIXTURES/tree.json" || status=$?
[ "$status" -eq 0 ] && echo "1 passed, 0 failed" || echo "0 passed, $status failed"
exit "$status"
