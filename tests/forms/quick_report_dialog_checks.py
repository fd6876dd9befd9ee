#!/usr/bin/env python3
"""The quick report dialogs of qz in a real run, on the control channel (headless): the start-up
makes a list report of two columns, selects their detail cells and runs the cell border dialog
("Borders"): the inner vertical line and "All" are disabled, a click on "Bottom" ticks only the
bottom box, "OK" gives the detail cells a bottom line of kind 2 and leaves their left lines
alone. The page header and footer dialog follows: the header's left text gains "#P" from the
page button, the footer's band keeps its text, and a cancelled second run changes nothing.
Then the print dialog of print_settings_dialog_show 2 after print_preview_set True shows
"Print Preview" ticked (a viewer on PATH); two clicks leave it ticked, and printing from it
puts the next print-out into the preview; form_print_settings_dialog's print dialog offers no
preview, and printing from it ends the preview.

  quick_report_dialog_checks.py QZ QZAPP EXAMPLES [CAPTURE_FOLDER]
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

ON_STARTUP = """$r:=report_create
report_master_table_set($r;1)
report_column_insert($r;1;"Name")
report_column_insert($r;2;"Email")
report_text_attribute_set($r;1;-2;1;3;0)
report_selection_set($r;1;2;2;2)
report_command_execute($r;2609)
event_log_write(1;"border "+value_to_text(OK))
For ($c;1;2)
	report_text_attribute_get($r;$c;-2;32;$bottom)
	report_text_attribute_get($r;$c;-2;1;$left)
	event_log_write(1;"cell "+value_to_text($c)+" bottom "+value_to_text($bottom)+" left "+value_to_text($left))
End for
report_header_footer_set($r;2;"";"";"Foot";20)
report_command_execute($r;2005)
event_log_write(1;"bands "+value_to_text(OK))
report_command_execute($r;2005)
event_log_write(1;"again "+value_to_text(OK))
report_header_footer_get($r;1;$l;$m;$rt;$h)
report_header_footer_get($r;2;$fl;$fm;$fr;$fh)
event_log_write(1;"header ["+$l+"] footer ["+$fr+"]")
print_preview_set(boolean_true)
print_settings_dialog_show(2)
event_log_write(1;"print "+value_to_text(OK)+" "+value_to_text(print_preview_is_active))
form_print_settings_dialog([Customers];"Forms/Customers.json")
event_log_write(1;"form print "+value_to_text(print_preview_is_active))
"""


def capture(channel, window, name):
	if CAPTURES:
		channel.ask(do="capture", path=os.path.join(CAPTURES, name), window=window["reference"])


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
	viewer = os.path.join(work, "viewer")
	os.makedirs(viewer)
	with open(os.path.join(viewer, "xdg-open"), "w") as out:
		out.write("#!/bin/sh\nexit 0\n")
	os.chmod(os.path.join(viewer, "xdg-open"), 0o700)
	env["PATH"] = viewer + os.pathsep + env.get("PATH", "")
	log = os.path.join(work, "run.out")
	with open(log, "w") as out, open(os.path.join(work, "run.err"), "w") as err:
		proc = subprocess.Popen([QZ, os.path.join(work, "out", "Shop.qzbase")], stdout=out, stderr=err, env=env)
	try:
		channel = qzcontrol.connect(socket_path)
		borders = channel.window("Borders")
		objects = channel.objects(borders)
		capture(channel, borders, "borders.png")
		check(not objects["chkVInner"]["enabled"] and not objects["bAll"]["enabled"], "the inner vertical line offered on a list report")
		check(objects["bBottom"]["enabled"] and objects["chkTop"]["enabled"], "bBottom or chkTop disabled")
		channel.click_object(objects["bBottom"])
		for _ in range(200):
			objects = channel.objects(borders)
			if objects["chkBottom"].get("value") in (1, "1", True):
				break
			qzcontrol.time.sleep(0.05)
		check(objects["chkBottom"].get("value") in (1, "1", True), f"chkBottom after Bottom: {objects['chkBottom']}")
		check(objects["chkTop"].get("value") in (0, "0", False), f"chkTop after Bottom: {objects['chkTop']}")
		channel.click_object(objects["bOK"])
		qzcontrol.wait_line(log, "cell 2")
		lines = qzcontrol.log_lines(log)
		check("border 1" in lines, f"the accepted border dialog: {lines}")
		check("cell 1 bottom 2 left 0" in lines and "cell 2 bottom 2 left 0" in lines, f"the cells' lines: {lines}")

		bands = channel.window("Page Header and Footer")
		objects = channel.objects(bands)
		capture(channel, bands, "bands.png")
		channel.click_object(objects["tCodeLeft3"])
		for _ in range(200):
			if channel.objects(bands)["vLeft"].get("value") == "#P":
				break
			qzcontrol.time.sleep(0.05)
		check(channel.objects(bands)["vLeft"].get("value") == "#P", f"vLeft after the page button: {channel.objects(bands)['vLeft']}")
		channel.click_object(objects["bOK"])
		qzcontrol.wait_line(log, "bands")
		seen = {bands["reference"]}
		again = channel.new_dialog(seen)
		channel.click_object(channel.objects(again)["tCodeLeft1"])
		channel.click_object(channel.objects(again)["bCancel"])
		qzcontrol.wait_line(log, "header")
		lines = qzcontrol.log_lines(log)
		check("bands 1" in lines and "again 0" in lines, f"the band dialogs' answers: {lines}")
		check("header [#P] footer [Foot]" in lines, f"the bands written: {lines}")

		printing = channel.window("Print")
		objects = channel.objects(printing)
		capture(channel, printing, "print.png")
		check(objects["cbPreview"]["visible"] and objects["cbPreview"].get("value") in (1, "1", True), f"the preview box: {objects['cbPreview']}")
		check(not objects["tPreviewOff"]["visible"], "the disabled preview's text shows beside the box")
		# Each click is waited for: the first clears the box, the second checks it again.
		for wanted in ((0, "0", False), (1, "1", True)):
			channel.click_object(objects["cbPreview"])
			for _ in range(200):
				objects = channel.objects(printing)
				if objects["cbPreview"].get("value") in wanted:
					break
				qzcontrol.time.sleep(0.05)
			check(objects["cbPreview"].get("value") in wanted, f"the box after a click: {objects['cbPreview']}")
		channel.click_object(objects["bOK"])
		qzcontrol.wait_line(log, "print")
		lines = qzcontrol.log_lines(log)
		check("print 1 True" in lines, f"the print dialog's answer and the preview in effect: {lines}")

		seen = {printing["reference"]}
		formPrinting = channel.new_dialog(seen)
		objects = channel.objects(formPrinting)
		check(formPrinting["title"] == "Print" and "vCopies" in objects, f"the form's print dialog: {formPrinting}")
		check(not objects.get("cbPreview", {}).get("visible") and not objects.get("tPreviewOff", {}).get("visible"), "a form's print dialog offers the preview")
		channel.click_object(objects["bOK"])
		qzcontrol.wait_line(log, "form print")
		lines = qzcontrol.log_lines(log)
		check("form print False" in lines, f"printing from a form's dialog without the choice ends the preview: {lines}")
		channel.ask(do="quit")
		qzcontrol.wait(proc, 60)
	except (AssertionError, OSError, ValueError, KeyError, subprocess.TimeoutExpired) as error:
		checks.failures.append(f"{error!r}: {qzcontrol.log_lines(log)} {open(os.path.join(work, 'run.err')).read()}")
	finally:
		if proc.poll() is None:
			proc.kill()
			proc.wait()

sys.exit(checks.report("quick_report_dialog_checks"))
