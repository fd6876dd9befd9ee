#!/usr/bin/env python3
"""qzform run: the lists of an array list box's cells. A press on a cell of a required list
selects its row and opens the list below the cell, its current item the cell's; a chosen item
is stored (its text; with "saveAs" "reference" its reference) with one data change (a
reference or a boolean none when it is the value already); a second press on the cell, Escape, or a press off the list
closes it and stores nothing; Down then Return choose the next item; Tab chooses the current
item and goes on to the next cell (a list cell opening its list). A boolean column shown as a
drop-down stores true for its first text and false for its second. A text typed into a cell of
a choice list with automatic insertion enters the list once, however often it is typed.

  qzform_listbox_lists_checks.py QZFORM FIXTURES
"""
import json
import os
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True
from qzform_runs import Failures, play  # noqa: E402

QZFORM, FIXTURES = sys.argv[1], sys.argv[2]
FORM = os.path.join(FIXTURES, "lists.json")
VALUES = os.path.join(FIXTURES, "lists-values.json")
ORIGINAL = [["Apple", "Pear", "Plum"], ["10", "20", "30"], ["red", "green", "blue"], ["true", "false", "true"]]
failures = Failures()
check = failures.check


# Rows 20 high below a header of 20, the list box at (10, 10), columns 110 wide: a point of row
# N in column C, inside its text (x 45 of the column) or on its drop-down button (x 100).
def at(column, row, x=45):
	return [10 + (column - 1) * 110 + x, 10 + 20 + (row - 1) * 20 + 10]


def click(column, row, x=45):
	return [{"click": at(column, row, x)}, {"later": 40}]


def typed(column, row, text):
	# Selected by the first click, opened by the second once the double-click time passed.
	return click(column, row) + click(column, row) + [{"idle": 1}, {"text": text}, {"key": "Return"}]




def run(steps):
	report = play(QZFORM, FORM, VALUES, steps)
	events = [e["event"] for e in report["events"] if e["object"] == "lb"]
	return report["listboxes"]["lb"], events


def changed(column, row, text):
	columns = [list(cells) for cells in ORIGINAL]
	columns[column - 1][row - 1] = text
	return columns


# A press opens the list of the cell, its row selected and the cell's item current.
box, events = run(click(1, 2))
check("list opened", box["dropDown"], {"cell": [1, 2], "items": ["Apple", "Pear", "Plum"], "current": 1})
check("row selected", box["selectionArray"], [False, True, False])
check("press events", events, ["onClick", "onSelectionChange"])
box, _ = run(click(2, 3))
check("a reference list shows its texts", box["dropDown"], {"cell": [2, 3], "items": ["Low", "Mid", "High"], "current": 2})

# What each way of ending the list stores, and its data changes.
CASES = [
	("a chosen text", click(1, 2) + [{"choose": 3}], changed(1, 2, "Plum"), 1),
	# A text list reports every choice; positions, references and booleans only a change.
	("the same text", click(1, 2) + [{"choose": 2}], ORIGINAL, 1),
	("the same reference", click(2, 2) + [{"choose": 2}], ORIGINAL, 0),
	("a chosen reference", click(2, 3) + [{"choose": 1}], changed(2, 3, "10"), 1),
	("the second boolean text", click(4, 1) + [{"choose": 2}], changed(4, 1, "false"), 1),
	("the first boolean text", click(4, 2) + [{"choose": 1}], changed(4, 2, "true"), 1),
	("a boolean unchanged", click(4, 2) + [{"choose": 2}], ORIGINAL, 0),
	("Down and Return", click(1, 1) + [{"key": "Down"}, {"key": "Return"}], changed(1, 1, "Pear"), 1),
	("Escape", click(1, 1) + [{"key": "Down"}, {"key": "Escape"}], ORIGINAL, 0),
	("a press off the list", click(1, 1) + [{"click": [300, 160]}], ORIGINAL, 0),
	("a second press on the cell", click(1, 1) + click(1, 1), ORIGINAL, 0),
]
for label, steps, columns, changes in CASES:
	box, events = run(steps)
	check(label + ": cells", box["columns"], columns)
	check(label + ": data changes", events.count("onDataChange"), changes)
	check(label + ": list closed", box["dropDown"], None)

