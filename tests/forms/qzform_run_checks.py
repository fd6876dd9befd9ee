#!/usr/bin/env python3
"""qzform render and run as a user runs them: the running form's PNG against its reviewed
golden, and scripts of clicks, keys and text with the events, values and focus they leave.

  qzform_run_checks.py QZFORM FIXTURES
"""
import json
import os
import subprocess
import sys
import tempfile

QZFORM, FIXTURES = sys.argv[1], sys.argv[2]
failures = []


def check(condition, message):
	if not condition:
		failures.append(message)


def run(work, form, steps, *extra):
	script = os.path.join(work, "script.json")
	with open(script, "w") as out:
		json.dump(steps, out)
	result = subprocess.run([QZFORM, "run", os.path.join(FIXTURES, form), script, *extra], capture_output=True, text=True)
	check(result.returncode == 0, f"run exited {result.returncode}: {result.stderr}")
	return json.loads(result.stdout) if result.returncode == 0 else {"events": [], "values": {}, "focus": None, "orders": [], "clipboard": ""}


def events(report):
	return [f"{e['object']} {e['event']}" for e in report["events"]]


with tempfile.TemporaryDirectory() as work:
	png = os.path.join(work, "a.png")
	render = subprocess.run([QZFORM, "render", os.path.join(FIXTURES, "all-kinds.json"), png, "--values", os.path.join(FIXTURES, "values.json")], capture_output=True, text=True)
	check(render.returncode == 0, f"render exited {render.returncode}: {render.stderr}")
	compare = subprocess.run(["compare", "-metric", "AE", "-fuzz", "2%", png, os.path.join(FIXTURES, "all-kinds.png"), "null:"], capture_output=True, text=True)
	check(compare.stderr.strip() == "0", f"the render differs from the golden in {compare.stderr.strip()} pixels")

	# Check box, radio group, drop-down and a button with its action.
	after = os.path.join(work, "after.png")
	report = run(work, "all-kinds.json", [{"click": "cb"}, {"click": "cb"}, {"click": "r2"}, {"click": "dd"}, {"choose": 3}, {"click": "ok"}], "--png", after)
	# The form's own onLoad comes first (after its objects', none of which asks for it here).
	check(events(report) == [" onLoad", "cb onClick", "cb onClick", "r2 onClick", "dd onClick", "dd onDataChange", "ok onClick"], f"clicks logged {events(report)}")
	check(report["values"].get("cb") == 0 and report["values"].get("r2") == 1 and report["values"].get("r1") == 0, f"values {report['values']}")
	check(report["values"].get("dd") == 3, f"the drop-down holds {report['values'].get('dd')}")
	check(report["ending"] == "accept", f"ending {report['ending']}")
	differs = subprocess.run(["compare", "-metric", "AE", after, png, "null:"], capture_output=True, text=True)
	check(differs.stderr.strip() not in ("0", ""), "the image after the clicks shows no change")
	# The first check-box click alone leaves it 1.
	check(run(work, "all-kinds.json", [{"click": "cb"}])["values"].get("cb") == 1, "one click does not set cb")

	# Two radio buttons of one group bound to variables, the first on: a click on the second
	# sets its variable to 1 and the first's to 0.
	values = os.path.join(FIXTURES, "radios-values.json")
	report = run(work, "radios.json", [], "--values", values)
	check(report["values"] == {"first": 1, "second": 0}, f"the radios start as {report['values']}")
	report = run(work, "radios.json", [{"click": "second"}], "--values", values)
	check(events(report) == [" onLoad", "second onClick", "second onDataChange"], f"radio click logged {events(report)}")
	check(report["values"] == {"first": 0, "second": 1}, f"after the click the radios hold {report['values']}")

	# Focus: a first (the page's own, focused as the form shows), c, z; Shift+Tab back; hidden
	# b and button d passed.
	report = run(work, "focus.json", [{"key": "Tab"}, {"key": "Tab"}, {"key": "Shift+Tab"}, {"dumpOrder": True}, {"setOrder": ["c", "nope", "a", "c"]}, {"dumpOrder": True}])
	check(events(report) == [" onLoad", "a onGettingFocus", "a onLosingFocus", "c onGettingFocus", "c onLosingFocus", "z onGettingFocus", "z onLosingFocus", "c onGettingFocus"], f"focus events {events(report)}")
	check(report["focus"] == "c", f"focus on {report['focus']}")
	check(report["orders"] == [["a", "c", "z"], ["c", "a"]], f"orders {report['orders']}")

	# Entry into n (a real variable with a maximum of 10), then a password that Copy refuses.
	report = run(work, "entry.json", [{"click": "n"}, {"text": "12.5"}, {"key": "Tab"}])
	check(report["focus"] == "n" and report["values"].get("n") != 12.5 and events(report) == [" onLoad"], f"above the maximum: {report}")
	report = run(work, "entry.json", [{"click": "n"}, {"text": "7.5"}, {"key": "Tab"}])
	check(events(report).count("n onDataChange") == 1 and report["values"].get("n") == 7.5, f"entry of 7.5: {report}")
	report = run(work, "entry.json", [{"click": "pw"}, {"text": "secret"}, {"copy": "pw"}, {"cut": "pw"}])
	check(report["clipboard"] == "" and "pw" not in report["values"], f"the password leaked: {report}")

	# The text step types every unit given, in order: a NUL does not end it, a character
	# outside the BMP comes whole, and a script with unpaired surrogates (escaped) is read, as
	# is U+FFFF followed by what looks like a unit's digits. The input keeps neither the NUL nor
	# the unpaired surrogates.
	report = run(work, "typed.json", [{"click": "t"}, {"text": "a\u0000b\U0001F600c\ud800d\udc00e\uffffD800f"}])
	check(report["values"].get("t") == "ab\U0001F600cde\uffffD800f", f"typed {report['values']}")
	report = run(work, "typed.json", [{"click": "t"}, {"text": "\udbff"}, {"text": "x\U00010000"}])
	check(report["values"].get("t") == "x\U00010000", f"typed {report['values']}")

if failures:
	print("\n".join(failures))
	sys.exit(1)
print("qzform run checks passed")
