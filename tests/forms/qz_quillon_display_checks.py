#!/usr/bin/env python3
"""A styled-document area on a display: qz on an X server of its own with the SDL backend, driven
by xdotool as a user's mouse and keyboard. The area "qa" shows vDoc, "Hello world". A click
before the first character and "abc" typed by xdotool reach the document; a button that does not
take the focus inserts "<<" at the start with styled_document_text_insert; typing "!" then lands
after "abc" (the caret moved with the text); Control+Z undoes the typed run, then the command's
insertion, each a step of its own. The run logs the document's text after each step and when the
dialog is accepted.

  qz_quillon_display_checks.py QZ QZAPP
  qz_quillon_display_checks.py --inner QZ QZAPP   (on its X server)
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
SUPPORT = os.path.join(HERE, "..", "support")
sys.path.insert(0, SUPPORT)
import qzcontrol  # noqa: E402

if sys.argv[1] != "--inner":
	if not all(shutil.which(tool) for tool in ("Xvfb", "xdotool")):
		print("skipped: Xvfb or xdotool is missing")
		sys.exit(0)
	inner = [sys.executable, os.path.abspath(__file__), "--inner", *(os.path.realpath(a) for a in sys.argv[1:3])]
	sys.exit(subprocess.run([os.path.join(SUPPORT, "qz_xvfb_run"), "-screen 0 1024x768x24", *inner]).returncode)

QZ, QZAPP = sys.argv[2:4]
checks = qzcontrol.Checks()
check = checks.check

FORM = {
	"windowTitle": "Doc", "width": 500, "height": 360,
	"pages": [{"objects": {
		"qa": {"type": "quillon", "dataSource": "vDoc", "left": 10, "top": 10, "width": 460, "height": 300},
		"Ins": {"type": "button", "text": "Ins", "focusable": False, "left": 220, "top": 320, "width": 70, "height": 24,
			"method": "Ins_doc", "events": ["onClick"]},
		"Log": {"type": "button", "text": "Log", "focusable": False, "left": 310, "top": 320, "width": 70, "height": 24,
			"method": "Log_doc", "events": ["onClick"]},
		"OK": {"type": "button", "text": "OK", "action": "accept", "focusable": False, "left": 400, "top": 320, "width": 70, "height": 24}}}]}

METHODS = {
	"Show_doc": 'vDoc:=styled_document_create("Hello world")\nvLogs:=0\n$w:=form_window_open("Forms/Doc.json";8;100;100)\n'
		'form_dialog_show("Forms/Doc.json")\nevent_log_write(1;"text "+styled_document_range_text(vDoc))\n',
	"Ins_doc": 'styled_document_text_insert(styled_document_text_range(vDoc;1;1);"<<";0)\n',
	"Log_doc": 'vLogs:=vLogs+1\nevent_log_write(1;"log"+value_to_text(vLogs)+" "+styled_document_range_text(vDoc))\n',
}


def xdotool(*args):
	subprocess.run(["xdotool", *map(str, args)], check=True)


def click(x, y):
	xdotool("mousemove", x, y)
	xdotool("click", 1)


with tempfile.TemporaryDirectory() as work:
	src = os.path.join(work, "src")
	for folder in ("Forms", "methods", "database"):
		os.makedirs(os.path.join(src, folder))
	with open(os.path.join(src, "structure.xml"), "w") as out:
		out.write('<base name="Docs">\n  <table name="Unused" id="1">\n    <field name="ID" id="1" kind="long"/>\n  </table>\n</base>\n')
	with open(os.path.join(src, "Forms", "Doc.json"), "w") as out:
		json.dump(FORM, out)
	for name, text in METHODS.items():
		with open(os.path.join(src, "methods", name + ".qzm"), "w") as out:
			out.write(text)
	with open(os.path.join(src, "database", "onStartup.qzm"), "w") as out:
		out.write('$p:=process_start("Show_doc";0;"Doc")\n')
	if not qzcontrol.build_app(QZAPP, src, os.path.join(work, "out")):
		sys.exit(1)
	env = qzcontrol.on_display(qzcontrol.run_env(work, os.path.join(work, "c.sock")))
	qzcontrol.write_mdi_bounds(env, '{"bounds":{"left":0,"top":0,"width":1000,"height":740}}\n')
	with qzcontrol.guarded_run(checks, [QZ, os.path.join(work, "out", "Docs.qzbase")], env, work) as (proc, log):
		channel = qzcontrol.connect(env["QZ_CONTROL"])
		window = channel.window("Doc")
		objects = channel.objects(window)
		area, ins, logs, ok = (objects[name]["rect"] for name in ("qa", "Ins", "Log", "OK"))
		steps = 0

		def logged():
			"""The document's text, as the Log button's method writes it."""
			global steps
			steps += 1
			click(logs["left"] + 20, logs["top"] + 10)
			return qzcontrol.wait_line(log, "log%d " % steps).split(" ", 1)[1]

		# The page stands a gap (10) inside the area, its text at the 72-point margins: the first
		# character's left half is near (83, 80) from the area's corner.
		click(area["left"] + 83, area["top"] + 80)
		xdotool("type", "--delay", "40", "abc")
		check(qzcontrol.until(logged, lambda v: v == "abcHello world", tries=40) == "abcHello world", "the typed text reached the document")
		click(ins["left"] + 20, ins["top"] + 10)
		xdotool("type", "--delay", "40", "!")
		found = qzcontrol.until(logged, lambda v: v != "abcHello world", tries=40)
		check(found == "<<abc!Hello world", f"typing after the command's insertion before the caret: {found!r}")
		xdotool("key", "ctrl+z")
		found = qzcontrol.until(logged, lambda v: v != "<<abc!Hello world", tries=40)
		check(found == "<<abcHello world", f"the first undo takes back the typed run: {found!r}")
		xdotool("key", "ctrl+z")
		found = qzcontrol.until(logged, lambda v: v != "<<abcHello world", tries=40)
		check(found == "abcHello world", f"the second undo takes back the command's insertion: {found!r}")
		click(ok["left"] + 20, ok["top"] + 10)
		check(qzcontrol.wait_line(log, "text ") == "text abcHello world", "the document when the dialog was accepted")
		channel.ask(do="quit")
		status = qzcontrol.wait(proc, 60)
		check(status == 0, f"qz ended with status {status}")

sys.exit(checks.report("qz_quillon_display_checks"))
