#!/usr/bin/env python3
"""A hierarchical list on a form run by qzform: the description's list is shown with its first
row selected and gets a list number in its variable; a click on a row's expand box expands it
(onExpand, onSelectionChange, onClick), Down moves the selection and Tab leaves for the next
input, and the PNG shows the list's frame; a click on a row's text selects it without a drag; a row dragged onto another is dropped on the list (onBeginDragOver, onDragOver, onDrop)
at the row it was dropped on, and the PNG shows the expanded rows. In an application built by
qzapp, the list's onDrop method reads the drag's source row and pointer (drag_source_get) and the
drop row (drop_position_get) and moves the dragged row before the one it was dropped on, naming
the list through its object (list_item_get(*;"tree";...)); a method that puts another list in
the variable has the view show it; the selection commands read and set the view's selection; an object name with a wildcard
inserts into the list of every object it matches and reads from the first.

  qzform_tree_checks.py QZFORM QZAPP FIXTURES
"""
import json
import os
import subprocess
import sys
import tempfile

QZFORM, QZAPP, FIXTURES = sys.argv[1], sys.argv[2], sys.argv[3]
FORM = os.path.join(FIXTURES, "tree.json")
failures = []


def check(condition, message):
	if not condition:
		failures.append(message)


def run(work, steps, *extra):
	script = os.path.join(work, "script.json")
	with open(script, "w") as out:
		json.dump(steps, out)
	result = subprocess.run([QZFORM, "run", FORM, script, *extra], capture_output=True, text=True, timeout=60)
	check(result.returncode == 0, f"run exited {result.returncode}: {result.stderr}")
	return json.loads(result.stdout) if result.returncode == 0 else {"events": [], "values": {}, "lists": {}, "focus": None}


def events(report, name="tree"):
	return [e["event"] for e in report["events"] if e["object"] == name]


