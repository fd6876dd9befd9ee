#!/usr/bin/env python3
"""qzform: the footers of an array list box compute their calculation over their column's
array into their variable and show it. Count, sum, average, minimum and maximum of Ada, Brian,
Chloe aged 30, 40, 50 with scores 1.5, 2.5, 4; an entry of 35 for 40 sums to 115 at the
refresh pass; arrays that code made anew compute again; the footer draws its value (the sum
120 right-aligned in the Age footer).

  qzform_listbox_footers_checks.py QZFORM FIXTURES
"""
import json
import os
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True
from qzform_runs import Failures, play  # noqa: E402

QZFORM, FIXTURES = sys.argv[1], sys.argv[2]
FORM = os.path.join(FIXTURES, "footers.json")
VALUES = os.path.join(FIXTURES, "footers-values.json")
failures = Failures()
check = failures.check




def run(steps):
	return play(QZFORM, FORM, VALUES, steps)["listboxes"]["lb"]


def numbers(footers):
	return [round(float(text), 4) for text in footers]


# Row 2 of Age (x 100 to 170, rows 20 high below a 20-pixel header at y 10).
AGE_ROW_2 = [140, 50]
for label, steps, expected in [
	("at activation", [], [3, 120, 2.6667, 30, 4]),
	("after an entry", [{"click": AGE_ROW_2}, {"later": 40}, {"click": AGE_ROW_2}, {"later": 40}, {"idle": 1}, {"key": "Backspace"}, {"key": "Backspace"}, {"text": "35"}, {"key": "Return"}],
		[3, 115, 2.6667, 30, 4]),
	("after code changed the arrays", [{"set": {"arrAges": {"array": "long", "values": [1, 2, 3, 4]}, "arrNames": {"array": "text", "values": ["a", "b", "c", "d"]},
		"arrScores": {"array": "real", "values": [1, 2, 3, 10]}}}], [4, 10, 4, 1, 10]),
]:
	check(label, numbers(run(steps)["footers"]), expected)

# The Age footer draws the sum at its right, below the rows.
with tempfile.TemporaryDirectory() as work:
	out = subprocess.run([QZFORM, "render", FORM, os.path.join(work, "f.png"), "--values", VALUES, "--calls"], capture_output=True, text=True)
	calls = [json.loads(line) for line in out.stdout.splitlines() if line.startswith("{")]
	sums = [c for c in calls if c.get("op") == "DrawText" and c.get("text") == "120"]
	check("the sum drawn once", len(sums), 1)
	if sums:
		x, y = sums[0]["args"][0], sums[0]["args"][1]
		check("the sum inside the Age footer", (100 < x < 170, y > 130), (True, True))
		check("right-aligned", x > 135, True)

sys.exit(1 if failures else 0)
