#!/usr/bin/env python3
"""The styled text commands on a list box's styled cell being typed in, as a user sees them
with qzform run --app: a cell of a styled column opened for entry, then a button that does not
take the focus runs styled_text_set(*;"colNote";"<b>A</b>";2;3): the editor shows "xAz", and
Return stores the bold A in the column's array. The getter reads the editor's text; with no
cell open the command changes no element.

  qzform_listbox_styled_commands_checks.py QZAPP QZFORM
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
	"windowTitle": "Notes", "width": 360, "height": 180,
	"pages": [
		{"objects": {}},
		{"objects": {
			"lb": {"type": "listbox", "dataSource": "lbSel", "left": 10, "top": 10, "width": 320, "height": 120, "rowHeight": "20px",
				"method": "Fill", "events": ["onLoad"],
				"columns": [{"name": "colNote", "dataSource": "arrNotes", "width": 300, "styledText": True, "header": {"name": "hNote", "text": "Note"}}]},
			"vRead": {"type": "input", "dataSource": "vRead", "enterable": False, "left": 90, "top": 140, "width": 170, "height": 24},
			"Go": {"type": "button", "text": "Go", "focusable": False, "left": 10, "top": 140, "width": 70, "height": 24, "method": "Go", "events": ["onClick"]},
			"OK": {"type": "button", "text": "OK", "action": "accept", "left": 270, "top": 140, "width": 70, "height": 24}}}]}

METHODS = {
	"Fill": '// The notes the list box shows\nIf (form_current_event_code=1)\n\tarray_declare_text(arrNotes;2)\n\tarrNotes{1}:="xyz"\n\tarrNotes{2}:="w"\n\tarray_declare_boolean(lbSel;2)\nEnd if\n',
	"Go": '// The command on the cell being typed in, then what it reads back\nstyled_text_set(*;"colNote";"<b>A</b>";2;3)\nvRead:=styled_text_plain_get(*;"colNote")\n',
}

# Row 1's cell: the list box at (10, 10), a header and rows of 20.
CELL = [160, 40]
OPEN = [{"click": CELL}, {"later": 40}, {"click": CELL}, {"later": 40}, {"idle": 1}]
BOLD_A = 'x<span style="font-weight:bold">A</span>z'

with tempfile.TemporaryDirectory() as work:
	src = os.path.join(work, "src")
	os.makedirs(os.path.join(src, "Forms"))
	os.makedirs(os.path.join(src, "methods"))
	with open(os.path.join(src, "structure.xml"), "w") as out:
		out.write(STRUCTURE)
	with open(os.path.join(src, "Forms", "Notes.json"), "w") as out:
		json.dump(FORM, out)
	for name, code in METHODS.items():
		with open(os.path.join(src, "methods", name + ".qzm"), "w") as out:
			out.write(code)
	built = subprocess.run([QZAPP, "build", src, work], capture_output=True, text=True)
	if built.returncode != 0:
		print("FAIL: qzapp build", built.stdout, built.stderr)
		sys.exit(1)
	app = os.path.join(work, "Notes.qzbase", "Notes.QzB")

	def run(steps):
		"""The list box as the run ends, and the values of the form's inputs."""
		script = os.path.join(work, "script.json")
		with open(script, "w") as out:
			json.dump(steps, out)
		done = subprocess.run([QZFORM, "run", "--app", app, "--dialog", "Forms/Notes.json", script], capture_output=True, text=True)
		check(done.returncode == 0, f"run exited {done.returncode}: {done.stderr}")
		lines = [json.loads(line) for line in done.stdout.splitlines() if line.startswith("{")]
		end = lines[-1] if lines else {}
		return end.get("listboxes", {}).get("lb", {}), end.get("values", {})

	box, values = run(OPEN + [{"click": "Go"}])
	check(box.get("edited") == [1, 1], f"the cell stays open: {box.get('edited')}")
	check(box.get("editorText") == "xAz", f"the editor shows the command's text: {box.get('editorText')!r}")
	check(values.get("vRead") == "xAz", f"the getter reads the editor's text: {values}")
	box, _ = run(OPEN + [{"click": "Go"}, {"key": "Return"}])
	check(box.get("columns") == [[BOLD_A, "w"]], f"Return stores the styled text: {box.get('columns')}")
	# No cell open: the column's elements stay as they are.
	box, _ = run([{"click": "Go"}])
	check(box.get("columns") == [["xyz", "w"]], f"no cell open, nothing changed: {box.get('columns')}")

for failure in failures:
	print("FAIL", failure)
print(f"{'FAILED' if failures else 'passed'}: {len(failures)} failure(s)")
sys.exit(1 if failures else 0)
