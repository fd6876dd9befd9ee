#!/usr/bin/env bash
# qzpanes tree: a list in a tree view, headless (events, selection and captures checked as
# JSON lines and pixels), then on its own Xvfb with the SDL backend, driven by xdotool and
# compared with ImageMagick's import.
# usage: qzpanes_tree_checks.sh QZPANES FIXTURES_DIR
set -euo pipefail
QZPANES="$(realpath "$1")"
FIXTURES="$(realpath "$2")/tree"
XVFB_RUN="$(dirname "$(realpath "${BASH_SOURCE[0]}")")/../support/qz_xvfb_run"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"
status=0
fail() { echo "FAIL: $*" >&2; status=$((status + 1)); }

"$QZPANES" tree "$FIXTURES/list.json" --steps "$FIXTURES/box-click.json" --capture box.png >box.jsonl || fail "box click run"
"$QZPANES" tree "$FIXTURES/list.json" --steps "$FIXTURES/shift-range.json" --multiple >range.jsonl || fail "shift range run"
"$QZPANES" tree "$FIXTURES/list.json" --steps "$FIXTURES/shift-range.json" >single.jsonl || fail "single range run"
"$QZPANES" tree "$FIXTURES/list.json" --steps "$FIXTURES/type-ahead.json" >typed.jsonl || fail "type-ahead run"
"$QZPANES" tree "$FIXTURES/tall.json" >tall.jsonl || fail "tall run"
"$QZPANES" tree "$FIXTURES/narrow.json" --steps "$FIXTURES/tips.json" --size 160x120 >tips.jsonl || fail "tips run"
"$QZPANES" tree "$FIXTURES/list.json" --steps "$FIXTURES/drops.json" >drops.jsonl || fail "drops run"
"$QZPANES" tree "$FIXTURES/list.json" --steps "$FIXTURES/drag.json" >drag.jsonl || fail "drag run"
"$QZPANES" measure "DejaVu Sans" 12 x >font.json || fail "measure"
"$QZPANES" tree "$FIXTURES/editable.json" --steps "$FIXTURES/edit-filter.json" --filter "~a" >edit-filter.jsonl || fail "edit through a filter run"
"$QZPANES" tree "$FIXTURES/editable.json" --steps "$FIXTURES/edit-lines.json" >edit-lines.jsonl || fail "edit of a first line run"
/usr/bin/python3 - <<'PYEOF' || fail "headless runs: $(cat box.jsonl range.jsonl typed.jsonl tall.jsonl)"
import json, math
def lines(path):
    return [json.loads(l) for l in open(path)]
