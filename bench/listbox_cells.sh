#!/usr/bin/env bash
# Two costs of using an array list box, each beside a plain program doing the same work:
#  - typing KEYS (2000) keys into a cell's editor holding 100 characters (each key through the
#    editor's filter and edit view, then the form window repainted), by qzform run, against a
#    C program that lays out and paints the same text with Pango into the cell's rectangle per
#    key (target: within 3x);
#  - the refresh pass after a method appended one element to each of ten column arrays of ROWS
#    (1000000) elements (the button's method, the list box following its arrays, the window
#    repainted), by qzform run over a built application, against qzlang appending the same
#    elements to the same arrays alone (target: within 1.5x).
# Each cost is the time of a run with the work less the time of the same run without it (the
# least of ROUNDS runs each), so that start-up and the arrays' filling fall out; the refresh's
# run without the work presses as often a button whose method changes nothing, so that the
# press and the window's repaint fall out too.
#   bench/listbox_cells.sh            (tools from ${BUILD_DIR:-build}/tools)
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${BUILD_DIR:-$ROOT/build}"
QZFORM="$BUILD/tools/qzform"
QZAPP="$BUILD/tools/qzapp"
QZLANG="$BUILD/tools/qzlang"
KEYS="${KEYS:-2000}"
ROWS="${ROWS:-1000000}"
APPENDS="${APPENDS:-200}"
ROUNDS="${ROUNDS:-3}"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"

# The least wall time of ROUNDS runs of the command, in seconds.
least() {
  python3 - "$ROUNDS" "$@" <<'PY'
import subprocess, sys, time
rounds, command = int(sys.argv[1]), sys.argv[2:]
best = None
for _ in range(rounds):
	start = time.perf_counter()
	subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
	spent = time.perf_counter() - start
	best = spent if best is None else min(best, spent)
print(best)
PY
}

# --- Typing: a text cell of 100 characters opened by two clicks, then x and Backspace in turn.
python3 - "$KEYS" <<'PY'
import json, sys
keys = int(sys.argv[1])
form = {"windowTitle": "Typing", "width": 340, "height": 100, "pages": [{"objects": {
	"lb": {"type": "listbox", "dataSource": "lbSel", "left": 10, "top": 10, "width": 320, "height": 80,
		"columns": [{"name": "colText", "dataSource": "arrTexts", "width": 300, "entryFilter": "&\"a-z;0-9; \"", "header": {"text": "Text"}}]}}}]}
json.dump(form, open("typing.json", "w"))
text = ("lorem ipsum dolor sit amet " * 4)[:100]
json.dump({"arrTexts": {"array": "text", "values": [text, "b", "c"]}, "lbSel": {"array": "boolean", "values": [False, False, False]}}, open("typing-values.json", "w"))
opening = [{"click": [160, 40]}, {"wait": 40}, {"click": [160, 40]}, {"wait": 40}, {"idle": 1}, {"key": "End"}]
typed = []
for i in range(keys // 2):
	typed += [{"text": "x"}, {"key": "Backspace"}]
json.dump(opening, open("open.json", "w"))
json.dump(opening + typed, open("typed.json", "w"))
PY
# The editor stays open holding its 100 characters.
"$QZFORM" run typing.json typed.json --values typing-values.json | python3 -c '
import json, sys
box = json.load(sys.stdin)["listboxes"]["lb"]
assert box["edited"] == [1, 1] and len(box["editorText"]) == 100, box'
cat > pango_typing.c <<'C'
#include <pango/pangocairo.h>
#include <stdlib.h>
#include <string.h>
/* Per key: the text set, laid out and painted into the cell's rectangle (300 x 20). */
int main(int argc, char** argv)
{
	int keys = atoi(argv[1]);
	char text[128];
	memset(text, 'a', 100);
	text[100] = 0;
	cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 300, 20);
	PangoFontMap* map = pango_cairo_font_map_new();
	pango_cairo_font_map_set_resolution(PANGO_CAIRO_FONT_MAP(map), 72);
	PangoContext* context = pango_font_map_create_context(map);
	PangoFontDescription* font = pango_font_description_from_string("DejaVu Sans 12px");
	for (int i = 0; i < keys; ++i) {
		text[99] = (i % 2) ? 'a' : 'x';
		cairo_t* cr = cairo_create(surface);
		cairo_set_source_rgb(cr, 1, 1, 1);
		cairo_paint(cr);
		PangoLayout* layout = pango_layout_new(context);
		pango_layout_set_font_description(layout, font);
		pango_layout_set_width(layout, 296 * PANGO_SCALE);
		pango_layout_set_text(layout, text, -1);
		cairo_set_source_rgb(cr, 0, 0, 0);
		cairo_move_to(cr, 2, 2);
		pango_cairo_show_layout(cr, layout);
		g_object_unref(layout);
		cairo_destroy(cr);
	}
	cairo_surface_flush(surface);
	cairo_surface_destroy(surface);
	return 0;
}
C
cc -O2 -o pango_typing pango_typing.c $(pkg-config --cflags --libs pangocairo)
typed="$(least "$QZFORM" run typing.json typed.json --values typing-values.json)"
opened="$(least "$QZFORM" run typing.json open.json --values typing-values.json)"
pango="$(least ./pango_typing "$KEYS")"
pango0="$(least ./pango_typing 0)"

