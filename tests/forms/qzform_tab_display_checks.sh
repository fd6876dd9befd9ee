#!/usr/bin/env bash
# A tab control on a real display: qzform show under its own Xvfb with the SDL backend. A click
# with the real pointer on the third tab raises onClick and turns the form to page 3, whose
# input the screen then shows below the tabs; a click beside the tabs raises nothing.
# usage: qzform_tab_display_checks.sh QZFORM FIXTURES_DIR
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
clicks() { grep -c '"event":"onClick"' out.jsonl; }
ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" QZ_DISPLAY=sdl "$QZFORM" show "$FORM" --events 99 --wait-ms 20000 >out.jsonl 2>err.txt &
tool=$!
for _ in $(seq 200); do grep -q '"ready"' out.jsonl 2>/dev/null && break; kill -0 $tool 2>/dev/null || break; sleep 0.05; done
grep -q '"backend":"sdl"' out.jsonl || { fail "the form did not show on the display: $(cat err.txt)"; kill $tool 2>/dev/null; exit 1; }
W=""
for _ in $(seq 100); do W="$(xdotool search --name '^Tabs$' 2>/dev/null | head -1)"; [ -n "$W" ] && break; sleep 0.05; done
[ -n "$W" ] || { fail "xdotool finds no window named Tabs"; kill $tool 2>/dev/null; exit 1; }
eval "$(xdotool getwindowgeometry --shell "$W")"
# Beside the tabs, in the strip: nothing.
xdotool mousemove $((X + 250)) $((Y + 20)); sleep 0.2; xdotool click 1; sleep 0.5
[ "$(clicks)" -eq 0 ] || fail "a click beside the tabs raised: $(cat out.jsonl)"
# The third tab ("Dates").
xdotool mousemove $((X + 130)) $((Y + 20)); sleep 0.2; xdotool click 1
for _ in $(seq 100); do [ "$(clicks)" -ge 1 ] && break; sleep 0.05; done
[ "$(clicks)" -eq 1 ] || fail "the click on the third tab raised: $(cat out.jsonl)"
sleep 0.5
import -window root screen.png
# Page 3's input (white inside its frame) at y 130, page 1's place at y 70 empty.
third="$(convert screen.png -format "%[pixel:p{$((X + 100)),$((Y + 130))}]" info:)"
first="$(convert screen.png -format "%[pixel:p{$((X + 100)),$((Y + 70))}]" info:)"
case "$third" in *255,255,255*) ;; *) fail "page 3's input not on the screen: $third";; esac
case "$first" in *255,255,255*) fail "page 1's input still on the screen: $first";; esac
[ -n "${QZ_KEEP_CAPTURE:-}" ] && cp screen.png "$QZ_KEEP_CAPTURE"
kill -KILL $tool 2>/dev/null
wait $tool 2>/dev/null
exit $failures
INNER

status=0
"$XVFB_RUN" "-screen 0 1024x768x24" bash display.sh "$QZFORM" "$FIXTURES/tabs.json" || status=$?
[ "$status" -eq 0 ] && echo "1 passed, 0 failed" || echo "0 passed, $status failed"
exit "$status"
