#!/usr/bin/env python3
"""A tab control on a dialog of an application built by qzapp, titled by a list of three labels,
with the action "gotoPage" (an object of type 37): a click on the third tab shows page 3, and its object method logs
onClick with the variable at 3; a double click logs onDoubleClick; a click beside the tabs logs
nothing and leaves the page; the list commands naming the object select its second tab and read
it back; a method turning the page moves the tab, one bound to an array of two elements as far
as its last; a list a method selects in before the tab shows it gives the tab its selection.
The captures show the page each tab opens.

  qzform_tab_checks.py QZFORM QZAPP FIXTURES
"""
import json
import os
import subprocess
import sys
import tempfile

import qzform_batch

QZFORM, QZAPP, FIXTURES = sys.argv[1], sys.argv[2], sys.argv[3]
failures = []

# Form points inside each tab of the strip (the labels "Names", "Places", "Dates"), and one in the
# strip beside the last tab.
TAB = {1: [35, 20], 2: [85, 20], 3: [130, 20]}
BESIDE = [250, 20]
ON_CLICK, ON_DOUBLE_CLICK = 4, 13


def check(condition, message):
	if not condition:
		failures.append(message)


def run(work, app, steps, form="Forms/Tabs.json"):
	script = os.path.join(work, "script.json")
	with open(script, "w") as out:
		json.dump(steps, out)
	result = qzform_batch.shared(QZFORM).run("run", "--app", app, "--dialog", form, script, text=True, timeout=60)
	check(result.returncode == 0, f"run --app exited {result.returncode}: {result.stderr}")
	lines = [json.loads(line) for line in result.stdout.splitlines() if line.strip()]
	return lines[-1] if lines else {}


def pixel(png, x, y):
	return subprocess.run(["convert", png, "-format", f"%[pixel:p{{{x},{y}}}]", "info:"], capture_output=True, text=True).stdout


with tempfile.TemporaryDirectory() as work:
	built = subprocess.run([QZAPP, "build", os.path.join(FIXTURES, "app"), work], capture_output=True, text=True)
	check(built.returncode == 0, f"qzapp build exited {built.returncode}: {built.stderr}")
	app = os.path.join(work, "Tabs.qzbase", "Tabs.QzB")

	# Each case: the steps, the page and tab value at the end, and what the methods logged.
	cases = [
		("a click on the third tab", [{"click": TAB[3]}], 3, 3, f"{ON_CLICK}=3 "),
		("a click on the second tab", [{"click": TAB[2]}], 2, 2, f"{ON_CLICK}=2 "),
		("a double click on the third tab", [{"doubleClick": TAB[3]}], 3, 3, f"{ON_CLICK}=3 {ON_DOUBLE_CLICK}=3 "),
		("a click beside the tabs", [{"click": BESIDE}], 1, 1, ""),
		("the list commands", [{"click": "pick"}], 1, 2, "picked 2 type 37 "),
		("a method turning the page", [{"click": "turn"}], 3, 3, ""),
		("the third tab, then the first", [{"click": TAB[3]}, {"click": TAB[1]}], 1, 1, f"{ON_CLICK}=3 {ON_CLICK}=1 "),
	]
	for name, steps, page, value, log in cases:
		end = run(work, app, steps)
		check(end.get("page") == page, f"{name}: page {end.get('page')}, not {page}")
		check(end.get("values", {}).get("tabs") == value, f"{name}: the tab's value {end.get('values', {}).get('tabs')}, not {value}")
		check(end.get("texts", {}).get("log") == log, f"{name}: logged {end.get('texts', {}).get('log')!r}, not {log!r}")

	# Bound to an array of two elements, the tab follows a form turned to page 5 as far as the
	# array goes: the second tab, the array's current element 2.
	end = run(work, app, [{"click": "five"}, {"click": "read"}], "Forms/TabArray.json")
	check(end.get("page") == 5, f"the array form's page {end.get('page')}")
	check(end.get("values", {}).get("tabs") == 2, f"the array-bound tab {end.get('values', {}).get('tabs')}")
	check(end.get("texts", {}).get("log") == "current 2 ", f"the array's current element: {end.get('texts', {}).get('log')!r}")

	# Bound to a list variable: a list a method makes and selects in before any object shows
	# it, then hands to the variable, titles the tabs and gives them its selection, by
	# reference (the third item) or by position (the second); a click on the first tab then
	# selects it. The variable holds the list's reference: the tab is read through the list
	# commands (a list no object shows answers its own remembered selection).
	for name, button, value in [("by reference", "byReference", 3), ("by position", "byPosition", 2)]:
		steps = [{"click": button}, {"click": "read"}, {"click": TAB[1]}, {"click": "read"}, {"capture": os.path.join(work, "list.png")}]
		end = run(work, app, steps, "Forms/TabList.json")
		check(end.get("texts", {}).get("log") == f"tab {value} tab 1 ", f"the list selected {name}: {end.get('texts', {}).get('log')!r}")

	# The captures: page 3's input below the strip after a click on the third tab, page 1's
	# after a click beside the tabs.
	third, beside = os.path.join(work, "third.png"), os.path.join(work, "beside.png")
	run(work, app, [{"click": TAB[3]}, {"capture": third}])
	run(work, app, [{"click": BESIDE}, {"capture": beside}])
	# Inputs are white inside their frame: page 1's at y 70, page 3's at y 130.
	check("255,255,255" in pixel(third, 100, 130) and "255,255,255" not in pixel(third, 100, 70), f"page 3 not shown: {pixel(third, 100, 130)} {pixel(third, 100, 70)}")
	check("255,255,255" in pixel(beside, 100, 70) and "255,255,255" not in pixel(beside, 100, 130), f"page 1 not kept: {pixel(beside, 100, 70)} {pixel(beside, 100, 130)}")

if failures:
	print("\n".join(failures))
	sys.exit(1)
print("qzform tab checks passed")
