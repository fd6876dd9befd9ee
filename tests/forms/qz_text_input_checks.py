#!/usr/bin/env python3
"""Typing into a form that qz shows, driven headless through its control channel: a dialog with
inputs A (entry filter &"0-9;.;-"), B and a styled input S on process variables; "12a-3.4x"
typed into A, then Tab, logs A's onDataChange once with "12-3.4", A's onLosingFocus, then B's
onGettingFocus; a double click in B logs onDoubleClick; the input method's preedit leaves B's
value alone and its commit types "か" once; S stores its text as span text.

  qz_text_input_checks.py QZ QZAPP
"""
import json
import os
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import qzcontrol  # noqa: E402

QZ, QZAPP = (os.path.realpath(a) for a in sys.argv[1:3])
checks = qzcontrol.Checks()
check, failures = checks.check, checks.failures


FORM = {
	"windowTitle": "Text", "width": 300, "height": 160,
	"pages": [
		{"objects": {
			"OK": {"type": "button", "text": "OK", "action": "accept", "left": 210, "top": 120, "width": 70, "height": 24}}},
		{"objects": {
			"A": {"type": "input", "dataSource": "vA", "entryFilter": "&\"0-9;.;-\"", "left": 10, "top": 10, "width": 200, "height": 20,
				"method": "Log_A", "events": ["onGettingFocus", "onLosingFocus", "onDataChange"]},
			"B": {"type": "input", "dataSource": "vB", "left": 10, "top": 40, "width": 200, "height": 20,
				"method": "Log_B", "events": ["onGettingFocus", "onDoubleClick", "onDataChange"]},
			"S": {"type": "input", "styledText": True, "dataSource": "vS", "left": 10, "top": 70, "width": 200, "height": 20}}}]}

METHOD = """// The text dialog, its events and the values it leaves
vA:=""
vB:=""
vS:=""
vLog:=""
$w:=form_window_open("Forms/Text.json";8;800;100)
form_dialog_show("Forms/Text.json")
event_log_write(1;"text "+value_to_text(OK)+" "+vLog)
event_log_write(1;"values "+vA+"|"+vB+"|"+vS)
"""

# Each input's events with A's and B's values.
LOG_OBJECT = """// Each event of input NAME with A's and B's values
vLog:=vLog+"NAME "+value_to_text(form_current_event_code)+" "+vA+" "+vB+";"
"""

CLIENT = r"""
import sys, time
from qzcontrol import connect
path, out = sys.argv[1], sys.argv[2]
channel = connect(path)
ask = channel.ask
def window(title):
    return channel.window(title)["content"]
def click(content, x, y):
    assert ask(do="click", x=content["left"] + x, y=content["top"] + y)["ok"]
c = window("Text")
click(c, 100, 20)
assert ask(do="text", text="12a-3.4x")["ok"]
assert ask(do="key", key=9)["ok"]
assert ask(do="text", text="word")["ok"]
time.sleep(0.6)
click(c, 30, 50); click(c, 30, 50)
time.sleep(0.6)
click(c, 190, 50)
assert ask(do="compose", text="ka", cursor=2)["ok"]
assert ask(do="commit", text="\u304b")["ok"]
click(c, 100, 80)
assert ask(do="text", text="a<b")["ok"]
click(c, 245, 132)
for _ in range(400):
    if "values " in open(out).read():
        break
    time.sleep(0.05)
frame = [w for w in ask(do="windows")["windows"] if w["frame_window"]][0]
ask(do="close", handle=frame["handle"])
"""

with tempfile.TemporaryDirectory() as work:
	src = os.path.join(work, "src")
	for folder in ("Forms", "methods", "database"):
		os.makedirs(os.path.join(src, folder))
	with open(os.path.join(src, "structure.xml"), "w") as out:
		out.write('<base name="Typing">\n  <table name="Unused" id="1">\n    <field name="ID" id="1" kind="long"/>\n  </table>\n</base>\n')
	with open(os.path.join(src, "Forms", "Text.json"), "w") as out:
		json.dump(FORM, out)
	with open(os.path.join(src, "methods", "Show_text.qzm"), "w") as out:
		out.write(METHOD)
	for name in ("A", "B"):
		with open(os.path.join(src, "methods", f"Log_{name}.qzm"), "w") as out:
			out.write(LOG_OBJECT.replace("NAME", name))
	with open(os.path.join(src, "database", "onStartup.qzm"), "w") as out:
		out.write('// The dialog runs in a process of its own\n$p:=process_start("Show_text";0;"Text")\n')
	if not qzcontrol.build_app(QZAPP, src, os.path.join(work, "out")):
		sys.exit(1)
	sock = os.path.join(work, "c.sock")
	env = qzcontrol.run_env(work, sock)
	qzcontrol.write_mdi_bounds(env)
	run_out = os.path.join(work, "run.out")
	with open(run_out, "w") as out, open(os.path.join(work, "run.err"), "w") as err:
		qz = subprocess.Popen([QZ, os.path.join(work, "out", "Typing.qzbase")], stdout=out, stderr=err, env=env)
		try:
			client = qzcontrol.run_client(CLIENT, sock, run_out)
			check(client.returncode == 0, f"the client failed: {client.stderr}")
		except subprocess.TimeoutExpired:
			check(False, "the client did not finish")
		status = qzcontrol.wait(qz)
	log = open(run_out, encoding="utf-8").read().split("\n")
	errors = open(os.path.join(work, "run.err")).read()
	check(status == 0, f"qz ended with {status}: {errors} {log}")

	def line(prefix):
		found = [l for l in log if l.startswith(prefix)]
		return found[0][len(prefix):] if found else None

	events = (line("text ") or "").split(";")
	# A's focus, its one change with the filtered text, its loss, then B's focus.
	check(events[:4] == ["1 A 15  ", "A 20 12-3.4 ", "A 14 12-3.4 ", "B 15 12-3.4 "], f"A's events: {events}")
	check("B 13 12-3.4 " in events, f"B's double click: {events}")
	check([e for e in events if e.startswith("B 20")] == ["B 20 12-3.4 word\u304b"], f"B's change, the preedit left out and the commit once: {events}")
	check(line("values ") == "12-3.4|word\u304b|a&lt;b", f"values {line('values ')}")

for failure in failures:
	print("FAIL", failure)
print(f"{'FAILED' if failures else 'passed'}: {len(failures)} failure(s)")
sys.exit(1 if failures else 0)
