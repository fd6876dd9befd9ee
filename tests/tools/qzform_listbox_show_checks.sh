#!/usr/bin/env bash
# A list box's header on a real display: its own Xvfb, the SDL backend, the header edges
# dragged with xdotool and the window read back with ImageMagick's import. Dragging column 2's
# edge 40 to the right widens it by 40, a press 2 pixels right of column 1's edge sizes column
# 1, dragging far left stops at the column's minimum width, and a header dragged onto another
# moves its column there. Clicks on a header sort the rows by its column, up and then down. A
# press on a cell of a required list opens the list below it; a press on a row chooses it. A
# press on a cell's toggle button moves it to its next unit.
# usage: qzform_listbox_show_checks.sh QZFORM FIXTURES_DIR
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
# The x of every header edge pixel on a row of the header above its titles: each header
# cell is framed inside its rectangle, so a column from L to R shows edges at L and R - 2.
edges() { import -window "$W" "$1"; convert "$1" -crop 420x1+0+12 -depth 8 txt:- | awk -F'[,:]' '/#B0B0B0/ { printf "%s ", $1 }'; }
# The form (its values and event count after it) shown on the display, its window found by its
# title: the tool's pid in tool, the window in W, the output in OUT.
show() { # OUT TITLE FORM.json VALUES.json EVENTS
  ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" QZ_DISPLAY=sdl "$QZFORM" show "$FIXTURES/$3" --values "$FIXTURES/$4" --events "$5" --wait-ms 30000 >"$1" 2>err.txt &
  tool=$!
  for _ in $(seq 200); do grep -q '"ready"' "$1" 2>/dev/null && break; kill -0 $tool 2>/dev/null || break; sleep 0.05; done
  W=""
  for _ in $(seq 100); do W="$(xdotool search --name "$2" 2>/dev/null | head -1)"; [ -n "$W" ] && break; sleep 0.05; done
  [ -n "$W" ] || { fail "xdotool finds no window named $2"; exit 1; }
}
drag() { # from x to x along the header row, a few steps
  xdotool mousemove --window "$W" "$1" 18 mousedown 1; sleep 0.2
  for x in "${@:2}"; do xdotool mousemove --window "$W" "$x" 18; sleep 0.1; done
  xdotool mouseup 1; sleep 0.4
}

# resize.json: a list box at (10, 10) of columns One (100, minimum 10), Two (120), Three (135).
ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" QZ_DISPLAY=sdl "$QZFORM" show "$FIXTURES/resize.json" --wait-ms 30000 >out.jsonl 2>err.txt &
tool=$!
for _ in $(seq 200); do grep -q '"ready"' out.jsonl 2>/dev/null && break; kill -0 $tool 2>/dev/null || break; sleep 0.05; done
grep -q '"backend":"sdl"' out.jsonl || { fail "the tool did not show on the display: $(cat err.txt)"; exit 1; }
W=""
for _ in $(seq 100); do W="$(xdotool search --name Resize 2>/dev/null | head -1)"; [ -n "$W" ] && break; sleep 0.05; done
[ -n "$W" ] || { fail "xdotool finds no window named Resize"; exit 1; }
sleep 0.3
before="$(edges before.png)"
# The three columns, then the header piece above the vertical scroll bar (395 to 410).
[ "$before" = "10 108 110 228 230 363 395 408 " ] || fail "header edges before: $before"
# Column 2's right edge (x 230) dragged 40 to the right.
drag 230 240 255 270
after="$(edges wider.png)"
case "$after" in "10 108 110 268 270 "*) ;; *) fail "after widening column 2 by 40: $after" ;; esac
# 2 pixels right of column 1's edge (x 110): column 1 widens by 30.
drag 112 122 142
left="$(edges left.png)"
case "$left" in "10 138 140 "*) ;; *) fail "a press right of column 1's edge did not size column 1: $left" ;; esac
# Far left: column 1 stops at its minimum of 10.
drag 140 100 40 0
minimum="$(edges minimum.png)"
case "$minimum" in "10 18 20 "*) ;; *) fail "column 1 dragged far left: $minimum" ;; esac
# Column 3 (now 180 to 315) dragged by its header onto column 1: it goes first.
drag 250 200 100 15
moved="$(edges moved.png)"
case "$moved" in "10 143 145 153 155 313 "*) ;; *) fail "column 3 dragged onto column 1: $moved" ;; esac
kill $tool 2>/dev/null; wait $tool 2>/dev/null

