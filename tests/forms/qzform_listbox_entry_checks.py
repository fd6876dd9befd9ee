#!/usr/bin/env python3
"""qzform listbox entry: an array list box of a form run headless, driven by the window
server's clicks, keys and typed text. A click selects its row (the selection array follows)
with one click and one selection-change event; a second click on the selected row opens the
cell for entry only once the double-click time has passed, and a double click opens none;
typed text is stored on Return (one data change) and again only when it changed; Escape
discards; Tab moves to the next cell and on to the first cell of the next row, and with a
single enterable cell closes the editor; Down and
Shift+Down move and extend the selection. After code changed the arrays, the refresh pass
brings the list box in line: a selection set by code, rows appended (the selection, row
control and row fill arrays grown with false, 0 and -255), rows the row control array hides,
and a header variable of 2 that makes its column the sort column. An object cell holding an
integer from 0 to 10 takes digits only; 12 keeps the editor open on a click elsewhere, with
the range message and nothing else done, and Return then closes it storing nothing. A click
on a boolean cell's check box toggles it with one data change; a three-state column cycles
0, 1, 2, 0 and a -1 cell stays -1; a click beside the box is a click on the row. Rows the
row control disables keep their boxes' values, and rows it makes unselectable take no
click; both stay shown. A first
column of two arrays A {x, x, y} and B {1, 2, 3} shows 5 rows under break rows x and y; a
click on x's box hides its rows, drops them from the selection and raises onCollapse, a
second click shows them again (onExpand).

  qzform_listbox_entry_checks.py QZFORM FIXTURES
"""
import json
import os
import sys
import tempfile

import qzform_batch

QZFORM, FIXTURES = sys.argv[1], sys.argv[2]
FORM = os.path.join(FIXTURES, "entry.json")
VALUES = os.path.join(FIXTURES, "entry-values.json")
failures = 0
# The runs in one batch, each as its own program would run.
QZFORM_RUNS = qzform_batch.QzformBatch(QZFORM)

# Rows 20 high below a header of 20, the list box at (10, 10): row N's centre, column 1 or 2.
def cell(column, row):
	return [10 + 75 + (column - 1) * 150, 10 + 20 + (row - 1) * 20 + 10]

# A click, then the clock moved on far enough for it not to pair with the next one.
def click(column, row):
	return [{"click": cell(column, row)}, {"later": 40}]

# A click on a selected cell that opens it once the double-click time has passed.
def open_cell(column, row):
	return [{"click": cell(column, row)}, {"later": 40}, {"idle": 1}]


def check(label, actual, expected):
	global failures
	if actual != expected:
		print(f"FAIL {label}: {actual!r}, expected {expected!r}")
		failures += 1


def run(steps, form=FORM, values=VALUES):
	with tempfile.NamedTemporaryFile("w", suffix=".json", delete=False) as script:
		json.dump(steps, script)
	try:
		out = QZFORM_RUNS.run("run", form, script.name, "--values", values)
	finally:
		os.unlink(script.name)
	if out.returncode != 0:
		print(f"FAIL qzform run: exit {out.returncode}: {out.stderr.decode().strip()}")
		sys.exit(1)
	report = json.loads(out.stdout)
	events = [e["event"] for e in report["events"] if e["object"] == "lb"]
	return report["listboxes"]["lb"], events


# A click on row 3.
box, events = run(click(1, 3))
check("selection array", box["selectionArray"], [False, False, True, False, False])
check("click events", (events.count("onClick"), events.count("onSelectionChange")), (1, 1))
check("no editor after one click", box["edited"], None)

# Clicks far apart, and a click back next to the row selected: only the row clicked stays.
for label, rows, expected in (("first then last", [1, 5], [False, False, False, False, True]), ("last then first", [5, 1], [True, False, False, False, False]),
		("then next to it", [5, 1, 2], [False, True, False, False, False])):
	box, _ = run([step for row in rows for step in click(1, row)])
	check(label + ": selection array", (box["selection"], box["selectionArray"]), (expected, expected))

