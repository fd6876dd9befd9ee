#!/bin/sh
# The spreadsheet converter as a method uses it: documents of the fixture writer read into a
# BLOB, converted by spreadsheet_legacy_convert and written with json_text_from_value, then
# read with jq; the translated formulas recomputed by Gnumeric; the damaged variants must end
# within 10 s without a crash.
#   check_documents.sh QZLANG WRITER
set -eu
qzlang=$1
writer=$2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'blob_read_document($1;$b)\n$o:=spreadsheet_legacy_convert($b)\ndocument_text_write($2;json_text_from_value($o))\n' > "$work/convert.qz"
convert() { "$qzlang" run "$work/convert.qz" "$1" "$2" > /dev/null; }

python3 "$writer" "$work/big.doc"
python3 "$writer" --little "$work/little.doc"
convert "$work/big.doc" "$work/big.json"
convert "$work/little.doc" "$work/little.json"
jq -S . "$work/big.json" > "$work/big.sorted"
jq -S . "$work/little.json" > "$work/little.sorted"
cmp "$work/big.sorted" "$work/little.sorted"
# The mended subtraction keeps its parentheses; a reference's "If" keeps its branches' order.
jq -e '[.cells[] | select(.formula == "A3-(A2-A1)")][0].formulaPro == "=A3-(A2-A1)"' "$work/big.json" > /dev/null
jq -e '[.cells[] | select(.row == 5 and .column == 3)][0].formulaPro == "=IF(A1>0,A2,A3)"' "$work/big.json" > /dev/null
jq -e '.zoom == 125 and (.columnPageBreaks | length) == 2 and .author == "Rémi" and (has("note") | not)' "$work/big.json" > /dev/null

# Bytes that are not a document give the empty object.
printf 'XWOPxxxxxxxx' > "$work/other.doc"
: > "$work/empty.doc"
for f in other empty; do
	convert "$work/$f.doc" "$work/$f.json"
	[ "$(jq -c . "$work/$f.json")" = "{}" ]
done

if command -v ssconvert > /dev/null; then
	python3 "$here/gnumeric_peer.py" "$work/big.json"
fi

for damaged in $(python3 "$writer" --list-damaged | cut -f1); do
	for order in "" --little; do
		python3 "$writer" $order --damaged "$damaged" "$work/damaged.doc"
		status=0
		timeout 10 "$qzlang" run "$work/convert.qz" "$work/damaged.doc" "$work/damaged.json" > /dev/null 2>&1 || status=$?
		if [ "$status" -ne 0 ]; then
			echo "damaged $damaged $order: status $status"
			exit 1
		fi
		jq -e '.version == 4 and has("cells")' "$work/damaged.json" > /dev/null
	done
done
echo "documents checked"
