#!/usr/bin/env bash
# qzapp iff dump: a big-endian IFF file lists the chunks of its little-endian twin, only its
# byte order line differing; a file too short to hold a header is refused with -4, a chunk
# running past its group with -9.
# qzapp labels place: a ".qzlb" document written here (3 across, 7 down, 150 x 72 points from
# 36, 18 with 9 points between columns, first position 5) puts the first record's label at
# column 2, row 2 across first and at column 1, row 5 down first; no label per record places
# nothing; the last page 1 ends the labels with the first page; a grid wider than the page is
# refused with -9, in either byte order.
# usage: qzapp_iff_checks.sh QZAPP
set -euo pipefail
QZAPP="$(realpath "$1")"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

python3 - "$WORK" <<'PY'
import struct, sys
def code(c): return int.from_bytes(c, 'big')
def chunk(e, i, d): return struct.pack(e + 'II', code(i), len(d)) + d + (b'\0' if len(d) % 2 else b'')
def group(e, i, t, items): return chunk(e, i, struct.pack(e + 'I', code(t)) + b''.join(items))
for e, name in (('<', 'little'), ('>', 'big')):
    doc = group(e, b'FORM', b'ETIQ', [chunk(e, b'Desc', struct.pack(e + 'hh', 67, 0)), chunk(e, b'ODD ', b'x'),
                                      group(e, b'LIST', b'ABCD', [group(e, b'FORM', b'INNR', [])])])
    open(f'{sys.argv[1]}/{name}.iff', 'wb').write(doc)
open(f'{sys.argv[1]}/short.iff', 'wb').write(b'FORM\0\0\0')
past = bytearray(group('<', b'FORM', b'ETIQ', [chunk('<', b'Desc', b'abcd')]))
past[16] = 40
open(f'{sys.argv[1]}/past.iff', 'wb').write(bytes(past))
def label_doc(e, down_first=0, per_record=1, width=150):
    bloc = bytearray(490)
    for at in (16, 24):
        bloc[at:at + 8] = struct.pack(e + '4h', 0, 0, 792, 612)
    bloc[58] = down_first
    bloc[66:92] = struct.pack(e + '13h', width, 72, 5, 7, 3, 36, 36, 18, 18, 9, 0, per_record, 1)
    return group(e, b'FORM', b'ETIQ', [chunk(e, b'Desc', struct.pack(e + 'hh', 67, 0)), chunk(e, b'Bloc', bytes(bloc))])
for e, order in (('<', 'le'), ('>', 'be')):
    for name, doc in (('across', label_doc(e)), ('down', label_doc(e, down_first=1)), ('none', label_doc(e, per_record=0)), ('wide', label_doc(e, width=300))):
        open(f'{sys.argv[1]}/{name}-{order}.qzlb', 'wb').write(doc)
PY

little="$("$QZAPP" iff dump "$WORK/little.iff")"
big="$("$QZAPP" iff dump "$WORK/big.iff")"
expected=$'0\tFORM\t50\tETIQ\n1\tDesc\t4\n1\tODD \t1\n1\tLIST\t16\tABCD\n2\tFORM\t4\tINNR'
[ "$(sed 1d <<<"$little")" = "$expected" ] || fail "little-endian chunks: $little"
[ "$(sed 1d <<<"$big")" = "$expected" ] || fail "big-endian chunks: $big"
[ "$(head -1 <<<"$little")" = $'order\tlittle-endian' ] || fail "little-endian order line: $(head -1 <<<"$little")"
[ "$(head -1 <<<"$big")" = $'order\tbig-endian' ] || fail "big-endian order line: $(head -1 <<<"$big")"

status=0
out="$("$QZAPP" iff dump "$WORK/short.iff")" || status=$?
[ "$status" = 1 ] && [ "$out" = $'error\t-4' ] || fail "seven bytes: status $status, $out"
status=0
out="$("$QZAPP" iff dump "$WORK/past.iff")" || status=$?
[ "$status" = 1 ] && [ "$(tail -1 <<<"$out")" = $'error\t-9' ] || fail "a chunk past its group: status $status, $out"

for order in le be; do
	first="$("$QZAPP" labels place "$WORK/across-$order.qzlb" | head -1)"
	[ "$first" = $'1\t1\t2\t2\t108\t177\t180\t327' ] || fail "$order across first: $first"
	first="$("$QZAPP" labels place "$WORK/down-$order.qzlb" | head -1)"
	[ "$first" = $'1\t1\t1\t5\t324\t18\t396\t168' ] || fail "$order down first: $first"
	[ -z "$("$QZAPP" labels place "$WORK/none-$order.qzlb" --records 5)" ] || fail "$order: no label per record placed labels"
	out="$("$QZAPP" labels place "$WORK/across-$order.qzlb" --records 30 --last-page 1)"
	[ "$(wc -l <<<"$out")" = 17 ] && [ "$(cut -f2 <<<"$out" | sort -u)" = 1 ] || fail "$order last page 1: $(wc -l <<<"$out") labels"
	[ "$("$QZAPP" labels place "$WORK/across-$order.qzlb" --records 30 | tail -1 | cut -f2)" = 2 ] || fail "$order: 30 labels take two pages"
	status=0
	out="$("$QZAPP" labels place "$WORK/wide-$order.qzlb")" || status=$?
	[ "$status" = 1 ] && [ "$out" = $'error\t-9' ] || fail "$order too wide: status $status, $out"
done

[ "$failures" = 0 ] || exit 1
echo "qzapp iff checks passed"
