#!/usr/bin/env python3
"""The window, screen and dialog commands from a dialog form's methods, as qzform run --dialog
runs it: screen_width_get and screen_height_get give the main screen (no main frame here);
object_text_selection_get reads the Name input's selection; record_add asked for inside
selection_apply_formula raises 79 and shows nothing; window_close raises 69 for a reference no
window has; subform_forms_set raises the subform's codes; object_format_set's text format shows. (The forms that windows of a process show, by window reference or process number,
are record_input_checks.py's: they need qz's window states.)

  form_window_commands_checks.py QZAPP QZFORM FIXTURE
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


def run(work, app, steps, screens=None):
	script = os.path.join(work, "script.json")
	with open(script, "w") as out:
		json.dump(steps, out)
	env = dict(os.environ)
	env.pop("QZ_SCREENS", None)
	if screens:
		env["QZ_SCREENS"] = screens
	result = subprocess.run([QZFORM, "run", "--app", app, "--dialog", "Forms/Commands.json", script], capture_output=True, text=True, env=env)
	check(result.returncode == 0, f"run exited {result.returncode}: {result.stderr}")
	lines = [json.loads(line) for line in result.stdout.splitlines() if line.startswith("{")]
	return [l for l in lines if "code" in l], (lines[-1] if lines else {})


def log(end):
	return end.get("values", {}).get("Log")


with tempfile.TemporaryDirectory() as work:
	built = subprocess.run([QZAPP, "build", FIXTURE, work], capture_output=True, text=True)
	if built.returncode != 0:
		print(built.stderr)
		sys.exit(1)
	app = os.path.join(work, "Commands.qzbase", "Commands.QzB")

	events, end = run(work, app, [{"click": "Measure"}])
	check(log(end) == "1920x1080 1920x1080;", f"default screen {log(end)}")
	events, end = run(work, app, [{"click": "Measure"}], screens="1280x800,1024x768")
	check(log(end) == "1280x800 1280x800;", f"main screen of two {log(end)}")

	# Typed into Name, the caret after the fifth character: an empty selection at 6 (the
	# button takes no focus); Log, not enterable, has none: -1 and -2. Name has the focus
	# from the start, its caret at 1.
	events, end = run(work, app, [{"click": "Name"}, {"text": "Hello"}, {"click": "Sel"}])
	check(log(end) == "sel 6 6 -1 -2;", f"selection {log(end)} {end.get('focus')}")
	events, end = run(work, app, [{"click": "Sel"}])
	check(log(end) == "sel 1 1 -1 -2;", f"selection at the start {log(end)}")

	events, end = run(work, app, [{"click": "Loop"}])
	check(log(end) == "79;loop 1;", f"record input inside a formula {log(end)}")
	check(end.get("endFlags") == 0, f"the loop ended the dialog: {end}")

	# A subform's forms: 81 for a form found nowhere, 48 for the form around it; a name and a
	# description are taken; no object of the name is no error.
	events, end = run(work, app, [{"click": "Forms"}])
	check(log(end) == "81;48;named;described;done;", f"subform forms {log(end)}")

	# A display format given as text: the amount shows through it.
	events, end = run(work, app, [{"click": "Format"}])
	check(end.get("texts", {}).get("Amount") == "1,234.50", f"display format {end.get('texts')}")

	events, end = run(work, app, [{"click": "Stale"}])
	check(log(end) == "69;" and end.get("endFlags") == 0, f"stale reference {log(end)} {end}")

for failure in failures:
	print("FAIL:", failure)
sys.exit(1 if failures else 0)
