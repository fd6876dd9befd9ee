#!/usr/bin/env bash
# qzpanes render, record and measure checked with tools no one here wrote: pngcheck,
# ImageMagick, poppler and Pillow.
# usage: qzpanes_render_checks.sh QZPANES FIXTURES_DIR
set -euo pipefail
QZPANES="$(realpath "$1")"
FIXTURES="$(realpath "$2")"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
PY=/usr/bin/python3
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# Shapes: a valid PNG of the scene's size, each shape's colour at its centre, the background
# outside, and no pixel off the reviewed golden.
"$QZPANES" render "$FIXTURES/shapes.json" "$WORK/shapes.png"
pngcheck -q "$WORK/shapes.png" || fail "pngcheck refuses the PNG"
size="$(identify -format '%wx%h' "$WORK/shapes.png")"
[ "$size" = "320x200" ] || fail "size $size, not 320x200"
probe_in() { # png x y expected
  local got
  got="$(convert "$1" -format "%[pixel:p{$2,$3}]" info:)"
  [ "$got" = "$4" ] || fail "$(basename "$1"): pixel ($2,$3) is $got, not $4"
}
probe() { probe_in "$WORK/shapes.png" "$@"; }
probe 60 50 "srgba(255,0,0,1)"
probe 180 50 "srgba(0,255,0,1)"
probe 275 70 "srgba(0,0,255,1)"
probe 60 150 "srgba(255,204,0,1)"
probe 155 150 "srgba(128,0,255,1)"
probe 200 150 "srgba(255,255,255,1)" # clipped away
probe 11 111 "srgba(0,0,0,1)" # the frame's line
probe 5 5 "srgba(255,255,255,1)"
diff="$(compare -metric AE "$WORK/shapes.png" "$FIXTURES/shapes.png" null: 2>&1 || true)"
[ "$diff" = "0" ] || fail "$diff pixels differ from the golden"

# Lines and frames of whole widths on whole coordinates, some drawn backwards or scaled: the
# PNG is the PDF of the same scene as poppler draws it, pixel for pixel, and a one-pixel line
# covers one row.
"$QZPANES" render "$FIXTURES/lines.json" "$WORK/lines.png"
"$QZPANES" render "$FIXTURES/lines.json" "$WORK/lines.pdf"
pdftoppm -r 72 -png -singlefile "$WORK/lines.pdf" "$WORK/lines-pdf"
diff="$(compare -metric AE "$WORK/lines.png" "$WORK/lines-pdf.png" null: 2>&1 || true)"
[ "$diff" = "0" ] || fail "$diff pixels differ between the PNG and the PDF of the lines"
lines_probe() { probe_in "$WORK/lines.png" "$@"; }
lines_probe 100 9 "srgba(255,255,255,1)"
lines_probe 100 10 "srgba(0,0,0,1)"
lines_probe 100 11 "srgba(255,255,255,1)"
lines_probe 9 60 "srgba(255,255,255,1)"
lines_probe 10 60 "srgba(0,0,0,1)"
lines_probe 11 60 "srgba(255,255,255,1)"

# Text to PDF: the page in points and the texts, markup as it was written.
"$QZPANES" render "$FIXTURES/text.json" "$WORK/text.pdf"
pdfinfo "$WORK/text.pdf" | grep -q "^Page size: *400 x 150 pts" || fail "PDF page size: $(pdfinfo "$WORK/text.pdf" | grep 'Page size')"
text="$(pdftotext "$WORK/text.pdf" -)"
grep -qF "Qz Marrowin" <<<"$text" || fail "pdftotext lacks the title: $text"
grep -qF "Drawn at 72 dpi <b>as plain text</b>" <<<"$text" || fail "pdftotext lacks the plain text: $text"

# Measuring: the width Pillow gives for the same font file at the same size, within a pixel.
for text in "Marrowin" "Hello, World" "iiiiWWWW"; do
  ours="$("$QZPANES" measure "DejaVu Sans" 12 "$text" | $PY -c 'import json,sys; print(json.load(sys.stdin)["width"])')"
  theirs="$($PY -c 'import sys; from PIL import ImageFont; print(ImageFont.truetype("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 12).getlength(sys.argv[1]))' "$text")"
  $PY -c 'import sys; sys.exit(0 if abs(float(sys.argv[1]) - float(sys.argv[2])) <= 1 else 1)' "$ours" "$theirs" || fail "width of '$text': $ours against Pillow's $theirs"
done

# Recording: the calls in order, each with the clip and matrix in force.
"$QZPANES" record "$FIXTURES/rotated.json" >"$WORK/calls.jsonl"
$PY - "$WORK/calls.jsonl" <<'PYEOF' || fail "recorded calls: $(cat "$WORK/calls.jsonl")"
import json, math, sys
calls = [json.loads(line) for line in open(sys.argv[1])]
assert [c["op"] for c in calls] == ["FillRect", "FillRect", "DrawText", "DrawLine"], calls
assert calls[0]["clip"] is None and calls[3]["clip"] is None
assert calls[3]["matrix"] == [1, 0, 0, 1, 0, 0]
for c in calls[1:3]:
    assert c["clip"] == [[20, 20, 180, 180]], c
    r = math.sqrt(0.5)
    assert all(abs(a - b) < 1e-9 for a, b in zip(c["matrix"], [r, r, -r, r, 100, 100])), c
assert calls[2]["text"] == "Turned"
PYEOF

# A scene that cannot be drawn is an error, with no output left behind.
echo '{"width": 10, "height": 10, "draw": [{"op": "fill_rect"}]}' >"$WORK/bad.json"
if "$QZPANES" render "$WORK/bad.json" "$WORK/bad.png" 2>/dev/null; then fail "a bad step rendered"; fi
[ ! -e "$WORK/bad.png" ] || fail "a failed render left a file"
echo '{"width": 100000, "height": 100000}' >"$WORK/huge.json"
if "$QZPANES" render "$WORK/huge.json" "$WORK/huge.png" 2>/dev/null; then fail "a page beyond the limits rendered"; fi

echo "$((failures == 0 ? 1 : 0)) passed, $failures failed"
[ "$failures" -eq 0 ]