with tempfile.TemporaryDirectory() as work:
	report = run(work, [])
	tree = report.get("lists", {}).get("tree", {})
	check(tree.get("rows") == ["Fruit", "Vegetables", "Bread"], f"rows at start {tree.get('rows')}")
	check(tree.get("selection") == ["Fruit"], f"selection at start {tree.get('selection')}")
	check(tree.get("reference", 0) > 0, f"the list has no number: {tree}")

	# The box of row 2 expands Vegetables; Down goes to Leek; Tab leaves for the input.
	png = os.path.join(work, "expanded.png")
	report = run(work, [{"clickRow": ["tree", 2, "box"]}, {"key": "Down"}, {"key": "Tab"}], "--png", png)
	tree = report["lists"]["tree"]
	check(events(report)[:3] == ["onExpand", "onSelectionChange", "onClick"], f"a click on the box raised {events(report)}")
	check(tree["rows"] == ["Fruit", "Vegetables", "Leek", "Bread"], f"rows after the click {tree['rows']}")
	check(tree["expanded"] == ["Vegetables"], f"expanded {tree['expanded']}")
	check(tree["selection"] == ["Leek"], f"Down selected {tree['selection']}")
	check(report["focus"] == "note", f"Tab left the focus on {report['focus']}")
	check(os.path.getsize(png) > 0, "no PNG")
	# The list's frame just outside its left edge (x 10): the painter's sunken edge, not the form.
	probe = subprocess.run(["convert", png, "-format", "%[pixel:p{9,80}]", "info:"], capture_output=True, text=True).stdout
	check("(64,64,64" in probe, f"no frame left of the list: {probe}")
	# The variable holds the list's number.
	check(report["values"].get("tree") == tree["reference"], f"values {report['values']}")

	# A click on a row's text in a list that allows dragging: a press that never moves selects.
	report = run(work, [{"clickRow": ["tree", 3]}])
	check(report["lists"]["tree"]["selection"] == ["Bread"], f"a click on Bread selected {report['lists']['tree']['selection']}")
	check("onBeginDragOver" not in events(report), f"a click began a drag: {events(report)}")

	# Bread (row 3) dragged onto Fruit (row 1): the drag begins, goes over the list and drops on row 1.
	report = run(work, [{"dragRow": ["tree", 3, 1]}])
	tree = report["lists"]["tree"]
	names = events(report)
	check(names and names[0] == "onSelectionChange", f"the press selected nothing first: {names}")
	check("onBeginDragOver" in names and names[-1] == "onDrop", f"the drag raised {names}")
	check(names.index("onBeginDragOver") < names.index("onDragOver") < names.index("onDrop") if "onDragOver" in names and "onBeginDragOver" in names else False, f"drag events out of order: {names}")
	check(tree["selection"] == ["Bread"], f"the dragged row is not selected: {tree['selection']}")
	check(tree["dropRow"] == 1, f"dropped on row {tree['dropRow']}")
	check(tree["dragEffect"] == 2, f"the drag's effect {tree['dragEffect']}")

	# The application's onDrop moves Bread (row 3) before Fruit (row 1).
	built = subprocess.run([QZAPP, "build", os.path.join(FIXTURES, "app"), work], capture_output=True, text=True)
	check(built.returncode == 0, f"qzapp build exited {built.returncode}: {built.stderr}")
	script = os.path.join(work, "drag.json")
	with open(script, "w") as out:
		json.dump([{"dragRow": ["tree", 3, 1]}], out)
	app = os.path.join(work, "Trees.qzbase", "Trees.QzB")
	result = subprocess.run([QZFORM, "run", "--app", app, "--dialog", "Forms/Tree.json", script], capture_output=True, text=True, timeout=60)
	check(result.returncode == 0, f"run --app exited {result.returncode}: {result.stderr}")
	lines = [json.loads(line) for line in result.stdout.splitlines() if line.strip()]
	end = lines[-1] if lines else {}
	logged = [l["event"] for l in lines if "code" in l]
	check(logged and logged[-1] == "onDrop" and "onBeginDragOver" in logged, f"the application logged {logged}")
	rows = end.get("lists", {}).get("tree", {}).get("rows")
	check(rows == ["Bread", "Fruit", "Vegetables"], f"the drop left the rows {rows}")
	# Source row 3, drop row 1, the source's pointer valid, 3 rows; an unknown object has no list.
	check(end.get("texts", {}).get("dropped") == "3 1 True 3 0", f"the drop method read {end.get('texts')}")

	# A method puts another list in the variable: the view follows it; the object keeps the
	# reference it was given.
	with open(script, "w") as out:
		json.dump([{"click": "other"}], out)
	result = subprocess.run([QZFORM, "run", "--app", app, "--dialog", "Forms/Tree.json", script], capture_output=True, text=True, timeout=60)
	check(result.returncode == 0, f"run --app exited {result.returncode}: {result.stderr}")
	lines = [json.loads(line) for line in result.stdout.splitlines() if line.strip()]
	tree = (lines[-1] if lines else {}).get("lists", {}).get("tree", {})
	check(tree.get("rows") == ["Other"], f"after the variable changed the list shows {tree.get('rows')}")
	values = (lines[-1] if lines else {}).get("values", {})
	check(values.get("tree", 0) != tree.get("reference"), f"the variable and the given reference: {values} {tree}")

	# The selection commands go through the view: the user's selection (row 3) is read, a row
	# and a reference are selected in it.
	with open(script, "w") as out:
		json.dump([{"clickRow": ["tree", 3]}, {"click": "read"}], out)
	result = subprocess.run([QZFORM, "run", "--app", app, "--dialog", "Forms/Tree.json", script], capture_output=True, text=True, timeout=60)
	check(result.returncode == 0, f"run --app exited {result.returncode}: {result.stderr}")
	lines = [json.loads(line) for line in result.stdout.splitlines() if line.strip()]
	end = lines[-1] if lines else {}
	check(end.get("texts", {}).get("dropped") == "Bread 3 2 Bread", f"the selection commands read {end.get('texts')}")
	check(end.get("lists", {}).get("tree", {}).get("selection") == ["Bread"], f"the view's selection {end.get('lists')}")

	# Objects named by a wildcard: the insertion runs on both lists, the read on the first.
	with open(script, "w") as out:
		json.dump([{"click": "both"}], out)
	result = subprocess.run([QZFORM, "run", "--app", app, "--dialog", "Forms/Tree.json", script], capture_output=True, text=True, timeout=60)
	check(result.returncode == 0, f"run --app exited {result.returncode}: {result.stderr}")
	lines = [json.loads(line) for line in result.stdout.splitlines() if line.strip()]
	end = lines[-1] if lines else {}
	lists = end.get("lists", {})
	check(lists.get("tree", {}).get("rows") == ["New", "Fruit", "Vegetables", "Bread"], f"the first list after the insertion {lists.get('tree')}")
	check(lists.get("tree2", {}).get("rows") == ["New", "Tea", "Coffee"], f"the second list after the insertion {lists.get('tree2')}")
	check(end.get("texts", {}).get("dropped") == "1 Fruit", f"the read took {end.get('texts')}")

if failures:
	print("\n".join(failures))
	sys.exit(1)
print("qzform tree checks passed")
