#!/usr/bin/env bash
# records_print_with_form of 10,000 labels, 3 across and 10 down, from a label document whose
# form shows three fields, into the PDF printer, run by qz headless, against a plain C
# program drawing the same cells with sqlite3, Cairo and Pango (labels_print_peer.c);
# target: within 2x. qz's time is the method's own (system_tick_count's milliseconds around
# the sort and the printing), the program's its whole run; the best of three each.
#   bench/labels_print.sh      (BUILD_DIR: default build/)
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
. "$ROOT/bench/print_peer_timing.sh"
prepare_print_bench
cat >"$WORK/src/Forms/Label.json" <<'JSON'
{
	"markerHeader": 0, "markerBody": 72, "markerFooter": 72,
	"pages": [{"objects": {}}, {"objects": {
		"Name": {"type": "input", "dataSource": "[People]Name", "left": 10, "top": 4, "width": 160, "height": 20, "enterable": false},
		"City": {"type": "input", "dataSource": "[People]City", "left": 10, "top": 24, "width": 160, "height": 20, "enterable": false},
		"Amount": {"type": "input", "dataSource": "[People]Amount", "left": 10, "top": 44, "width": 160, "height": 20, "enterable": false}
	}}]
}
JSON
python3 - "$WORK/labels.qzlb" <<'PY'
import struct, sys
def code(kind): return struct.pack("<I", int.from_bytes(kind, "big"))
def chunk(kind, data): return code(kind) + struct.pack("<I", len(data)) + data + (b"\0" if len(data) % 2 else b"")
bloc = bytearray(490)
for at in (16, 24):
    bloc[at:at + 8] = struct.pack("<4h", 0, 0, 842, 595)
bloc[66:92] = struct.pack("<13h", 180, 72, 1, 10, 3, 36, 36, 18, 18, 9, 0, 1, 0)
name = b"Forms/Label.json"
bloc[92:93 + len(name)] = bytes([len(name)]) + name
open(sys.argv[1], "wb").write(chunk(b"FORM", code(b"ETIQ") + chunk(b"Desc", struct.pack("<hh", 67, 0)) + chunk(b"Bloc", bytes(bloc))))
PY
cat >"$WORK/src/methods/Main.qzm" <<METHOD
\$t:=system_tick_count
selection_all_records([People])
selection_sort([People];[People]Name;>)
print_option_set(9;2;"$WORK/qz.pdf")
records_print_with_form([People];"$WORK/labels.qzlb";*)
event_log_write(1;"ticks "+value_to_text(system_tick_count-\$t))
METHOD
"$QZAPP" build "$WORK/src" "$WORK/out" >/dev/null
DATA="$WORK/out/People.qzbase/People.QzD"
sqlite3 "$DATA" "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 9999)
  INSERT INTO t1(rec, f1, f2, f3, f4) SELECT i, 'P' || (100000 + i), 'City' || (i % 40), (i % 97) + 0.5, '' FROM n;"
compare_with_peer "10,000 labels, 3 across" "$ROOT/bench/labels_print_peer.c"
