#!/usr/bin/env python3
"""List boxes of form definitions through `qzform design` and the JSON descriptions of their
columns through `qzform listbox --describe` and `qzform dump --as-form`, as a user runs them.

  qzform_design_checks.py QZFORM FIXTURES WRITE_STORED_FORM
"""
import json
import os
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

import qzform_batch

QZFORM, FIXTURES, WRITER = sys.argv[1], sys.argv[2], sys.argv[3]
FORM = os.path.join(FIXTURES, "design.json")
failures = 0


def check(label, actual, expected):
	global failures
	if actual != expected:
		failures += 1
		print(f"FAIL {label}: {actual!r} != {expected!r}")
	else:
		print(f"ok   {label}")


def run(*args, form=FORM):
	out = qzform_batch.shared(QZFORM).run("design", form, *args, text=True)
	if out.returncode != 0:
		raise SystemExit(f"qzform design {' '.join(args)} failed: {out.stderr}")
	return out.stdout


def lines(*args):
	return [json.loads(line) for line in run(*args).splitlines() if line.startswith("{") or line.startswith("[")]


def xpath(xml, expression):
	with tempfile.NamedTemporaryFile("w", suffix=".xml", delete=False) as f:
		f.write(xml)
	try:
		out = subprocess.run(["xmllint", "--xpath", expression, f.name], capture_output=True, text=True)
		return out.stdout.strip()
	finally:
		os.unlink(f.name)


def sub_objects(step):
	return [(o["kind"], o["index"], o["name"]) for o in step["subObjects"]]


# --- Description: a new list box as the editor makes one.
new = run("--new", "LB", "bag")
for label, expression, expected in [
	("object_name", "count(/listbox/@object_name)", "1"),
	("version", "string(/listbox/@version)", "1"),
	("no data_kind", "count(/listbox/@data_kind)", "0"),
	("common holds one attribute", "count(/listbox/common/@*)", "1"),
	("common's attribute", "string(/listbox/common/@draw_scrollbar_when_linked)", "true"),
	("arrays without select_with_elem0", "count(/listbox/arrays/@select_with_elem0)", "0"),
	("one column", "string(/listbox/view/@columns)", "2"),
	("headers shown", "string(/listbox/view/display/@show_headers)", "true"),
	("no footers", "string(/listbox/view/display/@show_footers)", "false"),
	("grid colour", "string(/listbox/view/grid/h_grid_ulmo/@color)", str(0xAAAAAAFF)),
]:
	check(f"new list box: {label}", xpath(new, expression), expected)
check("new list box: highlight set", lines("--new", "LB", "props")[0]["listbox"]["450"]["value"], "$ListboxSet")
collection = run("coll", "bag")
check("collection without expression: no attribute", xpath(collection, "count(/listbox/collection/@*)"), "0")
check("collection without expression: no text", xpath(collection, "string-length(/listbox/collection)"), "0")

# bag, then iff read back by read-iff and bag again: the same XML.
with tempfile.TemporaryDirectory() as work:
	record = os.path.join(work, "out.bin")
	first = run("lb", "bag")
	run("lb", "iff", record)
	again = run("--new", "Other", "read-iff", record, "bag")
	check("bag, iff, read-iff, bag", again.split("\n", 1)[1], first)

	# --- Binary records: FORM "OBJS" holding "GDTL" then "LBOX" of n and exactly n bytes.
	data = open(record, "rb").read()
	check("stored in this machine's order", data[:4], b"MROF")
	ids, at, lbox = [], 12, None
	while at + 8 <= len(data):
		ident = data[at:at + 4][::-1].decode("latin-1")
		size = struct.unpack("<I", data[at + 4:at + 8])[0]
		ids.append(ident)
		if ident == "LBOX":
			lbox = data[at + 8:at + 8 + size]
		at += 8 + size + (size & 1)
	check("chunks", [i for i in ids if i not in ("draw", "font")][:2], ["GDTL", "LBOX"])
	check("LBOX holds n then n bytes", lbox is not None and struct.unpack("<I", lbox[:4])[0] == len(lbox) - 4, True)

	# Older "GRID" records in both byte orders read to their columns.
	for order in ("", "--big"):
		older = os.path.join(work, "older.bin")
		subprocess.run([sys.executable, WRITER, older, "--case", "listbox-older"] + ([order] if order else []), check=True)
		xml = run("--new", "X", "read-iff", older, "bag").split("\n", 1)[1]
		root = ET.fromstring(xml)
		columns = root.findall("./view/column")
		label = "older records" + (" (big-endian)" if order else "")
		check(f"{label}: names", [c.get("object_name") for c in columns], ["c1", "c2"])
		check(f"{label}: widths", [c.get("width") for c in columns], ["50", "100"])
		check(f"{label}: headers", [c.find("header").get("object_name") for c in columns], ["h1", "h2"])
		check(f"{label}: font sizes", [c.find("display/font").get("size") for c in columns], ["11", "12"])
		flags = [c.find("language").get("script_flags") for c in columns]
		check(f"{label}: events", [f[3] if f and len(f) > 33 else None for f in flags], ["1", "1"])
		check(f"{label}: list box events", root.find("language").get("script_flags")[:5], "10001")

