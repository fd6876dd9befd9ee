#!/usr/bin/env python3
"""The hierarchy of an array list box from the keyboard and from a dialog form's methods. In
the hierarchy fixture (A {x, x, y} over B {1, 2, 3}: break rows 1 and 4), Left on a data row
collapses its group (onCollapse) and Right expands it again (onExpand); Right on an expanded
group does nothing. From the Tree fixture's buttons, as qzform run --dialog runs them: every
top group collapsed once the method has run; the group of a data row at a level collapsed,
and a mode 2 without its level raising error 7; a break row marked selected, then the marked
ones collapsed; the hierarchy read (on, a pointer to each of its two levels); the display
turned off (three rows, no break rows); levels replaced by a pointer array (K {p, q, q} over
A); an array that holds no pointers refused with error 52, nothing changed; and the current
cell read as a language cell (a hierarchy array a column of its own) with its array, and a
row scrolled to by a group level's column or by its leaf's.

  listbox_hierarchy_checks.py QZAPP QZFORM FIXTURES
"""
import json
import os
import subprocess
import sys
import tempfile

QZAPP, QZFORM, FIXTURES = sys.argv[1], sys.argv[2], sys.argv[3]
failures = 0


def check(label, actual, expected):
	global failures
	if actual != expected:
		print(f"FAIL {label}: {actual!r}, expected {expected!r}")
		failures += 1


def run(arguments, steps):
	with tempfile.NamedTemporaryFile("w", suffix=".json", delete=False) as script:
		json.dump(steps, script)
	try:
		out = subprocess.run([QZFORM, "run"] + arguments(script.name), capture_output=True, text=True)
	finally:
		os.unlink(script.name)
	if out.returncode != 0:
		print(f"FAIL qzform run: exit {out.returncode}: {out.stderr.strip()}")
		sys.exit(1)
	lines = [json.loads(line) for line in out.stdout.splitlines() if line.startswith("{")]
	return lines


# Keys: row 2 (y 50 in the form) is the first data row under x.
FORM = os.path.join(FIXTURES, "listbox", "hierarchy.json")
VALUES = os.path.join(FIXTURES, "listbox", "hierarchy-values.json")
for label, keys, hidden, events in [
	("Left", ["Left"], [2, 3], ["onCollapse"]),
	("Left then Right", ["Left", "Right"], [], ["onCollapse", "onExpand"]),
	("Right on an open group", ["Right"], [], []),
]:
	steps = [{"click": [100, 50]}, {"later": 40}] + [{"key": key} for key in keys]
	report = run(lambda script: [FORM, script, "--values", VALUES], steps)[-1]
	box = report["listboxes"]["lb"]
	check(label + ": hidden rows", box["hiddenRows"], hidden)
	check(label + ": events", [e["event"] for e in report["events"] if e["object"] == "lb" and e["event"] in ("onCollapse", "onExpand")], events)

# The commands, from the Tree fixture's buttons.
with tempfile.TemporaryDirectory() as work:
	built = subprocess.run([QZAPP, "build", os.path.join(FIXTURES, "listboxtree"), work], capture_output=True, text=True)
	if built.returncode != 0:
		print(built.stderr)
		sys.exit(1)
	app = os.path.join(work, "Tree.qzbase", "Tree.QzB")
	for button, log, breaks, hidden, first in [
		("Fold", "1", [1, 4], [2, 3, 5], ["x", "x", "y"]),
		("One", "E7 1", [1, 4], [5], ["x", "x", "y"]),
		("Marked", "", [1, 4], [2, 3], ["x", "x", "y"]),
		("Get", "True 2 1", [1, 4], [], ["x", "x", "y"]),
		("Flat", "False", [], [], ["x", "x", "y"]),
		("Levels", "1", [1, 3], [], ["p", "q", "q"]),
		("Refused", "E52 0", [1, 4], [], ["x", "x", "y"]),
		# Rows selected by the language are data rows, break rows not counted.
		("Select", "FalseFalseTrue TrueFalseTrue", [1, 4], [], ["x", "x", "y"]),
	]:
		report = run(lambda script: ["--app", app, "--dialog", "Forms/Tree.json", script], [{"click": button}])[-1]
		box = report.get("listboxes", {}).get("lb", {})
		check(button + ": log", report.get("values", {}).get("Log"), log)
		check(button + ": break rows", box.get("breakRows"), breaks)
		check(button + ": hidden rows", box.get("hiddenRows"), hidden)
		check(button + ": first column", (box.get("columns") or [None])[0], first)

	# The current cell in language numbering: a data row's leaf array is column 2 (the
	# group level's array column 1), a break row is its group's first data row in its level's
	# column, the second grid column is language column 3; each with its array.
	for label, point, log in [
		("a data row", [80, 80], "2 2 arrB"),
		("a break row", [80, 100], "1 3 arrA"),
		("the second column", [230, 120], "3 3 arrNotes"),
	]:
		report = run(lambda script: ["--app", app, "--dialog", "Forms/Tree.json", script], [{"click": point}, {"click": "Cells"}])[-1]
		check("current cell on " + label, report.get("values", {}).get("Log"), log)

	# A scroll to data row 15 (the second group's fifth, under groups of ten rows 20 high)
	# by the group level's column brings its group's first row to the top (display row 13),
	# by the leaf's column the row itself (display row 17).
	for button, top in [("ScrollGroup", 240), ("ScrollLeaf", 320)]:
		report = run(lambda script: ["--app", app, "--dialog", "Forms/Tree.json", script], [{"click": button}])[-1]
		box = report.get("listboxes", {}).get("lb", {})
		check(button + ": rows", report.get("values", {}).get("Log"), "30")
		check(button + ": top", (box.get("scroll") or [None, None])[1], top)

sys.exit(1 if failures else 0)