box = lines("box.jsonl")
# A click on row 2's box: expand, select, click, in that order.
assert [l["event"] for l in box if "event" in l] == ["onExpand", "onSelectionChange", "onClick"], box
assert box[-1]["selection"] == ["beta"] and box[-1]["expanded"] == ["beta"], box[-1]
# Shift-click from row 7 to row 3: rows 3 to 7, row 7 last (the anchor).
assert lines("range.jsonl")[-1]["selection_rows"] == [3, 4, 5, 6, 7], lines("range.jsonl")[-1]
assert lines("single.jsonl")[-1]["selection_rows"] == [7], lines("single.jsonl")[-1]
# From gamma, "b" finds bob, then "be" the first later item beginning "be"; after a pause of
# 40 ticks "b" alone searches again from bee.
typed = [l["selection"] for l in lines("typed.jsonl") if "after" in l]
assert typed == [["gamma"], ["bob"], ["bee"], ["bee"], ["beech"]], typed
# Rows of a 12-point font: ceil(line height) + 5; a list's line height of 30 wins.
height = json.load(open("font.json"))["height"]
assert lines("box.jsonl")[0]["row_height"] == max(18, math.ceil(height) + 5), (lines("box.jsonl")[0], height)
assert lines("tall.jsonl")[0]["row_height"] == 30, lines("tall.jsonl")[0]
# Resting over a text cut by the view's edge shows it whole; over a text that fits, no tip.
tips = [l.get("tip") for l in lines("tips.jsonl") if "after" in l]
assert tips == ["a much longer item text that does not fit", None, "a much longer item text that does not fit"], tips
# A drag over row 3 and its drop there answer row 3; a drop below the rows, -1.
drops = [l["drop_row"] for l in lines("drops.jsonl") if "drop_row" in l]
assert drops == [3, 3, -1], drops
# Dragging delta (row 4) to row 6: it is selected, the owner's begin-drag is asked, and the
# drop lands on row 6 carrying the source row; a drop below the rows lands on none (-1).
drag = lines("drag.jsonl")
assert [l.get("event") or l.get("drag") for l in drag if "event" in l or l.get("drag") in ("enter", "drop")][:5] == ["onSelectionChange", "onClick", "onBeginDragOver", "enter", "drop"], drag
drops = [l for l in drag if l.get("drag") == "drop"]
assert [(d["drop_row"], d["source_row"], d["source"]) for d in drops] == [(6, 4, "tree"), (-1, 3, "tree")], drops
assert [l["selection"] for l in drag if "after" in l] == [["delta"], ["gamma"]], drag
# A slow second click on the selected item opens its editor; "ab1" through "~a" gives "AB", an
# "onAfterEdit" per key, and Return commits it once.
edit = lines("edit-filter.jsonl")
events = [l["event"] for l in edit if "event" in l]
assert events[-4:] == ["onAfterEdit", "onAfterEdit", "onAfterEdit", "onDataChange"], events
assert events.count("onDataChange") == 1, events
assert [l.get("editing") for l in edit if "after" in l][3] == "FIRST", edit
assert edit[-1]["selection"] == ["AB"] and "editing" not in edit[-1], edit[-1]
# Only the first line is edited; the rest of the text stays. A locked item opens no editor;
# Escape ends an edit without committing it.
lined = [l for l in lines("edit-lines.jsonl") if "after" in l]
assert lined[3].get("editing") == "x" and lined[5]["selection"] == ["z\ry"], lined
assert all("editing" not in l for l in lined[6:10]), lined
assert lined[-2].get("editing") == "q" and lined[-1]["selection"] == ["first"], lined
assert [l["event"] for l in lines("edit-lines.jsonl") if "event" in l].count("onDataChange") == 1
PYEOF
# The capture shows the selected row in the selection's colour.
[ "$(identify -format '%wx%h' box.png)" = "240x320" ] || fail "the capture is not 240 x 320"
sel="$(convert box.png -format '%[pixel:p{150,28}]' info:)"
[ "$sel" = "srgb(56,117,215)" ] || [ "$sel" = "srgba(56,117,215,1)" ] || fail "row 2 is not drawn selected: $sel"

# On a display.
cat >display.sh <<'INNER'
set -uo pipefail
QZPANES="$1"; LIST="$2"; NARROW="$3"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
# The window named tree whose geometry can be read (a run's window the server has not yet
# taken down after its tool ended can still be found by name), with X and Y set; empty if none.
find_tree() {
  local w
  for _ in $(seq 400); do
    for w in $(xdotool search --onlyvisible --name '^tree$' 2>/dev/null); do
      if geometry="$(xdotool getwindowgeometry --shell "$w" 2>/dev/null)"; then
        eval "$geometry"
        echo "$w $X $Y"
        return
      fi
    done
    sleep 0.05
  done
}
# Waits until the ended run's window is gone from the server.
tree_gone() {
  for _ in $(seq 100); do
    [ -z "$(xdotool search --name '^tree$' 2>/dev/null)" ] && return
    sleep 0.05
  done
}
ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" QZ_DISPLAY=sdl "$QZPANES" tree "$LIST" --capture cap.png --events 3 --wait-ms 20000 >out.jsonl 2>err.txt &
tool=$!
for _ in $(seq 600); do grep -q '"ready"' out.jsonl 2>/dev/null && break; kill -0 $tool 2>/dev/null || break; sleep 0.05; done
grep -q '"backend":"sdl"' out.jsonl || { fail "the tool did not show on the display: $(cat err.txt)"; kill $tool 2>/dev/null; exit 1; }
read -r W X Y <<<"$(find_tree)"
[ -n "${W:-}" ] || { fail "xdotool finds no window named tree"; kill $tool 2>/dev/null; exit 1; }
# The server shows the window's picture once it has composed it: a slow machine takes longer.
for _ in $(seq 100); do
  import -window "$W" shown.png
  diff="$(compare -metric AE shown.png cap.png null: 2>&1 || true)"
  [ "$diff" = "0" ] && break
  sleep 0.1
