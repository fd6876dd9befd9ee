#!/usr/bin/env bash
# selection_print of 20,000 records with a list form (a detail of six fields, two break
# levels with subtotals, header and footer) into the PDF printer, run by qz headless, against
# a plain C program reading the same rows with sqlite3 and drawing them with Cairo and Pango
# (selection_print_peer.c); target: within 2x. qz's time is the method's own (system_tick_count's
# milliseconds around the sort and the printing), the program's its whole run; the best of three.
#   bench/selection_print.sh      (BUILD_DIR: default build/)
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
. "$ROOT/bench/print_peer_timing.sh"
prepare_print_bench
cat >"$WORK/src/Forms/Bench.json" <<'EOF'
{
	"markerHeader": 30, "markerBody": 50, "markerBreak": [70, 90, 110], "markerFooter": 140,
	"pages": [{"objects": {}}, {"objects": {
		"hTitle": {"type": "text", "text": "Roster", "left": 10, "top": 5, "width": 200, "height": 20},
		"Name": {"type": "input", "dataSource": "[People]Name", "left": 10, "top": 30, "width": 75, "height": 20, "enterable": false},
		"City": {"type": "input", "dataSource": "[People]City", "left": 90, "top": 30, "width": 75, "height": 20, "enterable": false},
		"Amount": {"type": "input", "dataSource": "[People]Amount", "left": 170, "top": 30, "width": 75, "height": 20, "enterable": false},
		"Notes": {"type": "input", "dataSource": "[People]Notes", "left": 250, "top": 30, "width": 75, "height": 20, "enterable": false},
		"Twice": {"type": "input", "dataSource": "[People]Amount*2", "left": 330, "top": 30, "width": 75, "height": 20, "enterable": false},
		"Upper": {"type": "input", "dataSource": "text_uppercase([People]City)", "left": 410, "top": 30, "width": 75, "height": 20, "enterable": false},
		"vGroup": {"type": "input", "dataSource": "vGroup", "left": 330, "top": 52, "width": 100, "height": 16, "enterable": false, "method": "On_sub", "events": ["onPrintingBreak"]},
		"vCity": {"type": "input", "dataSource": "vCity", "left": 330, "top": 72, "width": 100, "height": 16, "enterable": false, "method": "On_sub", "events": ["onPrintingBreak"]},
		"vGrand": {"type": "input", "dataSource": "vGrand", "left": 330, "top": 92, "width": 100, "height": 16, "enterable": false, "method": "On_sub", "events": ["onPrintingBreak"]},
		"vTotal": {"type": "input", "dataSource": "vTotal", "left": 330, "top": 115, "width": 100, "height": 20, "enterable": false, "method": "On_footer", "events": ["onPrintingFooter"]}
	}}]
}
EOF
cat >"$WORK/src/methods/On_sub.qzm" <<'EOF'
vGroup:=print_subtotal([People]Amount)
vCity:=vGroup
vGrand:=vGroup
EOF
cat >"$WORK/src/methods/Main.qzm" <<EOF
\$t:=system_tick_count
selection_all_records([People])
selection_sort([People];[People]City;>;[People]Notes;>;[People]Name;>)
table_output_form_set([People];"Forms/Bench.json")
print_option_set(9;2;"$WORK/qz.pdf")
print_fields_accumulate([People]Amount)
print_break_level_set(2)
selection_print([People];*)
event_log_write(1;"ticks "+value_to_text(system_tick_count-\$t))
EOF
"$QZAPP" build "$WORK/src" "$WORK/out" >/dev/null
DATA="$WORK/out/People.qzbase/People.QzD"
sqlite3 "$DATA" "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 19999)
  INSERT INTO t1(rec, f1, f2, f3, f4) SELECT i, 'P' || (100000 + i), 'City' || (i % 40), (i % 97) + 0.5, 'G' || (i % 7) FROM n;"
compare_with_peer "selection_print of 20,000 records" "$ROOT/bench/selection_print_peer.c"
