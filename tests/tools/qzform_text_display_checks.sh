#!/usr/bin/env bash
# Text inputs on a real display: its own Xvfb, the SDL backend, keys typed with xdotool into
# an input filtered by &"0-9;.;-", Ctrl+A and Ctrl+C in another read back from the X
# clipboard with xclip, and a password whose copy leaves the clipboard as it was.
# usage: qzform_text_display_checks.sh QZFORM FIXTURES_DIR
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
ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" QZ_DISPLAY=sdl "$QZFORM" show "$FIXTURES/filtered.json" --events 3 --wait-ms 20000 >out.jsonl 2>err.txt &
tool=$!
for _ in $(seq 200); do grep -q '"ready"' out.jsonl 2>/dev/null && break; kill -0 $tool 2>/dev/null || break; sleep 0.05; done
grep -q '"backend":"sdl"' out.jsonl || { fail "the tool did not show on the display: $(cat err.txt)"; kill $tool 2>/dev/null; exit 1; }
W=""
for _ in $(seq 100); do W="$(xdotool search --name Typing 2>/dev/null | head -1)"; [ -n "$W" ] && break; sleep 0.05; done
[ -n "$W" ] || { fail "xdotool finds no window named Typing"; kill $tool; exit 1; }
# The clipboard starts with a text of another program.
printf 'earlier' | xclip -selection clipboard
xdotool mousemove --window "$W" 40 20 click 1
xdotool type --window "$W" '12a-3.4x'
xdotool key --window "$W" Tab
xdotool type --window "$W" 'beta'
xdotool key --window "$W" ctrl+a ctrl+c
sleep 0.3
[ "$(xclip -o -selection clipboard)" = "beta" ] || fail "the clipboard after Ctrl+C in B: $(xclip -o -selection clipboard)"
xdotool key --window "$W" Tab
xdotool type --window "$W" 'secret'
xdotool key --window "$W" ctrl+a ctrl+c ctrl+x
sleep 0.3
[ "$(xclip -o -selection clipboard)" = "beta" ] || fail "a password's copy reached the clipboard: $(xclip -o -selection clipboard)"
xdotool key --window "$W" Tab 2>/dev/null || true # the tool may be gone before the key's release
wait $tool || fail "the tool failed: $(cat err.txt)"
/usr/bin/python3 - out.jsonl <<'PYEOF' || fail "events: $(cat out.jsonl)"
import json, sys
lines = [json.loads(l) for l in open(sys.argv[1])]
events = [(e["object"], e["event"]) for e in lines if "event" in e]
assert events == [("A", "onDataChange"), ("B", "onDataChange"), ("W", "onDataChange")], events
assert lines[-1]["values"]["A"] == "12-3.4", lines[-1]
PYEOF
exit $failures
INNER

status=0
"$XVFB_RUN" "-screen 0 1280x1024x24" bash display.sh "$QZFORM" "$FIXTURES" || status=$((status + $?))
[ "$status" -eq 0 ] && echo "1 passed, 0 failed" || echo "0 passed, $status failed"
exit "$status"
