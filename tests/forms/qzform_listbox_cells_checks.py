#!/usr/bin/env python3
"""qzform listbox --calls and --png: an array list box draws its headers once each and its
cells through the columns' formats and fonts: texts left in the cell inset by 2 pixels, numbers
right and through the numeric format, one row below the other, a password font's cells as
asterisks, a wrapped text cut at the row's bottom; grid lines on each cell's right and bottom
edges, the bottom one a pixel longer without vertical lines; rows alternating their colours by
their place among the rows shown.

  qzform_listbox_cells_checks.py QZFORM FIXTURES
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


def drawn(form, *args, values="cells-vars.json"):
	"""The list box's JSON and the form's draw calls, with the arrays of the values file."""
	run = subprocess.run([QZFORM, "listbox", os.path.join(FIXTURES, form), "lb", "--vars", os.path.join(FIXTURES, values), "--calls", *args],
		capture_output=True, text=True)
	if run.returncode != 0:
		print(f"FAIL qzform listbox {form} --calls: exit {run.returncode}: {run.stderr.strip()}")
		sys.exit(1)
	# The list box's JSON, then one draw call a line.
	box, end = json.JSONDecoder().raw_decode(run.stdout)
	return box, [json.loads(line) for line in run.stdout[end:].splitlines() if line.strip()]


with tempfile.TemporaryDirectory() as work:
	png = os.path.join(work, "cells.png")
	box, calls = drawn("cells.json", "--png", png)
	check("rows", box["rows"], 2)
	check("a picture written", os.path.getsize(png) > 0, True)

texts = [c for c in calls if c["op"] == "DrawText"]
shown = [c["text"] for c in texts]
check("headers drawn once each", [t for t in shown if t in ("Name", "Secret", "Amount", "Note")], ["Name", "Secret", "Amount", "Note"])
check("cells in row order", [t for t in shown if t not in ("Name", "Secret", "Amount", "Note")],
	["Ada", "****", "1,234.50", "A note far", "too long", "Brian", "**", "7.00", "ok"])
at = {c["text"]: c["args"] for c in texts}
# The list box is at x 10; its first column's text starts 2 pixels in, its fourth's at 262.
check("text inset", at["Ada"][0], 12.0)
check("fourth column inset", at["ok"][0], 262.0)
# Numbers end at the same right edge: the shorter one starts further right, past the column's left.
check("numbers right-aligned", at["7.00"][0] > at["1,234.50"][0] > 172, True)
check("next row 20 lower", at["Brian"][1] - at["Ada"][1], 20.0)
# The wrapped note's second line is clipped at the row's bottom, the third not drawn.
check("wrapped lines clipped to the row", at["too long"][1] > at["A note far"][1], True)
check("second line's clip ends at the cell", [c["clip"][0][3] for c in texts if c["text"] == "too long"], [46.0])

# Grid lines in the default line colour: the first cell's right edge (x 99, the column being
# 90 wide from x 10) and its bottom (y 46, the row being 20 high from y 27); without vertical
# lines the bottom one reaches the cell's right edge.
lines = [c["args"] for c in calls if c["op"] == "FillRect" and c["color"] == "#aaaaaa"]
check("vertical line", [99.0, 27.0, 100.0, 47.0] in lines, True)
check("horizontal line", [10.0, 46.0, 99.0, 47.0] in lines, True)
_, plain = drawn("cells-novertical.json")
plain_lines = [c["args"] for c in plain if c["op"] == "FillRect" and c["color"] == "#aaaaaa"]
check("no vertical lines", [a for a in plain_lines if a[2] - a[0] == 1], [])
check("horizontal line a pixel longer", [10.0, 46.0, 100.0, 47.0] in plain_lines, True)

# A row the row control array hides takes no room and draws nothing; the rows shown go on
# alternating their colours without it.
_, hidden = drawn("hidden-alternate.json", values="hidden-alternate-vars.json")
fills = [(c["args"][1], c["color"]) for c in hidden if c["op"] == "FillRect" and c["args"][0] == 10.0 and c["args"][2] == 129.0 and c["args"][3] - c["args"][1] > 1]
check("alternation past a hidden row", [colour for _, colour in sorted(fills)], ["#ffffff", "#eeeeee", "#ffffff", "#eeeeee"])
check("the hidden row's text", [c["text"] for c in hidden if c["op"] == "DrawText"], ["Name", "Ada", "Chloe", "Dora", "Emil"])

print(f"{0 if failures else 1} passed, {failures} failed")
sys.exit(1 if failures else 0)
