#!/usr/bin/env python3
"""The form-level commands from a dialog form's methods, as qzform run --dialog runs it:
form_entry_order_set then form_entry_order_get give the order set and Tab follows it, the star
lists every page; form_objects_get with options 5 lists page 1's
objects with their pages, without options every page's, with 4 none (no object carries the
origin mark); the form's window sizing on each axis as its description gives it;
form_direction_get with selector 1 writes nothing and with 0 gives left to right; a subform's
detail form (no table: the dialog has none), another object's nothing, and the area the form shows in; in onLoad
the header, break and footer tests are false; the state of an action no handler
answers, and an empty action's error.

  form_level_checks.py QZAPP QZFORM FIXTURE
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


def run(work, app, steps):
	script = os.path.join(work, "script.json")
	with open(script, "w") as out:
		json.dump(steps, out)
	result = subprocess.run([QZFORM, "run", "--app", app, "--dialog", "Forms/Entry.json", script], capture_output=True, text=True)
	check(result.returncode == 0, f"run exited {result.returncode}: {result.stderr}")
	lines = [json.loads(line) for line in result.stdout.splitlines() if line.startswith("{")]
	return lines[-1] if lines else {}


def log(end):
	return end.get("values", {}).get("Log")


with tempfile.TemporaryDirectory() as work:
	built = subprocess.run([QZAPP, "build", FIXTURE, work], capture_output=True, text=True)
	if built.returncode != 0:
		print(built.stderr)
		sys.exit(1)
	app = os.path.join(work, "Level.qzbase", "Level.QzB")

	# A step's values are written into the application's process, the form showing them.
	end = run(work, app, [{"set": {"vLog": "written"}}])
	check(log(end) == "written", f"the value set by a step: {end}")

	end = run(work, app, [{"click": "Order"}, {"click": "Third"}, {"key": "Tab"}])
	entries = log(end) or ""
	check("order Third,First,Second," in entries, f"the order read back: {entries}")
	check(end.get("focus") == "First", f"Tab after Third goes to {end.get('focus')}")
	every = entries.split("all ")[1].split(";")[0].split(",") if "all " in entries else []
	check("Later" in every and every.index("Later") > every.index("Second"), f"every page's order: {entries}")

	end = run(work, app, [{"click": "Objects"}])
	listed = log(end) or ""
	page = listed.split("page ")[1].split(";")[0].split() if "page " in listed else []
	check(page[-1:] == ["1"], f"the success flag: {listed}")
	check({"First@1", "Second@1", "Third@1", "Sub@1", "Log@0"} <= set(page) and not any(n.startswith("Later") for n in page), f"page 1's objects: {listed}")
	check("every 11 11;" in listed, f"every page's objects and pointers: {listed}")
	check("marked 0;" in listed, f"the marked objects: {listed}")

	end = run(work, app, [{"click": "Sizing"}])
	sizing = log(end) or ""
	check("x yes 300 900;" in sizing and "y no 150 400;" in sizing, f"the sizing: {sizing}")
	check("direction 7 1;" in sizing, f"the direction: {sizing}")

	end = run(work, app, [{"click": "Host"}])
	host = log(end) or ""
	check("sub Forms/Inner.json [] True;" in host, f"the subform's properties: {host}")
	check(host.startswith("load False False False True;"), f"the event tests in onLoad: {host}")
	check("other [] True;" in host, f"another object's: {host}")
	check("size 420 200;" in host, f"the form's area: {host}")

	end = run(work, app, [{"click": "Actions"}])
	actions = log(end) or ""
	check("unknown False False unchecked;" in actions, f"an unknown action: {actions}")
	check("empty -9851;" in actions, f"an empty action: {actions}")

for failure in failures:
	print("FAIL:", failure)
sys.exit(1 if failures else 0)