done
[ "$diff" = "0" ] || fail "the view on the display differs from the capture by $diff pixels"
# Row 2's expand box (rows of 19 pixels: its middle at y 28), then Right and Down.
xdotool mousemove --window "$W" 8 28 click 1
sleep 0.2
xdotool key --window "$W" Right
sleep 0.2
xdotool key --window "$W" Down 2>/dev/null || true # the tool may be gone before the key's release
wait $tool || fail "the tool failed: $(cat err.txt)"
tree_gone
/usr/bin/python3 - out.jsonl <<'PYEOF' || fail "display events: $(cat out.jsonl)"
import json, sys
lines = [json.loads(l) for l in open(sys.argv[1])]
events = [l["event"] for l in lines if "event" in l]
# The click expands and selects beta; Right collapses it; Down moves to gamma.
assert events == ["onExpand", "onSelectionChange", "onClick", "onClick", "onCollapse", "onClick", "onSelectionChange"], events
states = [l for l in lines if "after" in l]
assert [s["after"] for s in states] == ["mouse_down", "key_down", "key_down"], states
assert states[0]["expanded"] == ["beta"] and states[1]["expanded"] == [], states
assert states[2]["selection"] == ["gamma"] and states[2]["selection_rows"] == [3], states[2]
PYEOF
# A mouse resting over a text cut by the view's edge shows its tip (real pointer moves: the
# display reports them as motion).
ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" QZ_DISPLAY=sdl "$QZPANES" tree "$NARROW" --size 160x120 --events 1 --wait-ms 60000 >tip.jsonl 2>tiperr.txt &
tool=$!
for _ in $(seq 600); do grep -q '"ready"' tip.jsonl 2>/dev/null && break; kill -0 $tool 2>/dev/null || break; sleep 0.05; done
read -r T X Y <<<"$(find_tree)"
[ -n "${T:-}" ] || fail "xdotool finds no window named tree for the tips run"
xdotool mousemove $((X + 50)) $((Y + 27))
sleep 0.2
xdotool mousemove $((X + 60)) $((Y + 28))
# The tool tells when the tip comes up: waited for, not timed (a loaded machine shows it late).
for _ in $(seq 600); do grep -q '"tip_shown"' tip.jsonl 2>/dev/null && break; kill -0 $tool 2>/dev/null || break; sleep 0.05; done
xdotool key Down 2>/dev/null || true
wait $tool || fail "the tips run failed: $(cat tiperr.txt)"
tree_gone
grep -q '"tip":"a much longer item text that does not fit"' tip.jsonl || fail "no tip after resting: $(cat tip.jsonl)"
# A drag with the real pointer: pressed on row 2's text, moved and released on row 4.
ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" QZ_DISPLAY=sdl "$QZPANES" tree "$LIST" --draggable --events 1 --wait-ms 60000 >drag.jsonl 2>dragerr.txt &
tool=$!
for _ in $(seq 600); do grep -q '"ready"' drag.jsonl 2>/dev/null && break; kill -0 $tool 2>/dev/null || break; sleep 0.05; done
read -r D X Y <<<"$(find_tree)"
[ -n "${D:-}" ] || fail "xdotool finds no window named tree for the drag run"
xdotool mousemove $((X + 50)) $((Y + 28))
sleep 0.2
xdotool mousedown 1
sleep 0.1
for dy in 34 46 58 66; do xdotool mousemove $((X + 50)) $((Y + dy)); sleep 0.1; done
xdotool mouseup 1
wait $tool || fail "the drag run failed: $(cat dragerr.txt)"
/usr/bin/python3 - drag.jsonl <<'PYEOF' || fail "display drag: $(cat drag.jsonl)"
import json, sys
lines = [json.loads(l) for l in open(sys.argv[1])]
drops = [l for l in lines if l.get("drag") == "drop"]
assert [(d["drop_row"], d["source_row"]) for d in drops] == [(4, 2)], lines
assert [l["event"] for l in lines if "event" in l][:3] == ["onSelectionChange", "onClick", "onBeginDragOver"], lines
PYEOF
exit $failures
INNER
"$XVFB_RUN" "-screen 0 1024x768x24" bash display.sh "$QZPANES" "$FIXTURES/list.json" "$FIXTURES/narrow.json" || status=$((status + $?))
[ "$status" -eq 0 ] && echo "1 passed, 0 failed" || echo "0 passed, $status failed"
exit "$status"