# Down twice, then Shift+Down: rows 5 and... the selection extends from the anchor.
box, events = run(click(1, 2) + [{"key": "Down"}, {"key": "Shift+Down"}])
check("down then shift down", box["selection"], [False, False, True, True, False])
check("selection changes", events.count("onSelectionChange"), 3)

# The second click on the selected row opens the cell once the double-click time passed.
box, events = run(click(1, 3) + open_cell(1, 3))
check("opened after the delay", box["edited"], [1, 3])
# A double click instead opens nothing.
box, events = run(click(1, 3) + [{"doubleClick": cell(1, 3)}, {"later": 40}, {"idle": 1}])
check("double click opens nothing", box["edited"], None)
check("double click event", events.count("onDoubleClick"), 1)

# Typed text stored on Return, once; the same text again stores nothing; Escape discards.
entry = click(1, 3) + open_cell(1, 3)
box, events = run(entry + [{"text": "Grüße 2024"}, {"key": "Return"}])
check("stored text", box["columns"][0], ["Ada", "Brian", "Grüße 2024", "Dora", "Emil"])
check("one data change", events.count("onDataChange"), 1)
check("closed by Return", box["edited"], None)
box, events = run(entry + [{"text": "Chloe"}, {"key": "Return"}])
check("same text: no data change", events.count("onDataChange"), 0)
box, events = run(entry + [{"text": "Zed"}, {"key": "Escape"}])
check("escape discards", (box["columns"][0][2], events.count("onDataChange"), box["edited"]), ("Chloe", 0, None))

# Tab stores the cell and opens the next one; from the row's last cell, the next row's first.
box, events = run(click(2, 3) + open_cell(2, 3) + [{"text": "Bergen"}, {"key": "Tab"}])
check("tab to the next row", box["edited"], [1, 4])
check("tab stored the city", box["columns"][1][2], "Bergen")
# With a single enterable cell, Tab stores it and closes the editor: there is no other to open.
ONE, ONE_VALUES = os.path.join(FIXTURES, "entry-one.json"), os.path.join(FIXTURES, "entry-one-values.json")
box, events = run(click(1, 1) + open_cell(1, 1) + [{"text": "Zoe"}, {"key": "Tab"}], ONE, ONE_VALUES)
check("tab with one enterable cell", (box["edited"], box["columns"][0], events.count("onDataChange")), (None, ["Zoe"], 1))

# An object column's integer within 0 and 10.
OBJECTS, OBJECT_VALUES = os.path.join(FIXTURES, "objects.json"), os.path.join(FIXTURES, "objects-values.json")
typed = click(1, 1) + open_cell(1, 1) + [{"text": "1x2"}]
box, _ = run(typed, OBJECTS, OBJECT_VALUES)
check("letters filtered out", box["editorText"], "12")
box, events = run(typed + click(2, 3), OBJECTS, OBJECT_VALUES)
check("out of range: the editor stays", (box["edited"], box["columns"][0][0], box["selection"]), ([1, 1], "5", [True, False, False]))
check("out of range: the message", box["editorText"], "The value must be between 0 and 10.")
check("out of range: nothing else", (events.count("onDataChange"), events.count("onClick"), events.count("onLosingFocus")), (0, 2, 0))
box, events = run(typed + click(2, 3) + [{"key": "Return"}], OBJECTS, OBJECT_VALUES)
check("Return closes storing nothing", (box["edited"], box["columns"][0][0], events.count("onDataChange")), (None, "5", 0))
box, events = run(click(1, 2) + open_cell(1, 2) + [{"text": "9"}, {"key": "Return"}], OBJECTS, OBJECT_VALUES)
check("in range: stored", (box["columns"][0][1], events.count("onDataChange")), ("9", 1))

# Check boxes: the boxes are 12 pixels wide, 2 in from the cells' left (columns 100 wide).
CHECKS, CHECK_VALUES = os.path.join(FIXTURES, "checks.json"), os.path.join(FIXTURES, "checks-values.json")
def box_at(column, row):
	return [{"click": [10 + (column - 1) * 100 + 8, 10 + 20 + (row - 1) * 20 + 10]}, {"later": 40}]
