#!/usr/bin/env python3
"""qzform run: the buttons beside the text of an object column's cells. A cell with units shows
a toggle button at its right; a press on it moves the cell to the next unit, from the last back
to the first (a unit outside the list to the first), with one data change and no other cell
touched. A cell with "alternateButton" shows "..."; a press on it raises onAlternateClick for
the column and changes nothing. Units win over the alternate button. A press on the text part
of such a cell, or where a cell without a button would have one, is a plain press on the row.
While such a cell's text is edited, its button still shows beside the editor. In a selected row
the button's caption keeps the row's own colour, not the selection's.

  qzform_listbox_buttons_checks.py QZFORM FIXTURES
"""
import os
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True
from qzform_runs import Failures, play  # noqa: E402

QZFORM, FIXTURES = sys.argv[1], sys.argv[2]
FORM = os.path.join(FIXTURES, "buttons.json")
VALUES = os.path.join(FIXTURES, "buttons-values.json")
UNITS = [1, 0, 2, 0, -3]
TEXTS = ["12.5", "note", "3", "plain", "4"]
failures = Failures()
check = failures.check


# The list box at (10, 10), a header of 20, rows of 20; the value column 200 wide: its buttons
# end at its right (x 195 of the column is on any of them), its text starts at its left.
def press(row, x=195, times=1):
	return [{"click": [10 + x, 10 + 20 + (row - 1) * 20 + 10]}, {"later": 40}] * times


def run(steps):
	report = play(QZFORM, FORM, VALUES, steps)
	box = report["listboxes"]["lb"]
	events = [e["event"] for e in report["events"] if e["object"] == "lb"]
	return box, events


def units(row, unit):
	changed = list(UNITS)
	changed[row - 1] = unit
	return changed


CASES = [
	# label, steps, units after, data changes, alternate clicks, selected rows
	("the next unit", press(1), units(1, 2), 1, 0, []),
	("the last unit", press(1, times=2), units(1, 3), 2, 0, []),
	("back to the first", press(1, times=3), units(1, 1), 3, 0, []),
	("units win over the alternate button", press(3), units(3, 1), 1, 0, []),
	("a unit outside the list", press(5), units(5, 1), 1, 0, []),
	("the alternate button", press(2), UNITS, 0, 1, []),
	("the text of a toggle cell", press(1, x=40), UNITS, 0, 0, [1]),
	("no button", press(4), UNITS, 0, 0, [4]),
]
for label, steps, after, changes, alternates, selected in CASES:
	box, events = run(steps)
	check(label + ": units", box["units"], [after, None])
	check(label + ": texts", box["columns"], [TEXTS, ["one", "two", "three", "four", "five"]])
	check(label + ": data changes", events.count("onDataChange"), changes)
	check(label + ": alternate clicks", events.count("onAlternateClick"), alternates)
	check(label + ": selection", [row for row, on in enumerate(box["selection"], 1) if on], selected)

# While the text of a cell with a button is edited, the button still shows beside the editor:
# two presses on row 2's text open its editor, and the window's capture has the button's face
# at the cell's right.
def pixel(path, x, y):
	run = subprocess.run(["convert", path, "-crop", f"1x1+{x}+{y}", "-depth", "8", "txt:-"], capture_output=True, text=True)
	# The last line: "0,0: (R,G,B,A)  #RRGGBBAA  srgba(...)", its colour without the alpha.
	return run.stdout.splitlines()[-1].split()[2][:7] if run.returncode == 0 else run.stderr.strip()


with tempfile.TemporaryDirectory() as work:
	shot = os.path.join(work, "editing.png")
	box, _ = run(press(2, x=40, times=2) + [{"idle": 1}, {"capture": shot}])
	check("the text cell edited", box["edited"], [1, 2])
	check("the button beside the editor", pixel(shot, 206, 54), "#E8E8E8")
	check("the editor left of the button", pixel(shot, 60, 54) != "#E8E8E8", True)

# A selected row draws its text in the selection's colour, but the button beside it keeps the
# row's own: row 2 selected by a press on its text, its "..." is dark on the button's light face.
def darkest(path, x, y, width, height):
	run = subprocess.run(["convert", path, "-crop", f"{width}x{height}+{x}+{y}", "-colorspace", "gray", "-format", "%[fx:minima]", "info:"],
		capture_output=True, text=True)
	return float(run.stdout) if run.returncode == 0 else run.stderr.strip()


with tempfile.TemporaryDirectory() as work:
	shot = os.path.join(work, "selected.png")
	box, _ = run(press(2, x=40) + [{"idle": 1}, {"capture": shot}])
	check("row 2 selected", box["selection"], [False, True, False, False, False])
	dots = darkest(shot, 192, 55, 12, 8)
	check("the selected row's button caption is dark", isinstance(dots, float) and dots < 0.3, True)

if failures:
	print(f"{failures} failure(s)")
	sys.exit(1)
print("list box cell buttons: all checks passed")
