#!/usr/bin/env bash
# An array list box on a real display: qzform show under its own Xvfb with the SDL backend.
# A click with the real pointer selects row 3; a second click on it opens its first cell once
# the double-click time has passed; the text xdotool types there is stored, exactly, on Return
# (onDataChange with the list box's cells). With SHOT set, the screen with the cell open is
# saved there.
# usage: qzform_listbox_display_checks.sh QZFORM FIXTURES_DIR
set -euo pipefail
QZFORM="$(realpath "$1")"
FIXTURES="$(realpath "$2")"
XVFB_RUN="$(dirname "$(realpath "${BASH_SOURCE[0]}")")/../support/qz_xvfb_run"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"

cat >display.sh <<'INNER'
set -uo pipefail
QZFORM="$1"; FORM="$2"; VALUES="$3"; SHOT="$4"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
logged() { # event: waits until the tool printed it
  for _ in $(seq 100); do grep -q "\"event\":\"$1\"" out.jsonl && return 0; sleep 0.05; done
  return 1
}
ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" QZ_DISPLAY=sdl "$QZFORM" show "$FORM" --values "$VALUES" --events 99 --wait-ms 20000 >out.jsonl 2>err.txt &
tool=$!
for _ in $(seq 200); do grep -q '"ready"' out.jsonl 2>/dev/null && break; kill -0 $tool 2>/dev/null || break; sleep 0.05; done
grep -q '"backend":"sdl"' out.jsonl || { fail "the form did not show on the display: $(cat err.txt)"; kill $tool 2>/dev/null; exit 1; }
W=""
for _ in $(seq 100); do W="$(xdotool search --name '^Entry$' 2>/dev/null | head -1)"; [ -n "$W" ] && break; sleep 0.05; done
[ -n "$W" ] || { fail "xdotool finds no window named Entry"; kill $tool 2>/dev/null; exit 1; }
eval "$(xdotool getwindowgeometry --shell "$W")"
# The list box at (10, 10), a header of 20 and rows of 20: row 3 of the first column.
xdotool mousemove $((X + 85)) $((Y + 80))
sleep 0.2
xdotool click 1
logged onSelectionChange || fail "the click selected nothing: $(cat out.jsonl)"
sleep 0.8
xdotool click 1
# The cell opens once the double-click time has passed.
logged onGettingFocus || fail "the second click opened no cell: $(cat out.jsonl)"
sleep 0.8
xdotool type --delay 60 "Grüße 2024"
sleep 0.5
[ -n "$SHOT" ] && import -window root "$SHOT"
xdotool key Return
logged onDataChange || fail "Return stored nothing: $(cat out.jsonl)"
kill -KILL $tool 2>/dev/null
wait $tool 2>/dev/null
/usr/bin/python3 - out.jsonl <<'PYEOF' || fail "display events: $(cat out.jsonl)"
import json, sys
lines = [json.loads(x) for x in open(sys.argv[1]) if x.strip()]
changes = [l for l in lines if l.get("object") == "lb" and l.get("event") == "onDataChange"]
assert len(changes) == 1, changes
assert changes[0]["listbox"]["columns"][0] == ["Ada", "Brian", "Grüße 2024", "Dora", "Emil"], changes[0]
assert changes[0]["listbox"]["selectionArray"] == [False, False, True, False, False], changes[0]
PYEOF
exit $failures
INNER

status=0
"$XVFB_RUN" "-screen 0 1024x768x24" bash display.sh "$QZFORM" "$FIXTURES/entry.json" "$FIXTURES/entry-values.json" "${SHOT:-}" || status=$?
[ "$status" -eq 0 ] && echo "1 passed, 0 failed" || echo "0 passed, $status failed"
exit "$status"
