#!/usr/bin/env python3
"""qzform listbox: an array list box of a form opened headless over process arrays. Its rows
follow the shortest column array, its selection and row control arrays are sized to them, the
longer arrays keep their elements, an unnamed column is named apart from every object of the
form, the description names the kind and its arrays, and rows take their heights from a heights
array within 0..32767, leaving out the rows the row control array hides; locked columns stay
in place while the others scroll, and in resizing mode 2 the columns and the filler take up a
change of the list box's width; the column layout is saved with the settings and restored
from them, a per-user file's widths held within the limits.

  qzform_listbox_checks.py QZFORM FIXTURES
"""
import json
import os
import subprocess
import sys
import tempfile

QZFORM, FIXTURES = sys.argv[1], sys.argv[2]
failures = 0


def check(label, actual, expected):
	global failures
	if actual != expected:
		print(f"FAIL {label}: {actual!r}, expected {expected!r}")
		failures += 1


def listbox(form, name, *args):
	run = subprocess.run([QZFORM, "listbox", os.path.join(FIXTURES, form), name, *args], capture_output=True, text=True)
	if run.returncode != 0:
		print(f"FAIL qzform listbox {form} {name} {' '.join(args)}: exit {run.returncode}: {run.stderr.strip()}")
		sys.exit(1)
	return json.loads(run.stdout)


vars_path = os.path.join(FIXTURES, "arrays-vars.json")
box = listbox("arrays.json", "lb", "--vars", vars_path, "--describe")
check("class", box["class"], "VFormGrid_Array")
check("rows", box["rows"], 3)
check("data rows", box["dataRows"], 3)
check("selection", box["selection"], {"name": "lbSel", "size": 3, "current": 0, "elements": [False, False, False]})
check("row control", box["rowControl"], {"name": "lbHidden", "size": 3, "current": 0})
columns = box["columns"]
check("array sizes", [(c["array"]["name"], c["array"]["size"]) for c in columns], [("arrNames", 5), ("arrAges", 3), ("arrCities", 5)])
# "Column1" is the name of a text object of the form.
check("column names", [c["name"] for c in columns], ["colName", "Column2", "colCity"])
check("header names", [c["header"] for c in columns], ["hName", "Header1", "hCity"])
check("footer names", [c["footer"] for c in columns], ["Footer1", "Footer2", "Footer3"])
description = box["description"]
check("description", {k: description.get(k) for k in ("listboxType", "dataSource", "rowControlSource")},
	{"listboxType": "array", "dataSource": "lbSel", "rowControlSource": "lbHidden"})

# Without arrays every column shows an empty array of its own: no rows, and an empty selection.
empty = listbox("arrays.json", "lb")
check("rows without arrays", empty["rows"], 0)
check("selection without arrays", empty["selection"]["size"], 0)

# Row heights from an array (0: the default 20 pixels): row 5 starts at 20 + 30 + 40 + 20.
heights = listbox("heights.json", "lb", "--vars", os.path.join(FIXTURES, "heights-vars.json"), "--describe")
check("row tops", [top for top, _ in heights["rowGeometry"]], [0, 20, 50, 90, 110])
check("row heights", [height for _, height in heights["rowGeometry"]], [20, 30, 40, 20, 20])
check("content height", heights["contentHeight"], 130)
check("height source", heights["description"]["rowHeightSource"], "lbHeights")
# A negative height counts as none, one past 16 bits as 32767; a row control element with bit 0
# set takes the row out of the layout (bit 1 alone does not).
hidden = listbox("heights.json", "lb", "--vars", os.path.join(FIXTURES, "heights-hidden-vars.json"))
check("clamped and hidden rows", hidden["rowGeometry"], [[0, 20], [20, 30], [50, 32767], [32817, 0], [32817, 20]])
check("clamped content height", hidden["contentHeight"], 32837)

# Two locked columns: scrolled 150 across, they keep their places and the other columns move
# left by 150; the locked pane is as wide as the two.
still = listbox("locked.json", "lb", "--vars", vars_path)
scrolled = listbox("locked.json", "lb", "--vars", vars_path, "--scroll", "150", "0")
check("groups", [c["group"] for c in still["columns"]], [0, 0, 1, 1, 1])
check("locked lefts", [c["shownLeft"] for c in scrolled["columns"][:2]], [c["shownLeft"] for c in still["columns"][:2]])
check("scrolled lefts", [c["shownLeft"] for c in scrolled["columns"][2:]], [c["shownLeft"] - 150 for c in still["columns"][2:]])
check("locked pane", still["lockedPaneWidth"], still["columns"][0]["width"] + still["columns"][1]["width"])

# Resizing mode 2 (the form's): the filler takes the room the columns leave; 50 pixels narrower
# take its 30 and 20 from the first resizable column; 50 wider go to the last column.
resize = listbox("resize.json", "lb", "--vars", vars_path)
check("mode", resize["columnResizing"], 2)
check("filler", resize["filler"], {"width": 30, "visible": True})
narrower = listbox("resize.json", "lb", "--vars", vars_path, "--size", "350", "200")
check("narrower widths", [c["width"] for c in narrower["columns"]], [80, 120, 135])
check("narrower filler", narrower["filler"], {"width": 0, "visible": False})
wider = listbox("resize.json", "lb", "--vars", vars_path, "--size", "450", "200")
check("wider widths", [c["width"] for c in wider["columns"]], [100, 120, 185])

# The saved column layout: positions 1, 2, 3 in order; a layout reordered, resized and with a
# column hidden is restored; one of four columns changes no column of three but still hides
# the headers; widths are brought within the limits and positions outside the columns skipped.
with tempfile.TemporaryDirectory() as work:
	saved = os.path.join(work, "s.json")
	listbox("resize.json", "lb", "--vars", vars_path, "--save-settings", saved)
	positions = subprocess.run(["jq", "-c", "[.lb_columns[].lb_colPos]", saved], capture_output=True, text=True).stdout.strip()
	check("saved positions", positions, "[1,2,3]")
	with open(saved) as f:
		check("saved names", [c["lb_colName"] for c in json.load(f)["lb_columns"]], ["c1", "c2", "c3"])
layout_cases = [
	("layout-reordered.json", [("c3", 90, True), ("c1", 150, True), ("c2", 60, False)], True),
	("layout-four-columns.json", [("c1", 100, True), ("c2", 120, True), ("c3", 135, True)], False),
	("layout-hostile.json", [("c1", 10, True), ("c2", 32000, True), ("c3", 135, True)], True),
]
for settings, columns, headers in layout_cases:
	restored = listbox("resize.json", "lb", "--vars", vars_path, "--settings", os.path.join(FIXTURES, settings))
	check(f"{settings} columns", [(c["name"], c["width"], c["visible"]) for c in restored["columns"]], columns)
	check(f"{settings} headers", restored["headersShown"], headers)

# A page holds the rows that fit below the header, plus the one cut at the bottom.
for size, expected in ((None, 11), ((280, 100), 5), ((280, 17), 0)):
	args = ["--vars", vars_path] + (["--size", str(size[0]), str(size[1])] if size else [])
	page = listbox("capacity.json", "lb", *args)
	height = size[1] if size else 200
	check(f"capacity at {height}", page["visibleRowCapacity"], expected)
	check(f"capacity formula at {height}", expected, (height - page["headerHeight"]) // page["rowHeight"] + 1 if height > page["headerHeight"] else 0)

if failures:
	sys.exit(1)
print("ok")
