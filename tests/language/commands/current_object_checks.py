#!/usr/bin/env python3
"""current_object_name and current_object_pointer from a dialog form's methods, as qzform run
--dialog runs them: in an object's method the current object is that object (its name, a
pointer to the variable it shows), also in the project methods it calls; WHICH 1 names the
object that holds the focus; a form method runs for no object; any other WHICH is the empty
text.

  current_object_checks.py QZAPP QZFORM FIXTURE
"""
import json
import os
import subprocess
import sys
import tempfile

QZAPP, QZFORM, FIXTURE = sys.argv[1], sys.argv[2], sys.argv[3]
failures = []


def check(condition, message):
	if not condition:
		failures.append(message)


def said(work, app, steps):
	script = os.path.join(work, "script.json")
	with open(script, "w") as out:
		json.dump(steps, out)
	result = subprocess.run([QZFORM, "run", "--app", app, "--dialog", "Forms/Names.json", script], capture_output=True, text=True)
	check(result.returncode == 0, f"run exited {result.returncode}: {result.stderr}")
	return [line for line in result.stdout.splitlines() if not line.startswith("{")]


with tempfile.TemporaryDirectory() as work:
	built = subprocess.run([QZAPP, "build", FIXTURE, work], capture_output=True, text=True)
	if built.returncode != 0:
		print(built.stderr)
		sys.exit(1)
	app = os.path.join(work, "Names.qzbase", "Names.QzB")

	lines = said(work, app, [{"click": "First"}, {"click": "Press"}])
	expected = [
		"form [] focus []",  # onLoad: no object, none focused yet
		"object First focus First pointer vFirst other []",  # First takes the focus
		"called First",
		"form [] focus [First]",  # the click on First goes to the form method
		"object Press focus Press pointer  other []",  # a button shows no variable
		"called Press",
	]
	check(lines == expected, f"names {lines}")

for failure in failures:
	print("FAIL:", failure)
if failures:
	sys.exit(1)
print("current object checks passed")
