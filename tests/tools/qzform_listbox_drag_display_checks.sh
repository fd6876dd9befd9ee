#!/usr/bin/env bash
# Rows of a list box dragged on a real display: its own Xvfb, the SDL backend, xdotool's
# button down, moves and button up. Row 2 dropped on the lower half of row 5 is at 5 in every
# array with one onRowMove and the last row move 2 to 5; a drop on the lower half of row 2
# moves nothing and raises no onRowMove. The display's clipboard never offers a private kind
# of the drag.
# usage: qzform_listbox_drag_display_checks.sh QZFORM FIXTURES_DIR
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
# Rows 20 high below a header of 20, the list box at (10, 10): y of row N at a fraction.
y_of() { awk -v r="$1" -v f="$2" 'BEGIN { printf "%d", 10 + 20 + (r - 1) * 20 + 20 * f }'; }
# One run: row FROM dragged to the fraction of row TO; the tool's output in OUT.
drag_run() { # OUT FROM TO FRACTION
  local out="$1"
  ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" QZ_DISPLAY=sdl "$QZFORM" show "$FIXTURES/drag.json" --values "$FIXTURES/drag-values.json" --wait-ms 6000 >"$out" 2>err.txt &
  local tool=$!
  for _ in $(seq 200); do grep -q '"ready"' "$out" 2>/dev/null && break; kill -0 $tool 2>/dev/null || break; sleep 0.05; done
  grep -q '"backend":"sdl"' "$out" || { fail "the tool did not show on the display: $(cat err.txt)"; kill $tool 2>/dev/null; return; }
  local W=""
  for _ in $(seq 100); do W="$(xdotool search --name Rows 2>/dev/null | head -1)"; [ -n "$W" ] && break; sleep 0.05; done
  [ -n "$W" ] || { fail "xdotool finds no window named Rows"; kill $tool 2>/dev/null; return; }
  sleep 0.3
  local from to
  from="$(y_of "$2" 0.5)"; to="$(y_of "$3" "$4")"
  xdotool mousemove --window "$W" 60 "$from" mousedown 1; sleep 0.2
  xdotool mousemove --window "$W" 60 $((from + 6)); sleep 0.1
  xdotool mousemove --window "$W" 60 $(((from + to) / 2)); sleep 0.1
  xdotool mousemove --window "$W" 60 "$to"; sleep 0.2
  xdotool mouseup 1; sleep 0.4
  # What the display's clipboard offers meanwhile.
  xclip -selection clipboard -o -t TARGETS >>targets.txt 2>/dev/null || true
  wait $tool 2>/dev/null
}

drag_run moved.jsonl 2 5 0.75
report="$(tail -1 moved.jsonl)"
state="$(jq -c '.listboxes.lb | [.columns, .lastRowMove]' <<<"$report")"
[ "$state" = '[[["r1","r3","r4","r5","r2","r6"],["1","3","4","5","2","6"]],[2,5]]' ] || fail "row 2 dropped on the lower half of row 5: $state"
moves="$(jq -r 'select(.event == "onRowMove") | .object' moved.jsonl | tr '\n' ' ')"
[ "$moves" = "lb " ] || fail "onRowMove after the move: '$moves'"

drag_run stayed.jsonl 2 2 0.75
report="$(tail -1 stayed.jsonl)"
state="$(jq -c '.listboxes.lb | [.columns[0], .lastRowMove]' <<<"$report")"
[ "$state" = '[["r1","r2","r3","r4","r5","r6"],[0,0]]' ] || fail "row 2 dropped on its own lower half: $state"
moves="$(jq -r 'select(.event == "onRowMove") | .object' stayed.jsonl | tr '\n' ' ')"
[ -z "$moves" ] || fail "onRowMove without a move: '$moves'"

if grep -q "com.qz.private" targets.txt 2>/dev/null; then fail "the clipboard offers a private kind: $(cat targets.txt)"; fi
exit $failures
INNER

status=0
"$XVFB_RUN" "-screen 0 1280x1024x24" bash display.sh "$QZFORM" "$FIXTURES" || status=$((status + $?))
[ "$status" -eq 0 ] && echo "1 passed, 0 failed" || echo "0 passed, $status failed"
exit "$status"