# --- JSON description of the columns.
described = subprocess.run([QZFORM, "listbox", FORM, "lb", "--describe"], capture_output=True, text=True, check=True).stdout
check("jq accepts the description", subprocess.run(["jq", "-e", "."], input=described, capture_output=True, text=True).returncode, 0)
columns = json.loads(described)["description"]["columns"]
check("hierarchical first column", columns[0]["dataSource"], ["a1", "a2", "a3"])
check("column events", columns[1]["events"], ["onValidate"])
check("column without source", (columns[2]["dataSource"], columns[2]["dataSourceTypeHint"]), ("", "undefined"))
check("footer calculation", columns[1]["footer"]["variableCalculation"], "sum")
check("footer without calculation", columns[2]["footer"]["variableCalculation"], "")
check("header", (columns[1]["header"]["name"], columns[1]["header"]["text"]), ("hValid", "Valid"))
with tempfile.TemporaryDirectory() as work:
	once = subprocess.run([QZFORM, "dump", FORM, "--as-form"], capture_output=True, text=True, check=True).stdout
	path = os.path.join(work, "once.json")
	open(path, "w").write(once)
	twice = subprocess.run([QZFORM, "dump", path, "--as-form"], capture_output=True, text=True, check=True).stdout
	check("--as-form over its own output", twice, once)
	written = [c["name"] for c in json.loads(once)["pages"][1]["objects"]["lb"]["columns"]]
	check("--as-form writes the columns", written, ["tree", "valid", "bare"])

# --- Editor side, on the fixture's three columns.
for value, locked, headers in [("10", 3, True), ("-1", 0, False)]:
	step = lines("lb", "set", "lb", "566", value)[0]
	check(f"566 {value}", (step["view"]["lockedColumns"], step["view"]["rowHeaders"]), (locked, headers))
step = lines("lb", "set", "lb", "434", "2")[0]
check("434 2: two columns", step["columns"], 2)
check("434 2: their sub-objects only", sorted({i for _, i, _ in sub_objects(step)}), [1, 2])
for text, height, unit in [("12p", 12, "pixels"), ("3L", 3, "lines")]:
	step = lines("lb", "set", "lb", "433", text)[0]
	check(f"433 {text}", (step["view"]["rowHeight"], step["view"]["rowHeightUnit"]), (height, unit))
# The list box's own settings, each in the description the editor writes.
for number, value, expression, expected in [
	("247", "0", "string(/listbox/view/@focusable)", "false"),
	("597", "1", "string(/listbox/common/@single_click_edit)", "true"),
	("598", "1", "string(/listbox/common/@hide_empty_rows)", "true"),
	("615", "2", "string(/listbox/view/@gotopage)", "true"),
	("600", "0", "string(/listbox/view/@column_resizing)", "1"),
	("438", str(0x112233), "string(/listbox/view/grid/v_grid_ulmo/@color)", str(0x112233FF)),
	("601", "arrHeights", "string(/listbox/rows_heights_array/array/variable/@name)", "arrHeights"),
	("613", "1", "string(/listbox/@highlight_mode)", "false"),
]:
	check(f"{number} {value} stored", xpath("\n".join(run("lb", "set", "lb", number, value, "bag").splitlines()[1:]), expression), expected)
widths = lines("lb", "select", "column", "2", "2", "common-set", "column", "451", "77", "common", "451", "select", "column", "1", "1", "common", "451")
check("common-set over the selected columns", (widths[1]["taken"], widths[2]["columns"], widths[4]["columns"]["value"] != 77), (True, {"value": 77, "mixed": False}, True))
check("599 0 on the list box: every column and footer", xpath("\n".join(run("lb", "set", "lb", "599", "0", "bag").splitlines()[1:]), "count(//format[@truncate_with_ellipsis='false'])"), "6")
before = [(o["kind"], o["index"], o["name"]) for o in json.loads(run("lb", "columns"))]
step = lines("lb", "column", "insert", "2", "2")[0]
after = sub_objects(step)
moved = [(k, i) for k, i, n in after if n in {n for k2, i2, n in before if i2 in (2, 3)}]
check("insert 2 2: old columns 2 and 3 at 4 and 5", sorted({i for _, i in moved}), [4, 5])
check("insert 2 2: six new sub-objects", len([n for _, _, n in after if n not in {n for _, _, n in before}]), 6)
check("626 of a collection column", lines("coll", "props")[0]["objects"]["item"]["626"]["state"], 1)
check("626 of an array column", "626" in lines("lb", "props")[0]["objects"]["valid"], False)
# Hierarchy and colours through the context menu's commands.
def arrays(xml):
	return [[v.get("name") for v in c.findall("datasource/array/variable")] or [c.find("datasource/array").get("name")] for c in ET.fromstring(xml).findall("./view/column")]


