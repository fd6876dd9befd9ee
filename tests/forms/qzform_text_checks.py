#!/usr/bin/env python3
"""Text inputs as a user meets them, through qzform run and render: typed keys pass the
entry filter, leaving commits once with its events, a template shows and stores its
positions, a password input shows nothing without the focus and stays off the clipboard.

  qzform_text_checks.py QZFORM
"""
import json
import os
import subprocess
import sys
import tempfile

QZFORM = sys.argv[1]

FORM = {"pages": [{"objects": {}}, {"objects": {
	"A": {"type": "input", "dataSource": "vA", "entryFilter": "&\"0-9;.;-\"", "left": 10, "top": 10, "width": 120, "height": 20,
		"events": ["onDataChange", "onLosingFocus", "onGettingFocus"]},
	"B": {"type": "input", "dataSource": "vB", "left": 10, "top": 40, "width": 120, "height": 20, "events": ["onGettingFocus", "onAfterEdit"]},
	"T": {"type": "input", "dataSource": "vT", "entryFilter": "(###) ###-####", "left": 10, "top": 70, "width": 160, "height": 20,
		"events": ["onDataChange"]},
	"W": {"type": "input", "dataSource": "vW", "fontFamily": "%password", "left": 10, "top": 100, "width": 120, "height": 20},
	"D": {"type": "input", "dataSource": "vD", "fontFamily": "%password", "enterable": False, "left": 10, "top": 130, "width": 120, "height": 20},
	"C": {"type": "input", "dataSource": "vC", "left": 10, "top": 160, "width": 200, "height": 20, "events": ["onSelectionChange"]}}}]}

failures = 0
checks = 0


def check(condition, what):
	global failures, checks
	checks += 1
	if not condition:
		failures += 1
		print("FAIL " + what)


with tempfile.TemporaryDirectory() as work:
	form = os.path.join(work, "form.json")
	with open(form, "w") as f:
		json.dump(FORM, f)

	def run(steps):
		script = os.path.join(work, "script.json")
		with open(script, "w") as f:
			json.dump(steps, f)
		done = subprocess.run([QZFORM, "run", form, script], capture_output=True, text=True)
		if done.returncode != 0:
			print("FAIL qzform run: " + done.stderr)
			return {"events": [], "values": {}, "texts": {}, "clipboard": None}
		return json.loads(done.stdout)

	# A filtered by &"0-9;.;-": "12a-3.4x" then Tab.
	out = run([{"click": "A"}, {"text": "12a-3.4x"}, {"key": "Tab"}])
	events = [(e["object"], e["event"]) for e in out["events"] if e["object"]]
	check(events == [("A", "onGettingFocus"), ("A", "onDataChange"), ("A", "onLosingFocus"), ("B", "onGettingFocus")], "A's events: %r" % events)
	check(out["values"].get("A") == "12-3.4", "A's value: %r" % out["values"])

	# onSelectionChange at each mouse-up that moved the selection: a click moving the caret,
	# both clicks of a double click elsewhere (the caret, then the word), a drag once; the
	# click that gives the focus opens the view and notes nothing, nor does one past the end
	# that leaves the caret there.
	out = run([{"click": "C"}, {"text": "hello world"}, {"click": [205, 170]}, {"click": [20, 170]}, {"doubleClick": [100, 170]},
		{"down": [15, 170]}, {"move": [60, 170]}, {"move": [90, 170]}, {"up": [90, 170]}])
	changes = [e["event"] for e in out["events"] if e["object"] == "C"]
	check(changes == ["onSelectionChange"] * 4, "C's selection changes: %r" % changes)

	# The template: typed digits land in its positions; the value is the digits alone.
	out = run([{"click": "T"}, {"key": "Home"}, {"text": "5551234567"}, {"key": "Tab"}])
	check(out["values"].get("T") == "5551234567", "T's value: %r" % out["values"])
	check([e["event"] for e in out["events"] if e["object"] == "T"] == ["onDataChange"], "T's events: %r" % out["events"])

	# A paste passes the filter too; B logs one onAfterEdit per key.
	out = run([{"click": "B"}, {"text": "a1b5"}, {"doubleClick": "B"}, {"copy": "B"}, {"click": "A"}, {"paste": "A"}, {"key": "Tab"}])
	check(out["clipboard"] == "a1b5", "the clipboard after B's copy: %r" % out["clipboard"])
	check(out["values"].get("A") == "15", "A pasted: %r" % out["values"])
	check(sum(1 for e in out["events"] if e["object"] == "B" and e["event"] == "onAfterEdit") == 4, "B's onAfterEdit: %r" % out["events"])

	# An input method's preedit stays out of the value; its commit is typed once.
	out = run([{"click": "B"}, {"compose": "ka"}, {"key": "Tab"}])
	check(out["values"].get("B") == "", "B after a preedit: %r" % out["values"])
	out = run([{"click": "B"}, {"compose": "ka"}, {"commit": "\u304b"}, {"key": "Tab"}])
	check(out["values"].get("B") == "\u304b", "B after a commit: %r" % out["values"])
	check(sum(1 for e in out["events"] if e["object"] == "B" and e["event"] == "onAfterEdit") == 1, "B's edits: %r" % out["events"])

	# A password's text stays off the clipboard.
	out = run([{"click": "B"}, {"text": "before"}, {"doubleClick": "B"}, {"copy": "B"}, {"click": "W"}, {"text": "secret"}, {"doubleClick": "W"},
		{"copy": "W"}, {"cut": "W"}])
	check(out["clipboard"] == "before", "the clipboard after a password's copy: %r" % out["clipboard"])

	# Drawn without the focus, a password input shows only its box.
	values = os.path.join(work, "values.json")
	with open(values, "w") as f:
		json.dump({"vD": "hidden", "vW": "secret"}, f)
	done = subprocess.run([QZFORM, "render", form, os.path.join(work, "out.png"), "--values", values, "--calls"], capture_output=True, text=True)
	check(done.returncode == 0, "qzform render: " + done.stderr)
	texts = [json.loads(line) for line in done.stdout.splitlines() if '"DrawText"' in line]
	check(all(t["args"][1] < 100 for t in texts), "text drawn in a password's box: %r" % texts)

print(f"{checks - failures} passed, {failures} failed")
sys.exit(1 if failures else 0)
