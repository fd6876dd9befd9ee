#!/usr/bin/env bash
# A form on a real display: qzform show under its own Xvfb with the SDL backend. The window
# as import sees it equals the tool's capture of its back buffer; xdotool widens it by 100
# (Notes grows, OK moves, onResize once), then asks it narrower than the form's minimum width,
# which holds it at that minimum with everything back where it started.
# usage: qzform_display_checks.sh QZFORM FIXTURES_DIR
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
width_is() { # window, width: waits until the display shows it
  for _ in $(seq 100); do xwininfo -id "$1" | grep -qF "Width: $2" && return 0; sleep 0.05; done
  return 1
}
ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" QZ_DISPLAY=sdl "$QZFORM" show "$FORM" --capture cap.png --events 99 --wait-ms 20000 >out.jsonl 2>err.txt &
tool=$!
for _ in $(seq 200); do grep -q '"ready"' out.jsonl 2>/dev/null && break; kill -0 $tool 2>/dev/null || break; sleep 0.05; done
grep -q '"backend":"sdl"' out.jsonl || { fail "the form did not show on the display: $(cat err.txt)"; kill $tool 2>/dev/null; exit 1; }
W=""
for _ in $(seq 100); do W="$(xdotool search --name '^Notes$' 2>/dev/null | head -1)"; [ -n "$W" ] && break; sleep 0.05; done
[ -n "$W" ] || { fail "xdotool finds no window named Notes"; kill $tool 2>/dev/null; exit 1; }
width_is "$W" 350 || fail "the window is not 350 wide: $(xwininfo -id "$W" | grep Width)"
import -window "$W" shown.png
diff="$(compare -metric AE shown.png cap.png null: 2>&1 || true)"
[ "$diff" = "0" ] || fail "the window on the display differs from the capture by $diff pixels"

xdotool windowsize "$W" 450 171
width_is "$W" 450 || fail "the window did not widen: $(xwininfo -id "$W" | grep Width)"
sleep 0.3
import -window "$W" wide.png
# OK (250 to 310 before) 100 to the right: the same pixels there.
convert shown.png -crop 60x20+250+150 +repage ok-before.png
convert wide.png -crop 60x20+350+150 +repage ok-after.png
diff="$(compare -metric AE ok-before.png ok-after.png null: 2>&1 || true)"
[ "$diff" = "0" ] || fail "OK did not move 100 to the right ($diff pixels differ)"
# Notes's right edge (310 before) at 410: its frame there, the background past it.
convert wide.png -format '%[pixel:p{412,50}]' info: | grep -q '(212,208,200' || fail "Notes reaches past 410"
convert wide.png -format '%[pixel:p{405,50}]' info: | grep -q '(255,255,255' || fail "Notes did not grow to 410"

xdotool windowsize "$W" 200 171
width_is "$W" 350 || fail "the window was not held at its minimum width: $(xwininfo -id "$W" | grep Width)"
sleep 0.3
import -window "$W" narrow.png
diff="$(compare -metric AE narrow.png cap.png null: 2>&1 || true)"
[ "$diff" = "0" ] || fail "back at the minimum the form differs from its start by $diff pixels"
kill -KILL $tool 2>/dev/null
wait $tool 2>/dev/null
[ "$(grep -c '^{"object":"","event":"onResize"}' out.jsonl)" = 2 ] || fail "onResize came $(grep -c '^{"object":"","event":"onResize"}' out.jsonl) times: $(cat out.jsonl)"
exit $failures
INNER

status=0
"$XVFB_RUN" "-screen 0 1024x768x24" bash display.sh "$QZFORM" "$FIXTURES/resize.json" || status=$?
[ "$status" -eq 0 ] && echo "1 passed, 0 failed" || echo "0 passed, $status failed"
exit "$status"