out = run("lb", "select", "column", "1", "1", "choose", "gridCancelHierarchy", "bag").split("\n")
check("cancel hierarchy: handled", (json.loads(out[1])["handled"], json.loads(out[1])["columns"]), (True, 5))
check("cancel hierarchy: a column a level", arrays("\n".join(out[2:])), [["a1"], ["a2"], ["a3"], ["arrValid"], [""]])
out = run("lb", "select", "column", "1", "1", "choose", "gridCancelHierarchy", "select", "column", "1", "3", "choose", "gridSetHierarchy", "bag").split("\n")
check("set hierarchy: handled", (json.loads(out[3])["handled"], json.loads(out[3])["columns"]), (True, 3))
check("set hierarchy: the levels again", arrays("\n".join(out[4:]))[0], ["a1", "a2", "a3"])
colour = run("lb", "select", "column", "2", "1", "choose", "gridChooseBackCol", "#C0FFEE", "bag").split("\n", 2)[2]
backs = [c.find("display/back_color/even_ulmo") for c in ET.fromstring(colour).findall("./view/column")]
check("background colour of the selected column", [b is not None and b.get("color") == str(0xC0FFEEFF) for b in backs], [False, True, False])
dismissed = run("lb", "select", "column", "2", "1", "choose", "gridChooseBackCol", "bag").split("\n", 2)
check("colour panel dismissed: not handled", json.loads(dismissed[1])["handled"], False)
check("colour panel dismissed: nothing changed", dismissed[2], run("lb", "bag"))
for first, count, expected in [("1", "3", {"value": 120, "mixed": True}), ("2", "1", {"value": 80, "mixed": False})]:
	check(f"width over columns {first}+{count}", lines("lb", "select", "column", first, count, "common", "451")[1]["columns"], expected)
step = lines("lb", "set", "valid", "171", "#,##0.00", "set", "fValid", "593", "1", "props")
check("number format of a column", (step[0]["taken"], step[2]["objects"]["valid"]["171"]["value"]), (True, "#,##0.00"))
check("word wrap of a footer", (step[1]["refresh"], step[2]["objects"]["fValid"]["593"]["value"]), (True, True))
# The property list's states follow the column: a hierarchy's column is not hidden, a text
# array takes no number format until its type is real.
states = lines("lb", "props", "set", "valid", "512", "3", "props")
check("hierarchy's column: 177 disabled", (states[0]["objects"]["tree"]["177"]["state"], states[0]["objects"]["valid"]["177"]["state"]), (-1, 1))
check("number format of a text array: disabled", states[0]["objects"]["valid"]["171"]["state"], -1)
check("array type real: number format enabled", (states[1]["value"], states[2]["objects"]["valid"]["171"]["state"]), ({"choice": 3}, 1))
tips = lines("lb", "props", "set", "fValid", "246", "Column total", "set", "hValid", "246", "", "props")
check("header tip from the form", tips[0]["objects"]["hValid"]["246"]["value"], "Checked entries")
check("tips edited", (tips[3]["objects"]["fValid"]["246"]["value"], tips[3]["objects"]["hValid"]["246"]["value"]), ("Column total", ""))
check("collection column: item type shown", lines("coll", "props")[0]["objects"]["item"]["626"]["state"], 1)
menus = lines("lb", "font", "hValid", "Courier", "14", "5", "9", "colors", "valid", "#102030", "#F0E0D0", "#A0B0C0")
check("font of a header", (menus[0]["name"], menus[0]["size"], menus[0]["bold"], menus[0]["underline"], menus[0]["alignment"]), ("Courier", 14, True, True, 2))
check("colours of a column", menus[1]["textColor"], 0x102030)
stored = run("lb", "font", "hValid", "Courier", "14", "5", "9", "colors", "valid", "#102030", "#F0E0D0", "#A0B0C0", "bag").split("\n", 2)[2]
view_columns = ET.fromstring(stored).findall("./view/column")
check("header font stored", view_columns[1].find("header/font").get("name"), "Courier")
check("column background stored", view_columns[1].find("display/back_color/even_ulmo").get("color"), str(0xF0E0D0FF))
geometry = lines("lb", "scale", "50", "bounds", "10", "10", "110", "300", "scale", "100")
check("scaled: rectangle and widths", (geometry[0]["rect"], geometry[0]["widths"]), ([5, 5, 105, 205], [60, 40, 45]))
check("new bounds: widths kept", (geometry[1]["rect"], geometry[1]["widths"]), ([10, 10, 110, 300], [60, 40, 45]))
check("100 %: nothing moves", geometry[2]["rect"], [10, 10, 110, 300])
copied = run("lb", "copy-attributes", "coll", "header", "3", "bag").split("\n", 1)
check("copy-attributes: copied", json.loads(copied[0])["copied"], True)
converted = lines("--new", "X", "convert", "sa")[0]
check("convert: gotoPage", (converted["fromScrollArea"], converted["gotoPage"]), (True, True))
check("convert: the area's column", sub_objects(converted)[0], ("column", 1, "sa_Column1"))

print(f"{failures} failed")
sys.exit(1 if failures else 0)
