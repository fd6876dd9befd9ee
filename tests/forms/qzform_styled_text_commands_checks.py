#!/usr/bin/env python3
"""The styled text commands on a styled input as a user sees them with qzform run --app: a
button that does not take the focus runs styled_text_set(*;"in";"<b>A</b>";2;3), then
styled_text_plain_set(*;"in";"!";0), on the input being typed in: the input shows and the
record stores the bold A in place of the second character, a capture is written, and each
command is one undo group (one undo takes the "!" away, a second the bold A). Run from a
button that takes the focus, the commands change the input's value the same way.

  qzform_styled_text_commands_checks.py QZAPP QZFORM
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
  </table>
</base>
"""

FORM = {
	"windowTitle": "Note", "width": 360, "height": 160,
	"pages": [
		{"objects": {
			"OK": {"type": "button", "text": "OK", "action": "accept", "left": 270, "top": 120, "width": 70, "height": 24},
			"Go": {"type": "button", "text": "Go", "focusable": False, "left": 10, "top": 120, "width": 70, "height": 24,
				"method": "Go", "events": ["onClick"]},
			"Away": {"type": "button", "text": "Away", "left": 90, "top": 120, "width": 70, "height": 24,
				"method": "Go", "events": ["onClick"]}}},
		{"objects": {
			"in": {"type": "input", "styledText": True, "dataSource": "[Notes]Body", "left": 10, "top": 10, "width": 330, "height": 24}}}]}

BOLD_A = 'x<span style="font-weight:bold">A</span>z'

with tempfile.TemporaryDirectory() as work:
	src = os.path.join(work, "src")
	os.makedirs(os.path.join(src, "Forms"))
	os.makedirs(os.path.join(src, "methods"))
	with open(os.path.join(src, "structure.xml"), "w") as out:
		out.write(STRUCTURE)
	with open(os.path.join(src, "Forms", "Note.json"), "w") as out:
		json.dump(FORM, out)
	with open(os.path.join(src, "methods", "Go.qzm"), "w") as out:
		out.write('// The commands on the input being typed in\nstyled_text_set(*;"in";"<b>A</b>";2;3)\nstyled_text_plain_set(*;"in";"!";0)\n')
	built = subprocess.run([QZAPP, "build", src, work], capture_output=True, text=True)
	if built.returncode != 0:
		print("FAIL: qzapp build", built.stdout, built.stderr)
		sys.exit(1)
	app = os.path.join(work, "Notes.qzbase", "Notes.QzB")
	data = os.path.join(work, "Notes.qzbase", "Notes.QzD")
	capture = os.path.join(work, "bold.png")

	def run(steps):
		"""The end line of a run that adds a record through the steps, and the stored bodies."""
		script = os.path.join(work, "script.json")
		with open(script, "w") as out:
			json.dump(steps, out)
		done = subprocess.run([QZFORM, "run", "--app", app, "--table", "Notes", "--add", "Forms/Note.json", script], capture_output=True, text=True)
		check(done.returncode == 0, f"run exited {done.returncode}: {done.stderr}")
		lines = [json.loads(line) for line in done.stdout.splitlines() if line.startswith("{")]
		with sqlite3.connect(data) as db:
			bodies = [row[0] for row in db.execute("select f2 from t1 order by f1").fetchall()]
		return (lines[-1] if lines else {}), bodies

	typed = [{"text": "xyz"}, {"click": "Go"}]
	end, bodies = run(typed + [{"capture": capture}, {"click": "OK"}])
	check(end.get("texts", {}).get("in") == "xAz!", f"the input shows {end}")
	check(bodies[-1:] == [BOLD_A + "!"], f"stored {bodies}")
	check(os.path.exists(capture) and os.path.getsize(capture) > 0, "no capture of the bold A")
	if os.environ.get("QZ_KEEP_CAPTURE"):
		os.replace(capture, os.environ["QZ_KEEP_CAPTURE"])
	end, bodies = run(typed + [{"textCommand": "undo"}, {"click": "OK"}])
	check(bodies[-1:] == [BOLD_A], f"one undo takes the plain text away: {bodies}")
	end, bodies = run(typed + [{"textCommand": "undo"}, {"textCommand": "undo"}, {"click": "OK"}])
	check(bodies[-1:] == ["xyz"], f"a second undo takes the styled text away: {bodies}")
	# A button that takes the focus: the input's value (the field) is changed, and shown.
	end, bodies = run([{"text": "xyz"}, {"click": "Away"}, {"click": "OK"}])
	check(end.get("texts", {}).get("in") == "xAz!" and bodies[-1:] == [BOLD_A + "!"], f"through the value: {end} {bodies}")

for failure in failures:
	print("FAIL", failure)
print(f"{'FAILED' if failures else 'passed'}: {len(failures)} failure(s)")
sys.exit(1 if failures else 0)
