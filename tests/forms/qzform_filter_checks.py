#!/usr/bin/env python3
"""qzform filter as a user runs it: entry filters typed into, deleted from and selected in,
one row a filter and its steps, checked against the last line printed (or a chosen step).

  qzform_filter_checks.py QZFORM
"""
import json
import subprocess
import sys

QZFORM = sys.argv[1]

# filter, steps, members the last printed line must have
ROWS = [
	('&"0-9;.;-"', ["type:12a-3.4x"], {"display": "12-3.4", "entered": "12-3.4", "template": ""}),
	("~a", ["type:ab1"], {"display": "AB", "entered": "AB"}),
	("!0###", [], {"template": "000", "display": "000", "selection": [0, 1]}),
	("(###) ###-####", ["type:5551234567"],
		{"display": "(555) 123-4567", "entered": "5551234567", "selection": [14, 15]}),
	# Deleting across ") " resets only the placeholder positions.
	("(###) ###-####", ["type:5551234567", "select:3,7", "delete"],
		{"display": "(55_) _23-4567", "entered": "55__234567"}),
	# A display text set shorter than the template is padded before the typed position.
	("(###) ###-####", ["text:(5", "select:2,3", "type:56"], {"display": "(556) ___-____"}),
	# A pair outside the basic plane is kept only whole, in a group taking any character.
	("#-#", ["type:\U0001D11Ex"], {"display": "x-_"}),
	("####", ["type:a\U0001D11Eb"], {"display": "a\U0001D11Eb"}),
	("Fixed", ["type:abc"], {"display": "Fixed", "entered": ""}),
]

failures = 0
for filter_text, steps, expected in ROWS:
	run = subprocess.run([QZFORM, "filter", filter_text, *steps], capture_output=True, text=True)
	lines = [json.loads(line) for line in run.stdout.splitlines() if line.strip()]
	if run.returncode != 0 or len(lines) != len(steps) + 1:
		print(f"FAIL {filter_text} {steps}: exit {run.returncode}, {len(lines)} lines, {run.stderr.strip()}")
		failures += 1
		continue
	last = lines[-1]
	wrong = [key for key, value in expected.items() if last.get(key) != value]
	for key in wrong:
		print(f"FAIL {filter_text} {steps}: {key} is {last.get(key)!r}, not {expected[key]!r}")
	failures += 1 if wrong else 0

# Usage errors answer 2.
bad = subprocess.run([QZFORM, "filter", "###", "jump"], capture_output=True, text=True)
if bad.returncode != 2:
	print(f"FAIL an unknown step answered {bad.returncode}")
	failures += 1

checks = len(ROWS) + 1
print(f"{checks - failures} passed, {failures} failed")
sys.exit(1 if failures else 0)