# sort.json: Name and Age (x 160 to 310) of Chloe 31, Ada 45, Brian 27, Ada selected. Two clicks
# on the Age header sort by age up, then down; the selection stays with Ada.
show sort.jsonl Sorting sort.json sort-values.json 4
sleep 0.3
xdotool mousemove --window "$W" 230 18 click 1; sleep 0.5
import -window "$W" sorted-up.png
xdotool mousemove --window "$W" 230 18 click 1; sleep 0.5
for _ in $(seq 100); do kill -0 $tool 2>/dev/null || break; sleep 0.05; done
kill $tool 2>/dev/null; wait $tool 2>/dev/null
events="$(jq -rc 'select(.event) | .event' sort.jsonl | tr '\n' ' ')"
[ "$events" = "onHeaderClick onAfterSort onHeaderClick onAfterSort " ] || fail "header click events: $events"
report="$(tail -1 sort.jsonl)"
state="$(jq -c '.listboxes.lb | [.columns, .selection, .sortColumn]' <<<"$report")"
[ "$state" = '[[["Ada","Chloe","Brian"],["45","31","27"]],[true,false,false],2]' ] || fail "after two clicks on Age: $state"
# The first click's picture: Ada's row, selected, is the third (y 67 to 86) and shows the highlight.
third="$(convert sorted-up.png -crop 1x1+100+76 -depth 8 txt:- | tail -1 | awk '{print $3}')"
first="$(convert sorted-up.png -crop 1x1+100+36 -depth 8 txt:- | tail -1 | awk '{print $3}')"
[ "$third" != "$first" ] || fail "the selected row did not move to the third row: $third $first"

# lists.json: Fruit (x 10 to 120) of a required list; a press on row 2 (y 50 to 69) opens the
# list in a window of its own just below the cell, the cell's item "Pear" highlighted; a press
# on its third row stores "Plum".
show lists.jsonl Lists lists.json lists-values.json 3
sleep 0.3
xdotool mousemove --window "$W" 65 50 click 1; sleep 0.5
import -window root list-open.png
eval "$(xdotool getwindowgeometry --shell "$W")"
pixel() { convert list-open.png -crop "1x1+$1+$2" -depth 8 txt:- | tail -1 | awk '{print $3}'; }
# The list's rows are 18 high from 1 below the cell's bottom (y 70): Pear's is the second.
[ "$(pixel $((X + 60)) $((Y + 70 + 1 + 18 + 3)))" = "#3874D8" ] || fail "the open list does not highlight Pear below the cell"
[ "$(pixel $((X + 60)) $((Y + 70 + 1 + 36 + 3)))" = "#FFFFFF" ] || fail "the open list's third row is not white"
xdotool mousemove "$((X + 40))" "$((Y + 70 + 1 + 36 + 9))" click 1; sleep 0.5
for _ in $(seq 100); do kill -0 $tool 2>/dev/null || break; sleep 0.05; done
kill $tool 2>/dev/null; wait $tool 2>/dev/null
fruits="$(tail -1 lists.jsonl | jq -c '.listboxes.lb.columns[0]')"
[ "$fruits" = '["Apple","Plum","Plum"]' ] || fail "after choosing the list's third row: $fruits"

# buttons.json: the value column (x 10 to 210) of row 1 (y 30 to 49) shows "kg" on a toggle
# button at its right, row 4 no button. Two presses on the button go to "t", each one change.
show buttons.jsonl Buttons buttons.json buttons-values.json 2
sleep 0.3
import -window "$W" buttons.png
face() { convert buttons.png -crop "1x1+$1+$2" -depth 8 txt:- | tail -1 | awk '{print $3}'; }
[ "$(face 206 34)" = "#E8E8E8" ] || fail "no button face at the right of row 1: $(face 206 34)"
[ "$(face 206 94)" = "#E8E8E8" ] && fail "a button at the right of row 4, which has no units"
for _ in 1 2; do xdotool mousemove --window "$W" 205 40 click 1; sleep 0.5; done
for _ in $(seq 100); do kill -0 $tool 2>/dev/null || break; sleep 0.05; done
kill $tool 2>/dev/null; wait $tool 2>/dev/null
units="$(tail -1 buttons.jsonl | jq -c '[.listboxes.lb.units[0][0], ([.events[] | select(.event == "onDataChange")] | length)]')"
[ "$units" = '[3,2]' ] || fail "after two presses on the toggle button (unit, changes): $units"
exit $failures
INNER

status=0
"$XVFB_RUN" "-screen 0 1280x1024x24" bash display.sh "$QZFORM" "$FIXTURES" || status=$((status + $?))
[ "$status" -eq 0 ] && echo "1 passed, 0 failed" || echo "0 passed, $status failed"
exit "$status"
