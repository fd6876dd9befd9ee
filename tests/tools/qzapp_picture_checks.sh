#!/usr/bin/env bash
# qzapp picture: a PNG's codec and size; converted to a Mac picture file that ImageMagick reads
# at its size and draws as the PNG, and to JPEG 2000 by MIME type; the Mac picture drawn back to
# PNG and onto a PDF page of its size; a picture compressed the QuickTime way (made here by a
# method) shows its JPEG image; a picture combined from two (our own format, made by a method)
# lists both data and draws them side by side; unreadable input, an unknown codec and a bad
# command line fail.
# usage: qzapp_picture_checks.sh QZAPP QZLANG
set -euo pipefail
QZAPP="$(realpath "$1")"
QZLANG="$(realpath "$2")"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
expect() { [[ "$2" == "$3" ]] || fail "$1: got '$2', wanted '$3'"; }
cd "$WORK"

convert -size 80x48 gradient:red-blue in.png
info="$("$QZAPP" picture info in.png)"
expect "info of a PNG" "$info" $'codec: image/png\nsize: 80 x 48\nbytes: '"$(stat -c %s in.png)"

"$QZAPP" picture convert in.png out.pict || fail "convert to a Mac picture"
expect "ImageMagick's size of the Mac picture" "$(identify -format '%m %w %h' out.pict)" "PICT 80 48"
convert out.pict im.png
expect "ImageMagick's drawing of the Mac picture" "$(compare -metric AE -fuzz 2% im.png in.png null: 2>&1)" "0"
expect "info of the Mac picture" "$("$QZAPP" picture info out.pict | head -2)" $'codec: image/pict\nsize: 80 x 48'

"$QZAPP" picture draw out.pict drawn.png || fail "draw to PNG"
expect "the drawing" "$(compare -metric AE -fuzz 2% drawn.png in.png null: 2>&1)" "0"
"$QZAPP" picture draw out.pict drawn.pdf || fail "draw to PDF"
expect "the PDF page" "$(pdfinfo drawn.pdf | sed -n 's/^Page size: *//p')" "80 x 48 pts"

"$QZAPP" picture convert in.png out.jp2 --codec image/jp2 || fail "convert by MIME type"
expect "the JPEG 2000 file" "$(identify -format '%m %w %h' out.jp2)" "JP2 80 48"

cat > compress.qz <<METHOD
picture_file_read("$WORK/in.png";\$p)
picture_compress(\$p;"jpeg";512)
picture_file_write("$WORK/compressed.pict";\$p)
METHOD
"$QZLANG" run compress.qz > /dev/null || fail "the compressing method"
qt="$("$QZAPP" picture info compressed.pict)"
[[ "$qt" == *$'\nquicktime: jpeg, '* ]] || fail "the compressed picture's image: $qt"
expect "ImageMagick's size of the compressed picture" "$(identify -format '%w %h' compressed.pict)" "80 48"

cat > combine.qz <<METHOD
picture_file_read("$WORK/in.png";\$p)
picture_file_read("$WORK/out.jp2";\$q)
picture_combine(\$c;\$p;1;\$q)
picture_file_write("$WORK/pair.qpct";\$c)
METHOD
"$QZLANG" run combine.qz > /dev/null || fail "the combining method"
expect "info of a picture of two data" "$("$QZAPP" picture info pair.qpct)" $'codec: image/x-qpct\nsize: 160 x 48\nbytes: '"$(stat -c %s pair.qpct)"$'\ndata 1: image/png, '"$(stat -c %s in.png)"$' bytes\ndata 2: image/jp2, '"$(stat -c %s out.jp2)"' bytes'
"$QZAPP" picture draw pair.qpct pair.png || fail "draw the picture of two data"
expect "its drawing's size" "$(identify -format '%w %h' pair.png)" "160 48"
convert in.png in.png +append twice.png
expect "its drawing" "$(compare -metric AE -fuzz 2% pair.png twice.png null: 2>&1)" "0"

printf 'not a picture' > text.png
"$QZAPP" picture info text.png 2> err.txt && fail "an unreadable picture was read"
expect "its message" "$(cat err.txt)" "qzapp: no codec reads text.png"
"$QZAPP" picture convert in.png out.xyz 2> err.txt && fail "an unknown codec was taken"
expect "its message" "$(cat err.txt)" "qzapp: no codec for out.xyz"
set +e
"$QZAPP" picture draw in.png 2> /dev/null
expect "a missing argument's status" "$?" "2"
set -e

[[ $failures -eq 0 ]] || exit 1
echo "qzapp picture checks passed"
