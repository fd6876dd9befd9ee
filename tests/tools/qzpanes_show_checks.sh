#!/usr/bin/env bash
# qzpanes show on a real display: its own Xvfb, the SDL backend, and the windows and input
# checked with xdotool, xwininfo and ImageMagick's import.
# usage: qzpanes_show_checks.sh QZPANES FIXTURES_DIR
set -euo pipefail
QZPANES="$(realpath "$1")"
FIXTURES="$(realpath "$2")"
XVFB_RUN="$(dirname "$(realpath "${BASH_SOURCE[0]}")")/../support/qz_xvfb_run"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"

# Runs on its own X server: everything that needs the display.
cat >display.sh <<'INNER'
set -uo pipefail
QZPANES="$1"; SCENE="$2"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
# Under the sanitizers, the display's own libraries (D-Bus, the X and GL drivers SDL loads and
# unloads) keep memory past the end: leaks are checked on the headless run above only.
ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" QZ_DISPLAY=sdl "$QZPANES" show "$SCENE" --capture cap.png --events 5 --wait-ms 20000 >out.jsonl 2>err.txt &
tool=$!
for _ in $(seq 200); do grep -q '"ready"' out.jsonl 2>/dev/null && break; kill -0 $tool 2>/dev/null || break; sleep 0.05; done
grep -q '"backend":"sdl"' out.jsonl || { fail "the tool did not show on the display: $(cat err.txt)"; kill $tool 2>/dev/null; exit 1; }
W=""
for _ in $(seq 100); do W="$(xdotool search --name "Panes A" 2>/dev/null | head -1)"; [ -n "$W" ] && break; sleep 0.05; done
[ -n "$W" ] || fail "xdotool finds no window named Panes A"
info="$(xwininfo -id "$W")"
# The scene's frame [40, 60, 360, 300] holds a content of 318 x 217 at (41, 82).
for want in "Absolute upper-left X:  41" "Absolute upper-left Y:  82" "Width: 318" "Height: 217"; do
  grep -qF "$want" <<<"$info" || fail "xwininfo lacks '$want'"
done
# The scene's icon reaches the display as the window's 32 x 32 icon.
xprop -id "$W" _NET_WM_ICON 2>/dev/null | grep -q "Icon (32 x 32)" || fail "the window shows no 32 x 32 icon: $(xprop -id "$W" _NET_WM_ICON 2>&1 | head -c 200)"
import -window "$W" shown.png
diff="$(compare -metric AE shown.png cap-a.png null: 2>&1 || true)"
[ "$diff" = "0" ] || fail "the window on the display differs from the tool's capture by $diff pixels"
xdotool mousemove --window "$W" 30 40 click 1
xdotool key --window "$W" F5
xdotool type --window "$W" q
xdotool click --window "$W" 4 2>/dev/null || true # the tool may be gone before the button's release
wait $tool || fail "the tool failed: $(cat err.txt)"
/usr/bin/python3 - out.jsonl <<'PYEOF' || fail "events: $(cat out.jsonl)"
import json, sys
events = [json.loads(l) for l in open(sys.argv[1]) if '"event"' in l]
assert [e["event"] for e in events] == ["mouse_down", "mouse_up", "key_down", "key_down", "wheel"], events
for e in events:
    assert e["title"] == "Panes A", e
    assert e["window"] == events[0]["window"], e
for e in events[:2]:
    assert e["local"] == [30, 40] and e["button"] == 1, e
assert events[2]["key"] == 0x10004, events[2]  # F5: the first function key plus four
assert events[3]["key"] == ord("q"), events[3]  # text comes as its character
assert events[4]["delta"] == 120 and events[4]["local"] == [30, 40], events[4]  # a notch up
assert events[0]["window"] == 65536, events[0]  # the window layer's reference: slot 0, stamp 1
PYEOF
exit $failures
INNER

status=0
# Headless: the window layer's two lists after the scene's steps (B moved, A selected).
dump="$("$QZPANES" show "$FIXTURES/two-windows.json" --dump)"
expected="$(printf '%s\n' \
  "========== GUI window list ==========" \
  "WindowRef=1, title=Panes A, visible=true, active=true, ClassName=QzPanesWindow, WindowPID=0, CurrentPID=0, IsCombo=false" \
  "WindowRef=2, title=Panes B, visible=true, active=false, ClassName=QzPanesWindow, WindowPID=0, CurrentPID=0, IsCombo=false" \
  "========== Emulation window list ==========" \
  "WindowRef=1, title=Panes A, visible=true, active=true, ClassName=QzPanesWindow, WindowPID=0, CurrentPID=0, IsCombo=false" \
  "WindowRef=2, title=Panes B, visible=true, active=false, ClassName=QzPanesWindow, WindowPID=0, CurrentPID=0, IsCombo=false" \
  '{"ready":true,"backend":"headless"}')"
if [ "$dump" != "$expected" ]; then
  echo "FAIL: --dump printed:" >&2; echo "$dump" >&2; status=1
fi
"$XVFB_RUN" "-screen 0 1280x1024x24" bash display.sh "$QZPANES" "$FIXTURES/two-windows.json" || status=$((status + $?))
[ "$status" -eq 0 ] && echo "1 passed, 0 failed" || echo "0 passed, $status failed"
exit "$status"
