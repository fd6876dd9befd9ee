#!/usr/bin/env bash
# A stored form whose static text and input name a style sheet, in a window of qz on a display
# (its own Xvfb, the SDL backend): the structure is given the style sheet "Title" (bold
# "DejaVu Serif" 18) and the form, and the start-up method shows it with the input's variable
# set. The screenshot of the frame shows the text and the input's value drawn in the style
# sheet's font (as wide as each other, far wider than the same text under a plain font of size
# 12 below them), from the moment the form is shown.
# usage: stylesheet_display_checks.sh QZ QZAPP WRITER FIXTURE
set -euo pipefail
source "$(dirname "$(realpath "${BASH_SOURCE[0]}")")/../support/qzcontrol.sh"
FORMS="$(dirname "$(realpath "${BASH_SOURCE[0]}")")/../forms"
QZ="$(realpath "$1")"
QZAPP="$(realpath "$2")"
WRITER="$(realpath "$3")"
FIXTURE="$(realpath "$4")"
if ! command -v Xvfb >/dev/null || ! command -v xdotool >/dev/null || ! command -v import >/dev/null; then
  echo "skipped: Xvfb, xdotool or imagemagick is missing"; exit 0
fi
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"
"$QZAPP" build "$FIXTURE" out >build.txt 2>&1 || { echo "FAIL: qzapp build: $(cat build.txt)"; exit 1; }
APP="$WORK/out/Styled.qzbase/Styled.QzB"
[ "$("$QZAPP" styles "$APP" add Title --font "DejaVu Serif" --size 18 --face 1)" = 1 ] || { echo "FAIL: the style sheet is not id 1"; exit 1; }
/usr/bin/python3 "$WRITER" styled.bin --case styled
"$QZAPP" res put "$APP" FOQz 70 styled.bin
# Listed in the project's form list (list 300, named by the structure resource).
/usr/bin/python3 - "$QZAPP" "$APP" "$FORMS" <<'PYEOF'
import sys
sys.path.insert(0, sys.argv[3])
import form_chunks
listed = form_chunks.list_stored_forms(sys.argv[1], sys.argv[2], "scratch.bin", [("Styled", 70)])
sys.exit("the form list: %s" % listed if listed else 0)
PYEOF

cat >display.sh <<'INNER'
set -uo pipefail
QZ="$1"; APP="$2"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
source "$QZ_SUPPORT/qzcontrol.sh"
qz_display_env '{"bounds":{"left":0,"top":0,"width":1000,"height":700}}'
QZ_DISPLAY=sdl QZ_CONTROL="$PWD/c.sock" "$QZ" "$APP" >qz.out 2>qz.err &
pid=$!
# The form window's content in the frame: X, Y.
read -r X Y _ _ < <(qz_form_content "Stored form" "$PWD/c.sock")
sleep 0.8
shown="$(xdotool search --onlyvisible --name '^Styled$' | head -1)"
if [ -z "${X:-}" ] || [ -z "$shown" ]; then
  fail "no form window: $(cat qz.err)"
else
  import -window "$shown" frame.png
  # The ink of each row of the form: Sheet (10 to 40), vIn (50 to 80), Plain (90 to 120).
  convert frame.png -crop "320x130+$X+$Y" +repage -depth 8 rgb:form.rgb
  /usr/bin/python3 - form.rgb <<'PYEOF' || fail "the widths drawn"
import sys
pixels = open(sys.argv[1], "rb").read()
def ink(top, bottom):
    xs = [x for y in range(top, bottom) for x in range(12, 298) if sum(pixels[3 * (y * 320 + x):3 * (y * 320 + x) + 3]) < 300]
    return max(xs) - min(xs) + 1 if xs else 0
sheet, entry, plain = ink(12, 38), ink(52, 78), ink(92, 118)
assert plain > 20, (sheet, entry, plain)
assert sheet > 1.35 * plain and abs(sheet - entry) <= 3, (sheet, entry, plain)
PYEOF
fi
/usr/bin/python3 -c "from qzcontrol import connect; connect('$PWD/c.sock').ask(do='quit')" >/dev/null 2>&1
qz_finish $pid
exit $failures
INNER

status=0
"$QZ_SUPPORT/qz_xvfb_run" "-screen 0 1280x1024x24" bash display.sh "$QZ" "$APP" || status=$?
[ "$status" -eq 0 ] && echo "a stored form in its style sheet's font: all checks passed" || echo "a stored form in its style sheet's font: $status failed"
exit "$status"