box, events = run(box_at(1, 1), CHECKS, CHECK_VALUES)
check("boolean toggled", (box["columns"][0], events.count("onDataChange")), (["true", "true", "false"], 1))
check("the box's click selects nothing", (box["selection"], events.count("onClick")), ([False] * 3, 0))
states = []
for clicks in range(1, 5):
	box, events = run(box_at(2, 1) * clicks, CHECKS, CHECK_VALUES)
	states.append(box["columns"][1][0])
check("three states cycle", states, ["1", "2", "0", "1"])
check("one data change a click", events.count("onDataChange"), 4)
box, events = run(box_at(2, 2), CHECKS, CHECK_VALUES)
check("no check box stays", (box["columns"][1][1], events.count("onDataChange")), ("-1", 0))
box, events = run([{"click": [10 + 60, 40]}, {"later": 40}], CHECKS, CHECK_VALUES)
check("beside the box", (box["columns"][0][0], box["selection"]), ("false", [True, False, False]))
# The space key ticks the current cell's box, once; a cell without a box keeps its value, and
# a column of texts takes no space as a tick.
beside = lambda column, row: [{"click": [10 + (column - 1) * 100 + 60, 10 + 20 + (row - 1) * 20 + 10]}, {"later": 40}]
box, events = run(beside(1, 1) + [{"text": " "}], CHECKS, CHECK_VALUES)
check("space ticks the current box", (box["columns"][0], events.count("onDataChange")), (["true", "true", "false"], 1))
box, events = run(beside(2, 3) + [{"text": " "}, {"text": " "}], CHECKS, CHECK_VALUES)
check("space twice steps a three-state box twice", (box["columns"][1][2], events.count("onDataChange")), ("1", 2))
box, events = run(beside(2, 2) + [{"text": " "}], CHECKS, CHECK_VALUES)
check("space on a cell without a box", (box["columns"][1][1], events.count("onDataChange")), ("-1", 0))
box, events = run(beside(3, 1) + [{"text": " "}], CHECKS, CHECK_VALUES)
check("space in a text column ticks nothing", (box["columns"][0], box["columns"][1], events.count("onDataChange")), (["false", "true", "false"], ["0", "-1", "2"], 0))

# The row control: row 2 (6) is disabled and cannot be selected, row 3 (2) disabled only; both
# stay shown. A disabled row's box keeps its value and a row that cannot be selected takes no
# click; row 1 goes on as before.
CONTROL, CONTROL_VALUES = os.path.join(FIXTURES, "checks-control.json"), os.path.join(FIXTURES, "checks-control-values.json")
box, events = run(box_at(1, 2) + box_at(1, 3) + box_at(2, 3), CONTROL, CONTROL_VALUES)
check("disabled rows' boxes", (box["columns"][0], box["columns"][1], events.count("onDataChange")), (["false", "true", "false"], ["0", "-1", "2"], 0))
check("disabled rows shown", box["hiddenRows"], [])
box, _ = run(beside(1, 2), CONTROL, CONTROL_VALUES)
check("a row that cannot be selected", box["selection"], [False] * 3)
box, _ = run(beside(1, 3), CONTROL, CONTROL_VALUES)
check("a disabled row is selected", box["selection"], [False, False, True])
box, events = run(box_at(1, 1), CONTROL, CONTROL_VALUES)
check("an enabled row's box", (box["columns"][0][0], events.count("onDataChange")), ("true", 1))

