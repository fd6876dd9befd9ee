#!/usr/bin/env bash
# A form window of qz on a display, its own Xvfb, the SDL backend, with the settings that mirror
# the forms of a right-to-left interface. In English the red box sits at the content's left and
# the label's text starts at the left; with an Arabic interface (LANGUAGE=ar, the program's
# resources copied with an Arabic folder beside the English one: none is shipped) the window is
# laid out right to left: the box shows at the mirrored place, at the right, and the label's
# text aligned left shows at the right, and the window's size grip sits in the bottom-left corner
# instead of the bottom-right one. What import sees of the frame is checked, pixel by pixel.
# usage: form_mirror_display_checks.sh QZ QZAPP FIXTURE SHARE
set -euo pipefail
source "$(dirname "$(realpath "${BASH_SOURCE[0]}")")/../support/qzcontrol.sh"
QZ="$(realpath "$1")"
QZAPP="$(realpath "$2")"
FIXTURE="$(realpath "$3")"
SHARE="$(realpath "$4")"
if ! command -v Xvfb >/dev/null || ! command -v xdotool >/dev/null || ! command -v import >/dev/null; then
  echo "skipped: Xvfb, xdotool or imagemagick is missing"; exit 0
fi
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"
cp -r "$SHARE" share && cp -r share/en.lproj share/ar.lproj
"$QZAPP" build "$FIXTURE" out >build.txt 2>&1 || { echo "FAIL: qzapp build: $(cat build.txt)"; exit 1; }

cat >display.sh <<'INNER'
set -uo pipefail
QZ="$1"; APP="$2"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
source "$QZ_SUPPORT/qzcontrol.sh"
# One run in the dialect given ("" the system's, "ar" Arabic from the copied resources): the
# frame's shot in $2.png; the form window's content in it at X, Y, its width W and height H.
shoot() {
  rm -rf config state data cache runtime c.sock
  qz_display_env '{"bounds":{"left":0,"top":0,"width":1200,"height":800}}'
  if [ -n "$1" ]; then
    LANGUAGE="$1" QZ_SHARE_DIR="$PWD/share" QZ_DISPLAY=sdl QZ_CONTROL="$PWD/c.sock" "$QZ" "$APP" >"$2.out" 2>"$2.err" &
  else
    QZ_DISPLAY=sdl QZ_CONTROL="$PWD/c.sock" "$QZ" "$APP" >"$2.out" 2>"$2.err" &
  fi
  local pid=$!
  read -r X Y W H < <(qz_form_content "Mirror" "$PWD/c.sock")
  sleep 0.8
  local shown
  shown="$(xdotool search --onlyvisible --name '^Mirror$' | head -1)"
  if [ -z "${W:-}" ] || [ -z "$shown" ]; then
    fail "no Mirror window in the run \"$1\": $(cat "$2.err")"
  else
    import -window "$shown" "$2.png"
  fi
  /usr/bin/python3 -c "from qzcontrol import connect; connect('$PWD/c.sock').ask(do='quit')" >/dev/null 2>&1
  qz_finish $pid
}
red() { convert "$1" -format "%[pixel:p{$2,$3}]" info: | grep -qE '^(srgb|rgb)\(255,0,0\)$'; }
# A ridge of the size grip, 2 pixels in from the content's bottom corner on that side.
grip() {
  local x=$((X + W - 3)); [ "$2" = left ] && x=$((X + 2))
  convert "$1" -format "%[pixel:p{$x,$((Y + H - 3))}]" info: | grep -qE '^(srgb|rgb)\(128,128,128\)$'
}
# Where the label's text starts in the form window's content (its leftmost dark pixel).
text_start() {
  convert "$1" -crop "${W}x12+${X}+$((Y + 104))" +repage -threshold 50% -negate -format '%@' info: | sed -E 's/^[0-9]+x[0-9]+\+([0-9]+)\+.*/\1/'
}

shoot "" ltr
if [ -f ltr.png ]; then
  red ltr.png $((X + 50)) $((Y + 30)) || fail "left to right: no red box at the left"
  red ltr.png $((X + W - 50)) $((Y + 30)) && fail "left to right: a red box at the right"
  LTR_TEXT="$(text_start ltr.png)"
  [ "${LTR_TEXT:-999}" -lt 40 ] || fail "left to right: the label starts at ${LTR_TEXT:-?}"
  grip ltr.png right || fail "left to right: no size grip at the bottom right"
  grip ltr.png left && fail "left to right: a size grip at the bottom left"
fi
shoot ar rtl
if [ -f rtl.png ]; then
  red rtl.png $((X + W - 50)) $((Y + 30)) || fail "right to left: no red box at the mirrored place"
  red rtl.png $((X + 50)) $((Y + 30)) && fail "right to left: the red box stayed at the left"
  RTL_TEXT="$(text_start rtl.png)"
  [ "${RTL_TEXT:-0}" -gt $((W - 120)) ] || fail "right to left: the label aligned left starts at ${RTL_TEXT:-?} of $W, not at the right"
  grip rtl.png left || fail "right to left: no size grip at the bottom left"
  grip rtl.png right && fail "right to left: the size grip stayed at the bottom right"
fi
exit $failures
INNER

status=0
"$QZ_SUPPORT/qz_xvfb_run" "-screen 0 1280x1024x24" bash display.sh "$QZ" "$WORK/out/Mirror.qzbase" || status=$?
[ "$status" -eq 0 ] && echo "a form mirrored in a right-to-left window: all checks passed" || echo "a form mirrored in a right-to-left window: $status failed"
exit "$status"
