#!/usr/bin/env python3
"""qzform run: rows of array list boxes dragged with the mouse (press, moves past the drag
threshold, release). Row 2 dropped on the lower half of row 5 is at 5 in every array, selected,
with one onRowMove and the last row move 2 to 5; dropped on the lower half of row 2, the upper
half of row 3 or below the last row, nothing moves and no onRowMove comes; row 2 dropped on the
lower half of the last row goes last; while over its rows the drag shows an insertion band
at the drop row's top edge. A hierarchical list box starts no row drag. Over another
list box that takes drops, the row is an ordinary drop: that box's onDragOver and onDrop, no
row moved in either, and that box frames the row under the pointer.

  qzform_listbox_drag_checks.py QZFORM FIXTURES
"""
import os
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True
from qzform_runs import Failures, play  # noqa: E402

QZFORM, FIXTURES = sys.argv[1], sys.argv[2]
FORM = os.path.join(FIXTURES, "drag.json")
VALUES = os.path.join(FIXTURES, "drag-values.json")
failures = Failures()
check = failures.check
NAMES = ["r1", "r2", "r3", "r4", "r5", "r6"]


# Rows 20 high below a header of 20, list boxes at x 10 (lb), 220 (other), 430 (tree), y 10.
def point(left, row, fraction):
	return [left + 50, 10 + 20 + (row - 1) * 20 + int(20 * fraction)]


def drag(left, from_row, to_left, to_row, fraction):
	start = point(left, from_row, 0.5)
	end = point(to_left, to_row, fraction)
	middle = [(start[0] + end[0]) // 2, (start[1] + end[1]) // 2]
	return [{"drag": [start, [start[0], start[1] + 6], middle, end]}]




def run(steps):
	return play(QZFORM, FORM, VALUES, steps)


def events_of(report, name):
	return [e["event"] for e in report["events"] if e["object"] == name]


moved = run(drag(10, 2, 10, 5, 0.75))
lb = moved["listboxes"]["lb"]
check("2 on the lower half of 5: names", lb["columns"][0], ["r1", "r3", "r4", "r5", "r2", "r6"])
check("2 on the lower half of 5: numbers", lb["columns"][1], ["1", "3", "4", "5", "2", "6"])
check("2 on the lower half of 5: events", [e for e in events_of(moved, "lb") if e != "onDragOver"], ["onRowMove"])
check("2 on the lower half of 5: last move", lb["lastRowMove"], [2, 5])
check("2 on the lower half of 5: selection", lb["selection"], [False, False, False, False, True, False])
check("2 on the lower half of 5: selection array", lb["selectionArray"], [False, False, False, False, True, False])

# Drops that leave the row where it is.
for label, steps in [
	("on the lower half of 2", drag(10, 2, 10, 2, 0.75)),
	("on the upper half of 3", drag(10, 2, 10, 3, 0.25)),
	("below the last row", drag(10, 2, 10, 8, 0.5)),
]:
	report = run(steps)
	lb = report["listboxes"]["lb"]
	check(f"{label}: names", lb["columns"][0], NAMES)
	check(f"{label}: no onRowMove", "onRowMove" in events_of(report, "lb"), False)
	check(f"{label}: last move", lb["lastRowMove"], [0, 0])

last = run(drag(10, 2, 10, 6, 0.75))
check("2 on the lower half of the last row", last["listboxes"]["lb"]["columns"][0], ["r1", "r3", "r4", "r5", "r6", "r2"])
check("2 on the lower half of the last row: last move", last["listboxes"]["lb"]["lastRowMove"], [2, 6])

# The same gesture as separate steps: the steps after the press are its input while it waits,
# a press and release alone are a click, and a script ending on a press still ends.
start, end = point(10, 2, 0.5), point(10, 5, 0.75)
stepped = run([{"down": start}, {"move": [start[0], start[1] + 6]}, {"move": [start[0], (start[1] + end[1]) // 2]}, {"move": end}, {"up": end}])
check("down, moves, up: names", stepped["listboxes"]["lb"]["columns"][0], ["r1", "r3", "r4", "r5", "r2", "r6"])
check("down, moves, up: last move", stepped["listboxes"]["lb"]["lastRowMove"], [2, 5])
pressed = run([{"down": point(10, 3, 0.5)}, {"up": point(10, 3, 0.5)}])
check("down, up: a click", [e for e in events_of(pressed, "lb") if e != "onDragOver"], ["onClick"])
check("down, up: row 3 selected", pressed["listboxes"]["lb"]["selection"], [False, False, True, False, False, False])
held = run([{"down": point(10, 3, 0.5)}])
check("a press left held: rows stay", held["listboxes"]["lb"]["columns"][0], NAMES)

# The hierarchical list box: rows g (break), a, b, h (break), c; no row drag starts.
tree = run(drag(430, 2, 430, 5, 0.75))
check("hierarchical: rows stay", tree["listboxes"]["tree"]["columns"][0], ["g", "g", "h"])
check("hierarchical: no onRowMove", "onRowMove" in events_of(tree, "tree"), False)
check("hierarchical: no drag over", "onDragOver" in events_of(tree, "tree"), False)

# A row of lb over the other list box: an ordinary drop there.
other = run(drag(10, 2, 220, 2, 0.75))
check("over another list box: its events", [e for e in events_of(other, "other") if e in ("onDragOver", "onDrop")][-1:], ["onDrop"])
check("over another list box: it had drag overs", "onDragOver" in events_of(other, "other"), True)
check("over another list box: no row move there", "onRowMove" in events_of(other, "other"), False)
check("over another list box: its rows", other["listboxes"]["other"]["columns"][0], ["o1", "o2", "o3"])
check("over another list box: the dragged box's rows", other["listboxes"]["lb"]["columns"][0], NAMES)
check("over another list box: no row move here", "onRowMove" in events_of(other, "lb"), False)

# The window as the drag shows just before the release (the rows' tops 17 pixels below the
# list box's, under the header): over the lower half of row 5, the insertion band straddles row
# 6's top edge (y 127) in navy; over the other list box, a navy frame around its row 2 (its
# top edge at y 47).
def pixel(path, x, y):
	out = subprocess.run(["convert", path, "-crop", f"1x1+{x}+{y}", "-depth", "8", "txt:-"], capture_output=True, text=True).stdout
	return out.strip().splitlines()[-1].split()[2][:7].upper() if out.strip() else None


with tempfile.TemporaryDirectory() as work:
	for label, steps, x, y in [
		("insertion band", drag(10, 2, 10, 5, 0.75), 60, 126),
		("frame over the other list box", drag(10, 2, 220, 2, 0.75), 260, 47),
	]:
		path = os.path.join(work, "during.png")
		steps[0]["drag"] = {"points": steps[0]["drag"], "capture": path}
		run(steps)
		check(f"{label}: navy while dragging", pixel(path, x, y), "#000080")
		check(f"{label}: nothing navy half a row off", pixel(path, x, y + 10) == "#000080", False)

print(f"{0 if failures else 1} passed, {failures} failed")
sys.exit(1 if failures else 0)
