#!/usr/bin/env bash
# The context menu of a list box of a form definition on a real display: its own Xvfb, the SDL
# backend, the menu's window found with xdotool, its items read off a screenshot (ImageMagick's
# import) and one of them clicked.
# usage: qzform_design_menu_display_checks.sh QZFORM FIXTURES_DIR
set -euo pipefail
QZFORM="$(realpath "$1")"
FIXTURES="$(realpath "$2")"
XVFB_RUN="$(dirname "$(realpath "${BASH_SOURCE[0]}")")/../support/qz_xvfb_run"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"

cat >display.sh <<'INNER'
set -uo pipefail
QZFORM="$1"; FORM="$2"; ITEM_ROW="$3"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" QZ_DISPLAY=sdl "$QZFORM" design "$FORM" lb context 200 150 >out.jsonl 2>err.txt &
tool=$!
W=""
for _ in $(seq 100); do W="$(xdotool search --onlyvisible --pid $tool 2>/dev/null | head -1)"; [ -n "$W" ] && break; sleep 0.1; done
[ -n "$W" ] || { fail "no menu window: $(cat err.txt)"; kill $tool 2>/dev/null; exit 1; }
info="$(xwininfo -id "$W")"
for want in "Absolute upper-left X:  200" "Absolute upper-left Y:  150"; do
  grep -qF "$want" <<<"$info" || fail "xwininfo lacks '$want'"
done
# Eight rows of 20 pixels: the column commands, the check mark of the invisible columns, the
# colour sub-menu.
grep -qF "Height: 162" <<<"$info" || fail "the menu is not eight rows high: $(grep Height <<<"$info")"
import -window root shot.png
# Each row holds dark text on the light menu (the rows' left part, past the check mark's place).
for row in 0 1 2 3 4 5 6 7; do
  y=$((150 + 1 + row * 20))
  dark="$(convert shot.png -crop "150x18+222+$((y + 1))" -colorspace Gray -threshold 50% -format "%[fx:int((1-mean)*w*h)]" info:)"
  [ "$dark" -gt 20 ] || fail "row $row shows no text ($dark dark pixels)"
done
# The check mark stands before "Show Invisible Columns" (row 6) only.
for row in 5 6; do
  y=$((150 + 1 + row * 20))
  marks="$(convert shot.png -crop "14x18+203+$((y + 1))" -colorspace Gray -threshold 50% -format "%[fx:int((1-mean)*w*h)]" info:)"
  if [ "$row" -eq 6 ]; then [ "$marks" -gt 5 ] || fail "no check mark on row 6 ($marks)"; else [ "$marks" -eq 0 ] || fail "a mark on row $row ($marks)"; fi
done
xdotool mousemove 260 $((150 + 1 + ITEM_ROW * 20 + 10)) click 1
for _ in $(seq 100); do kill -0 $tool 2>/dev/null || break; sleep 0.1; done
wait $tool || fail "the tool failed: $(cat err.txt)"
/usr/bin/python3 - out.jsonl <<'PYEOF' || fail "after the click: $(cat out.jsonl)"
import json, sys
step = json.loads(open(sys.argv[1]).read().splitlines()[-1])
assert step["chosen"] is True, step
# "Add Column at End" on three columns: a fourth, with its column, header and footer.
assert step["columns"] == 4, step
assert sorted({o["index"] for o in step["subObjects"]}) == [1, 2, 3, 4], step
PYEOF
exit $failures
INNER

status=0
# Without a display the menu is refused: nothing could answer it.
if QZ_DISPLAY= "$QZFORM" design "$FIXTURES/design.json" lb context 10 10 >/dev/null 2>err.txt; then
  echo "FAIL: the menu ran without a display" >&2; status=1
fi
"$XVFB_RUN" "-screen 0 1280x1024x24" bash display.sh "$QZFORM" "$FIXTURES/design.json" 3 || status=$((status + $?))
[ "$status" -eq 0 ] && echo "1 passed, 0 failed" || echo "0 passed, $status failed"
exit "$status"
