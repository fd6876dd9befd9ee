#!/usr/bin/env bash
# qzapp iff dump: a big-endian IFF file lists the chunks of its little-endian twin, only its
# byte order line differing; a file too short to hold a header is refused with -4, a chunk
# running past its group with -9.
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

[ "$failures" = 0 ] || exit 1
echo "qzapp iff checks passed"