# Tab chooses and moves on: the next cell's list opens, and after it the text cell's editor.
box, _ = run(click(1, 2) + [{"key": "Down"}, {"key": "Tab"}])
check("tab to a list cell", (box["columns"][0][1], box["dropDown"]), ("Plum", {"cell": [2, 2], "items": ["Low", "Mid", "High"], "current": 1}))
box, _ = run(click(1, 2) + [{"key": "Tab"}, {"key": "Tab"}])
check("tab on to the text cell", (box["dropDown"], box["edited"]), (None, [3, 2]))

# A choice list is a button beside the text: the text opens the editor, and a text typed into
# two cells enters the list once.
box, events = run(typed(3, 1, "X") + typed(3, 2, "X") + click(3, 3, 100))
check("typed into the choice list cells", box["columns"][2], ["X", "X", "blue"])
check("inserted once", box["dropDown"], {"cell": [3, 3], "items": ["red", "green", "X"], "current": -1})
box, _ = run(typed(1, 1, "X"))
check("a list cell opens no editor", (box["edited"], box["columns"][0]), (None, ORIGINAL[0]))

# An object column: each row's value names its own lists. Row 1 a required list of texts, row 2
# a required list of an integer saved by position ("saveAs" "reference"), row 3 a choice list
# (the button at the cell's right, x 145 of the column).
OBJECTS = os.path.join(FIXTURES, "objects.json")
OBJECT_VALUES = os.path.join(FIXTURES, "objects-lists-values.json")
for label, steps, column, items in [
	("an object's required texts", [{"click": [85, 30]}, {"later": 40}, {"choose": 3}], ["Pune", "2", "free"], ["Oslo", "Lima", "Pune"]),
	("an object's position", [{"click": [85, 50]}, {"later": 40}, {"choose": 3}], ["Oslo", "3", "free"], ["Low", "Mid", "High"]),
	("an object's choice list", [{"click": [155, 70]}, {"later": 40}, {"choose": 2}], ["Oslo", "2", "beta"], ["alpha", "beta"]),
]:
	FORM, VALUES = OBJECTS, OBJECT_VALUES
	opened, _ = run(steps[:2])
	check(label + ": items", (opened["dropDown"] or {}).get("items"), items)
	box, events = run(steps)
	check(label + ": stored", box["columns"][0], column)
	check(label + ": data change", events.count("onDataChange"), 1)
FORM, VALUES = os.path.join(FIXTURES, "lists.json"), os.path.join(FIXTURES, "lists-values.json")

# entry-short.json: row 4 (y 90 to 110) ends below the pane's bottom (the list box ends at 100).
# The editor's text is clipped at the pane, above where the row's own text boxes end.
with tempfile.NamedTemporaryFile("w", suffix=".json", delete=False) as script:
	json.dump([{"click": [85, 90]}, {"later": 40}, {"click": [85, 90]}, {"later": 40}, {"idle": 1}, {"text": "Z"}], script)
try:
	out = subprocess.run([QZFORM, "run", os.path.join(FIXTURES, "entry-short.json"), script.name, "--values", os.path.join(FIXTURES, "entry-values.json"), "--calls"],
		capture_output=True, text=True)
finally:
	os.unlink(script.name)
calls = [json.loads(line) for line in out.stdout.splitlines() if line.startswith('{"args"')]
typed = [c["clip"][-1][3] for c in calls if c.get("op") == "DrawText" and c.get("text") == "Z"]
row = [c["clip"][-1][3] for c in calls if c.get("op") == "DrawText" and c.get("text") == "Kyiv"]
check("the editor drawn", len(typed) >= 1 and len(row) >= 1, True)
if typed and row:
	check("the editor cut at the pane", typed[-1] < row[-1], True)

sys.exit(1 if failures else 0)