# --- Refresh: ten long arrays of ROWS elements, a button appending one element to each.
mkdir -p app/methods app/Forms app/database
cat > app/structure.xml <<'XML'
<base name="Big" collation_locale="en-US">
  <table name="T" id="1"><field name="ID" id="1" kind="long"/></table>
</base>
XML
{
  echo "array_declare_boolean(lbSel;$ROWS)"
  for i in $(seq 10); do echo "array_declare_long(a$i;$ROWS)"; done
} > app/database/onStartup.qzm
append() { # the method body appending to each array
  for i in $(seq 10); do echo "array_elements_insert(a$i;array_size(a$i)+1)"; echo "a$i{array_size(a$i)}:=7"; done
}
append > app/methods/On_append.qzm
echo '$unused:=0' > app/methods/On_nothing.qzm
python3 - <<'PY'
import json
columns = [{"name": "c%d" % i, "dataSource": "a%d" % i, "width": 60, "header": {"text": "A%d" % i}} for i in range(1, 11)]
form = {"windowTitle": "Big", "width": 680, "height": 300, "pages": [{"objects": {
	"lb": {"type": "listbox", "dataSource": "lbSel", "left": 10, "top": 10, "width": 660, "height": 240, "columns": columns},
	"Append": {"type": "button", "text": "Append", "focusable": False, "left": 10, "top": 260, "width": 80, "height": 24, "method": "On_append", "events": ["onClick"]},
	"Nothing": {"type": "button", "text": "Nothing", "focusable": False, "left": 100, "top": 260, "width": 80, "height": 24, "method": "On_nothing", "events": ["onClick"]}}}]}
json.dump(form, open("app/Forms/Big.json", "w"))
PY
"$QZAPP" build app out >/dev/null
python3 -c "import json; json.dump([{'click': 'Append'}] * $APPENDS, open('appends.json', 'w')); json.dump([{'click': 'Nothing'}] * $APPENDS, open('none.json', 'w'))"
"$QZFORM" run --app out/Big.qzbase/Big.QzB --dialog Forms/Big.json appends.json >/dev/null
clicked="$(least "$QZFORM" run --app out/Big.qzbase/Big.QzB --dialog Forms/Big.json appends.json)"
idle="$(least "$QZFORM" run --app out/Big.qzbase/Big.QzB --dialog Forms/Big.json none.json)"
{ cat app/database/onStartup.qzm; for _ in $(seq "$APPENDS"); do append; done; } > alone.qzm
cp app/database/onStartup.qzm filled.qzm
alone="$(least "$QZLANG" run alone.qzm)"
filled="$(least "$QZLANG" run filled.qzm)"

python3 - "$KEYS" "$APPENDS" "$typed" "$opened" "$pango" "$pango0" "$clicked" "$idle" "$alone" "$filled" <<'PY'
import sys
keys, appends = int(sys.argv[1]), int(sys.argv[2])
typed, opened, pango, pango0, clicked, idle, alone, filled = map(float, sys.argv[3:])
cell = (typed - opened) / keys
plain = max(pango - pango0, 1e-9) / keys
refresh = (clicked - idle) / appends
language = max(alone - filled, 1e-9) / appends
print(f"typing: {cell * 1e6:.1f} us a key in the cell editor, {plain * 1e6:.1f} us with Pango alone: {cell / plain:.2f}x (target 3x)")
print(f"refresh: {refresh * 1e3:.2f} ms an append to ten arrays with the list box, {language * 1e3:.2f} ms in qzlang alone: {refresh / language:.2f}x (target 1.5x)")
PY