# The hierarchical display.
TREE, TREE_VALUES = os.path.join(FIXTURES, "hierarchy.json"), os.path.join(FIXTURES, "hierarchy-values.json")
box, _ = run([], TREE, TREE_VALUES)
check("display rows", (len(box["selection"]), box["breakRows"]), (5, [1, 4]))
x_box = [{"click": [20, 40]}, {"later": 40}]
box, events = run(click(2, 2) + click(2, 3) + x_box, TREE, TREE_VALUES)
check("collapsed", (box["hiddenRows"], box["selection"], box["selectionArray"]), ([2, 3], [False] * 5, [False] * 3))
check("collapse event", events.count("onCollapse"), 1)
box, events = run(x_box + x_box, TREE, TREE_VALUES)
check("expanded again", (box["hiddenRows"], events.count("onExpand")), ([], 1))
# A click on a data row selects its element.
box, _ = run(click(2, 5), TREE, TREE_VALUES)
check("data row of group y", box["selectionArray"], [False, False, True])
# Two group levels: p (row 1) holds a (2) and b (4). With Alt the box's group and the groups
# inside it collapse, and opening p again leaves a and b closed; without Alt they stay open.
LEVELS, LEVEL_VALUES = os.path.join(FIXTURES, "hierarchy-levels.json"), os.path.join(FIXTURES, "hierarchy-levels-values.json")
p_box = [20, 40]
for label, steps, hidden, collapses in [
	("the group alone", [{"click": p_box}, {"later": 40}], [2, 3, 4, 5], 1),
	("the group and its inner groups", [{"altClick": p_box}, {"later": 40}], [2, 3, 4, 5], 1),
	("reopened without Alt", [{"click": p_box}, {"later": 40}] * 2, [], 1),
	("reopened after Alt", [{"altClick": p_box}, {"later": 40}, {"click": p_box}, {"later": 40}], [3, 5], 1),
	("reopened with Alt", [{"altClick": p_box}, {"later": 40}] * 2, [], 1),
]:
	box, events = run(steps, LEVELS, LEVEL_VALUES)
	check(label + ": rows", (box["breakRows"], box["hiddenRows"]), ([1, 2, 4, 6, 7], hidden))
	check(label + ": collapse events", events.count("onCollapse"), collapses)

# The refresh pass after code changed the arrays.
REFRESH, REFRESH_VALUES = os.path.join(FIXTURES, "refresh.json"), os.path.join(FIXTURES, "refresh-values.json")
def texts(*values):
	return {"array": "text", "values": list(values)}

box, _ = run([{"set": {"lbSel": {"array": "boolean", "values": [False, True, True]}}}], REFRESH, REFRESH_VALUES)
check("selection set by code", box["selection"], [False, True, True])
# A click then replaces the rows code selected, in the list box and in its array.
box, _ = run([{"set": {"lbSel": {"array": "boolean", "values": [False, True, True]}}}] + click(1, 1), REFRESH, REFRESH_VALUES)
check("a click after code's selection", (box["selection"], box["selectionArray"]), ([True, False, False], [True, False, False]))
box, _ = run([{"set": {"arrNames": texts("Ada", "Brian", "Chloe", "Dora"), "arrCities": texts("Oslo", "Lima", "Pune", "Kyiv")}}], REFRESH, REFRESH_VALUES)
check("appended row", len(box["selection"]), 4)
check("grown arrays", (box["selectionArray"], box["rowArrays"]["extra_properties"], box["rowArrays"]["back_color"]),
	([False] * 4, [0, 0, 0, 0], [-255] * 4))
# One column longer than the other: the rows follow the shorter.
box, _ = run([{"set": {"arrNames": texts("Ada", "Brian", "Chloe", "Dora")}}], REFRESH, REFRESH_VALUES)
check("shortest column", len(box["selection"]), 3)
box, _ = run([{"set": {"lbHidden": {"array": "long", "values": [0, 1, 0]}}}], REFRESH, REFRESH_VALUES)
check("hidden by the row control", box["hiddenRows"], [2])
box, _ = run([{"set": {"lbHidden": {"array": "long", "values": [0, 1, 0]}}}, {"set": {"lbHidden": {"array": "long", "values": [0, 0, 0]}}}], REFRESH, REFRESH_VALUES)
check("shown again", box["hiddenRows"], [])
box, _ = run([{"set": {"hdrCity": 2}}], REFRESH, REFRESH_VALUES)
check("header variable makes the sort column", box["sortColumn"], 2)

QZFORM_RUNS.close()
sys.exit(1 if failures else 0)
