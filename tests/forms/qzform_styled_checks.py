#!/usr/bin/env python3
"""Styled text inputs as a user runs them with qzform run --app: in S (a text field) Style:Bold
over a selection stores span text whose bold run covers exactly that selection; R (a BLOB
field) stores the RTF as UTF-16 bytes, read back with sqlite3 and Python, and raises no
onDataChange; unfocused, S shows its plain text; a capture of the bold run is written.

  qzform_styled_checks.py QZAPP QZFORM
"""
import json
import os
import sqlite3
import subprocess
import sys
import tempfile

QZAPP, QZFORM = sys.argv[1:3]
failures = []


def check(condition, message):
	if not condition:
		failures.append(message)


STRUCTURE = """<base name="Notes">
  <table name="Notes" id="1">
    <field name="ID" id="1" kind="long" unique="true" auto_sequence="true"/>
    <field name="Body" id="2" kind="text"/>
    <field name="Rich" id="3" kind="blob"/>
  </table>
</base>
"""

FORM = {
	"windowTitle": "Note", "width": 360, "height": 160, "events": ["onLoad"],
	"pages": [
		{"objects": {
			"OK": {"type": "button", "text": "OK", "action": "accept", "left": 270, "top": 120, "width": 70, "height": 24}}},
		{"objects": {
			"S": {"type": "input", "styledText": True, "dataSource": "[Notes]Body", "left": 10, "top": 10, "width": 330, "height": 24,
				"method": "Log_event", "events": ["onDataChange"]},
			"R": {"type": "input", "styledText": True, "dataSource": "[Notes]Rich", "left": 10, "top": 50, "width": 330, "height": 24,
				"method": "Log_event", "events": ["onDataChange"]}}}]}

with tempfile.TemporaryDirectory() as work:
	src = os.path.join(work, "src")
	os.makedirs(os.path.join(src, "Forms"))
	os.makedirs(os.path.join(src, "methods"))
	with open(os.path.join(src, "structure.xml"), "w") as out:
		out.write(STRUCTURE)
	with open(os.path.join(src, "Forms", "Note.json"), "w") as out:
		json.dump(FORM, out)
	with open(os.path.join(src, "methods", "Log_event.qzm"), "w") as out:
		out.write("// Each event of an input\n$x:=1\n")
	built = subprocess.run([QZAPP, "build", src, work], capture_output=True, text=True)
	if built.returncode != 0:
		print("FAIL: qzapp build", built.stdout, built.stderr)
		sys.exit(1)
	app = os.path.join(work, "Notes.qzbase", "Notes.QzB")
	data = os.path.join(work, "Notes.qzbase", "Notes.QzD")
	capture = os.path.join(work, "bold.png")
	steps = [{"text": "make this bold"}, {"select": [5, 9]}, {"textCommand": "Style:Bold"}, {"capture": capture},
		{"key": "Tab"}, {"text": "rich"}, {"select": [0, 4]}, {"textCommand": "Style:Italic"}, {"key": "Tab"}, {"click": "OK"}]
	script = os.path.join(work, "script.json")
	with open(script, "w") as out:
		json.dump(steps, out)
	run = subprocess.run([QZFORM, "run", "--app", app, "--table", "Notes", "--add", "Forms/Note.json", script], capture_output=True, text=True)
	check(run.returncode == 0, f"run exited {run.returncode}: {run.stderr}")
	lines = [json.loads(line) for line in run.stdout.splitlines() if line.strip()]
	events = [f"{l.get('object')} {l.get('event')}" for l in lines if "code" in l]
	check(events.count("S onDataChange") == 1, f"S's onDataChange once: {events}")
	check("R onDataChange" not in events, f"R raised onDataChange: {events}")
	with sqlite3.connect(data) as db:
		rows = db.execute("select f2, f3 from t1").fetchall()
	check(len(rows) == 1, f"one note saved: {rows}")
	if rows:
		body, rich = rows[0]
		check(body == 'make <span style="font-weight:bold">this</span> bold', f"S stored {body!r}")
		text = bytes(rich or b"").decode("utf-16-le", errors="replace")
		check(text.startswith("{\\rtf") and "{\\i rich}" in text and len(rich) % 2 == 0, f"R stored {text!r}")
	check(os.path.exists(capture) and os.path.getsize(capture) > 0, "no capture of the bold run")
	if os.environ.get("QZ_KEEP_CAPTURE"):
		os.replace(capture, os.environ["QZ_KEEP_CAPTURE"])

	# Unfocused, without a view, a styled input draws its runs; a plain one its text as it is.
	render_form = os.path.join(work, "render.json")
	with open(render_form, "w") as out:
		json.dump({"pages": [{"objects": {}}, {"objects": {
			"P": {"type": "input", "dataSource": "vP", "left": 10, "top": 10, "width": 300, "height": 22},
			"U": {"type": "input", "styledText": True, "dataSource": "vU", "left": 10, "top": 40, "width": 300, "height": 22}}}]}, out)
	values = os.path.join(work, "values.json")
	with open(values, "w") as out:
		json.dump({"vP": "<b>as it is</b>", "vU": 'plain <span style="font-weight:bold;color:#c00000">bold red</span>'}, out)
	drawn = subprocess.run([QZFORM, "render", render_form, os.path.join(work, "r.png"), "--values", values, "--calls"], capture_output=True, text=True)
	texts = [(c["text"], c["color"]) for c in map(json.loads, drawn.stdout.splitlines()) if c.get("op") == "DrawText"]
	check(("bold red", "#c00000") in texts and ("plain ", "#000000") in texts, f"U's runs: {texts}")
	check(("<b>as it is</b>", "#000000") in texts, f"P's text: {texts}")

for failure in failures:
	print("FAIL", failure)
print(f"{'FAILED' if failures else 'passed'}: {len(failures)} failure(s)")
sys.exit(1 if failures else 0)
