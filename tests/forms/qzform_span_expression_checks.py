#!/usr/bin/env python3
"""Expressions in a styled input's span text, as a user runs the form with qzform run: the
form method puts span text holding two expressions into the input's variable, one computing
1+2 and one calling document_create on a path. Focused, the input shows "3" for the first;
the second is refused (its value is an error text) and the file never appears, while the
same call made by the form method itself does make its file. Freezing
("freezeExpressions") turns both into plain text; without it the references are stored back
as they came, with their values.

  qzform_span_expression_checks.py QZAPP QZFORM
"""
import json
import os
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
  </table>
</base>
"""

FORM = {
	"windowTitle": "Note", "width": 360, "height": 120, "method": "On_note_form", "events": ["onLoad"],
	"pages": [
		{"objects": {}},
		{"objects": {
			"S": {"type": "input", "styledText": True, "dataSource": "vNote", "left": 10, "top": 10, "width": 330, "height": 24},
			"P": {"type": "input", "dataSource": "vPlain", "left": 10, "top": 50, "width": 330, "height": 24}}}]}


def run(work, steps):
	script = os.path.join(work, "script.json")
	with open(script, "w") as out:
		json.dump(steps, out)
	app = os.path.join(work, "Notes.qzbase", "Notes.QzB")
	result = subprocess.run([QZFORM, "run", "--app", app, "--dialog", "Forms/Note.json", script], capture_output=True, text=True)
	check(result.returncode == 0, f"run exited {result.returncode}: {result.stderr}")
	lines = [json.loads(line) for line in result.stdout.splitlines() if line.startswith("{")]
	return lines[-1] if lines else {}


with tempfile.TemporaryDirectory() as work:
	target = os.path.join(work, "made-by-an-expression.txt")
	control = os.path.join(work, "made-by-the-method.txt")
	src = os.path.join(work, "src")
	os.makedirs(os.path.join(src, "Forms"))
	os.makedirs(os.path.join(src, "methods"))
	with open(os.path.join(src, "structure.xml"), "w") as out:
		out.write(STRUCTURE)
	with open(os.path.join(src, "Forms", "Note.json"), "w") as out:
		json.dump(FORM, out)
	span = ('a <span qz-ref-type=\\"0\\" qz-ref=\\"1+2\\">?</span> b '
		f'<span qz-ref-type=\\"0\\" qz-ref=\\"document_create(&quot;{target}&quot;)\\">?</span>')
	with open(os.path.join(src, "methods", "On_note_form.qzm"), "w") as out:
		# The same call made by the method itself does create a file: the check can fail.
		out.write(f'// Span text with two expressions\nvNote:="{span}"\n$d:=document_create("{control}")\ndocument_close($d)\n')
	built = subprocess.run([QZAPP, "build", src, work], capture_output=True, text=True)
	if built.returncode != 0:
		print("FAIL: qzapp build", built.stdout, built.stderr)
		sys.exit(1)

	# Focused and edited: the references are stored back with their values.
	end = run(work, [{"click": "S"}, {"key": "End"}, {"text": "!"}, {"key": "Tab"}])
	note = end.get("values", {}).get("S", "")
	check('qz-ref="1+2">3</span>' in note, f"the sum's value: {note!r}")
	check('qz-ref="document_create(' in note and ">Error" in note, f"the refused call's value: {note!r}")
	check(note.endswith("</span>!"), f"the typed text after it: {note!r}")
	check(not os.path.exists(target), "the expression created the file")
	check(os.path.exists(control), "the method's own document_create made no file")

	# Frozen: plain text, the values in place of the references.
	end = run(work, [{"click": "S"}, {"action": "freezeExpressions"}, {"key": "Tab"}])
	note = end.get("values", {}).get("S", "")
	check(note.startswith("a 3 b Error") and "span" not in note, f"frozen: {note!r}")
	check(not os.path.exists(target), "the expression created the file")

for failure in failures:
	print("FAIL", failure)
print(f"{'FAILED' if failures else 'passed'}: {len(failures)} failure(s)")
sys.exit(1 if failures else 0)
