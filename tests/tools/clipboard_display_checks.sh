#!/usr/bin/env bash
# The X clipboard's text as other programs see it, checked with xclip on a display of its own:
# a paste of "a" CR LF "b" into a multi-line input keeps one line break, whose copy other
# programs read with a line feed; a one-line input turns the break into one space; the copy is
# offered under the text types.
# usage: clipboard_display_checks.sh QZFORM FIXTURES_DIR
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
ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" QZ_DISPLAY=sdl "$QZFORM" show "$FIXTURES/lines.json" --events 2 --wait-ms 20000 >out.jsonl 2>err.txt &
tool=$!
for _ in $(seq 200); do grep -q '"ready"' out.jsonl 2>/dev/null && break; kill -0 $tool 2>/dev/null || break; sleep 0.05; done
grep -q '"backend":"sdl"' out.jsonl || { fail "the tool did not show on the display: $(cat err.txt)"; kill $tool 2>/dev/null; exit 1; }
W=""
for _ in $(seq 100); do W="$(xdotool search --name Lines 2>/dev/null | head -1)"; [ -n "$W" ] && break; sleep 0.05; done
[ -n "$W" ] || { fail "xdotool finds no window named Lines"; kill $tool; exit 1; }
printf 'a\r\nb' | xclip -selection clipboard
xdotool mousemove --window "$W" 40 20 click 1
xdotool key --window "$W" ctrl+v ctrl+a ctrl+c
sleep 0.3
[ "$(xclip -o -selection clipboard | od -An -c | tr -s ' ')" = " a \n b" ] || fail "the copy of the pasted lines: $(xclip -o -selection clipboard | od -An -c)"
targets="$(xclip -o -selection clipboard -t TARGETS)"
for type in UTF8_STRING 'text/plain;charset=utf-8' STRING; do
  grep -qxF "$type" <<<"$targets" || fail "the copy is not offered as $type: $targets"
done
printf 'x\r\ny' | xclip -selection clipboard
xdotool mousemove --window "$W" 40 90 click 1
xdotool key --window "$W" ctrl+v
xdotool key --window "$W" Tab 2>/dev/null || true # the tool may be gone before the key's release
wait $tool || fail "the tool failed: $(cat err.txt)"
/usr/bin/python3 - out.jsonl <<'PYEOF' || fail "values: $(cat out.jsonl)"
import json, sys
lines = [json.loads(l) for l in open(sys.argv[1])]
values = lines[-1]["values"]
assert values["M"] == "a\rb", values
assert values["S"] == "x y", values
PYEOF
exit $failures
INNER

status=0
"$XVFB_RUN" "-screen 0 1280x1024x24" bash display.sh "$QZFORM" "$FIXTURES" || status=$((status + $?))
[ "$status" -eq 0 ] && echo "1 passed, 0 failed" || echo "0 passed, $status failed"
exit "$status"
