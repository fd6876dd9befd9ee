#!/usr/bin/env python3
"""The print dialog of a real qz run without a viewer on PATH, on the control channel
(headless): print_settings_dialog_show 2 after print_preview_set True shows the text saying why
there is no preview instead of the "Print Preview" box; a cancel answers 0 and leaves no
preview in effect; an accept answers 1 and keeps the preview the method asked for.

  print_dialog_checks.py QZ QZAPP EXAMPLES [CAPTURE_FOLDER]
"""
import os
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import qzcontrol  # noqa: E402

QZ, QZAPP, EXAMPLES = (os.path.realpath(a) for a in sys.argv[1:4])
CAPTURES = sys.argv[4] if len(sys.argv) > 4 else None
checks = qzcontrol.Checks()
check = checks.check

ON_STARTUP = """print_preview_set(boolean_true)
print_settings_dialog_show(2)
event_log_write(1;"cancelled "+value_to_text(OK)+" "+value_to_text(print_preview_is_active))
print_settings_dialog_show(2)
event_log_write(1;"accepted "+value_to_text(OK)+" "+value_to_text(print_preview_is_active))
"""

with tempfile.TemporaryDirectory() as work:
	src = os.path.join(work, "src")
	shutil.copytree(os.path.join(EXAMPLES, "shop"), src)
	os.remove(os.path.join(src, "expected.txt"))
	with open(os.path.join(src, "database", "onStartup.qzm"), "w") as out:
		out.write(ON_STARTUP)
	if not qzcontrol.build_app(QZAPP, src, os.path.join(work, "out")):
		sys.exit(1)
	socket_path = os.path.join(work, "c.sock")
	env = qzcontrol.run_env(work, socket_path)
	env.pop("QZ_DISPLAY", None)
	# A PATH where no program opens previews.
	empty = os.path.join(work, "bin")
	os.makedirs(empty)
	env["PATH"] = empty
	log = os.path.join(work, "run.out")
	with open(log, "w") as out, open(os.path.join(work, "run.err"), "w") as err:
		proc = subprocess.Popen([QZ, os.path.join(work, "out", "Shop.qzbase")], stdout=out, stderr=err, env=env)
	try:
		channel = qzcontrol.connect(socket_path)
		printing = channel.window("Print")
		objects = channel.objects(printing)
		if CAPTURES:
			channel.ask(do="capture", path=os.path.join(CAPTURES, "print-no-viewer.png"), window=printing["reference"])
		check(not objects["cbPreview"]["visible"], f"the preview box without a viewer: {objects['cbPreview']}")
		check(objects["tPreviewOff"]["visible"] and objects["tPreviewOff"].get("value") == "Print preview disabled: no viewer can show previews",
			f"the text of the missing viewer: {objects['tPreviewOff']}")
		channel.click_object(objects["bCancel"])
		qzcontrol.wait_line(log, "cancelled")
		seen = {printing["reference"]}
		again = channel.new_dialog(seen)
		channel.click_object(channel.objects(again)["bOK"])
		qzcontrol.wait_line(log, "accepted")
		lines = qzcontrol.log_lines(log)
		check("cancelled 0 False" in lines, f"a cancelled print dialog: {lines}")
		check("accepted 1 True" in lines, f"an accepted one keeps the preview asked for: {lines}")
		channel.ask(do="quit")
		qzcontrol.wait(proc, 60)
	except (AssertionError, OSError, ValueError, KeyError, subprocess.TimeoutExpired) as error:
		checks.failures.append(f"{error!r}: {qzcontrol.log_lines(log)} {open(os.path.join(work, 'run.err')).read()}")
	finally:
		if proc.poll() is None:
			proc.kill()
			proc.wait()

sys.exit(checks.report("print_dialog_checks"))
