#!/usr/bin/env python3
"""qzform listbox --calls and --png: an array list box draws its headers once each and its
cells through the columns' formats and fonts: texts left in the cell inset by 2 pixels, numbers
right and through the numeric format, one row below the other, a password font's cells as
asterisks, a wrapped text cut at the row's bottom.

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


with tempfile.TemporaryDirectory() as work:
	png = os.path.join(work, "cells.png")
	run = subprocess.run([QZFORM, "listbox", os.path.join(FIXTURES, "cells.json"), "lb", "--vars", os.path.join(FIXTURES, "cells-vars.json"),
		"--png", png, "--calls"], capture_output=True, text=True)
	if run.returncode != 0:
		print(f"FAIL qzform listbox --calls: exit {run.returncode}: {run.stderr.strip()}")
		sys.exit(1)
	# The list box's JSON, then one draw call a line.
	decoder = json.JSONDecoder()
	box, end = decoder.raw_decode(run.stdout)
	calls = [json.loads(line) for line in run.stdout[end:].splitlines() if line.strip()]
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

print(f"{0 if failures else 1} passed, {failures} failed")
sys.exit(1 if failures else 0)
