#!/usr/bin/env python3
"""The report editor of qz in a real run, on the control channel (headless): the start-up names
the report package's document and opens the editor over [Customers] with
report_document_run([Customers];*). The editor's title ends with the name; its field list
offers the table's fields, the first one chosen; its variables stay out of the caller's
process. Name and Email added with "Add", the first column's detail cell
given a bottom line by the border dialog of "Borders..." (no inner lines offered for one
cell), a path typed into the document box and "OK": the run answers OK 1 with the path in Document, and the file is a report qzapp report
dump reads with those two columns. A second run over the table starts from that report (its
column list shows two rows) and its Cancel answers OK 0 with the same path; the file stays as
it was. A third run names that file with the editor's mark: the editor shows the file's report,
its first column removed and "OK" answer OK 1 and leave the file with Email alone.

  report_editor_checks.py QZ QZAPP EXAMPLES [CAPTURE_FOLDER]
"""
import json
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

ON_STARTUP = """report_document_name_set(0;"Customer list")
report_document_run([Customers];*)
event_log_write(1;"first "+value_to_text(OK)+" ["+Document+"]")
event_log_write(1;"leaked "+value_to_text(value_is_undefined(Lon_reportArea))+value_to_text(value_is_undefined(nqr_hier))+value_to_text(value_is_undefined(C_QR_INITPATH)))
$path:=Document
report_document_run([Customers];*)
event_log_write(1;"second "+value_to_text(OK)+" ["+Document+"]")
report_document_run([Customers];$path;*)
event_log_write(1;"third "+value_to_text(OK)+" ["+Document+"]")
"""


def capture(channel, window, name):
	if CAPTURES:
		channel.ask(do="capture", path=os.path.join(CAPTURES, name), window=window["reference"])


def dump(path):
	done = subprocess.run([QZAPP, "report", "dump", path], capture_output=True, text=True)
	check(done.returncode == 0, f"qzapp report dump: {done.stdout} {done.stderr}")
	return json.loads(done.stdout) if done.returncode == 0 else {}


with tempfile.TemporaryDirectory() as work:
	src = os.path.join(work, "src")
	shutil.copytree(os.path.join(EXAMPLES, "shop"), src)
	os.remove(os.path.join(src, "expected.txt"))
	with open(os.path.join(src, "database", "onStartup.qzm"), "w") as out:
		out.write(ON_STARTUP)
	if not qzcontrol.build_app(QZAPP, src, os.path.join(work, "out")):
		sys.exit(1)
	report_path = os.path.join(work, "Customers.qzqr")
	socket_path = os.path.join(work, "c.sock")
	env = qzcontrol.run_env(work, socket_path)
	env.pop("QZ_DISPLAY", None)
	log = os.path.join(work, "run.out")
	with open(log, "w") as out, open(os.path.join(work, "run.err"), "w") as err:
		proc = subprocess.Popen([QZ, os.path.join(work, "out", "Shop.qzbase")], stdout=out, stderr=err, env=env)
	try:
		channel = qzcontrol.connect(socket_path)
		editor = channel.window("Quick Report - Customer list")
		objects = channel.objects(editor)
		check(objects["bAdd"]["enabled"] and objects["rList"].get("value") in (1, "1", True), f"a new list report's editor: {objects['bAdd']} {objects['rList']}")
		check(objects["aFields"].get("value") in (1, "1"), f"the editor opens with its first field chosen: {objects['aFields']}")
		fields, columns = objects["aFields"]["rect"], objects["aColumns"]["rect"]
		capture(channel, editor, "opened.png")
		channel.wait_row(editor, fields, 3, os.path.join(work, "rows.png"))
		for row in (2, 3):
			channel.click_row(fields, row)
			channel.click_object(objects["bAdd"])
		channel.wait_row(editor, columns, 2, os.path.join(work, "rows.png"))
		# The first column's detail cell gets a bottom line from the border dialog.
		channel.click_row(columns, 1)
		channel.click_object(objects["bBorders"])
		borders = channel.window("Borders")
		border_objects = channel.objects(borders)
		check(not border_objects["chkVInner"]["enabled"] and not border_objects["chkHInner"]["enabled"], "one cell's border dialog offers inner lines")
		channel.click_object(border_objects["bBottom"])
		for _ in range(200):
			if channel.objects(borders)["chkBottom"].get("value") in (1, "1", True):
				break
			qzcontrol.time.sleep(0.05)
		channel.click_object(border_objects["bOK"])
		for _ in range(400):
			if not channel.visible("Borders"):
				break
			qzcontrol.time.sleep(0.05)
		channel.click_object(objects["C_QR_INITPATH"])
		assert channel.ask(do="text", text=report_path)["ok"]
		capture(channel, editor, "editor.png")
		channel.click_object(objects["bOK"])
		first = qzcontrol.wait_line(log, "first")
		check(first == f"first 1 [{report_path}]", f"the accepted editor's answer: {first}")
		check(os.path.exists(report_path), "the accepted editor saved no report")
		leaked = qzcontrol.wait_line(log, "leaked")
		check(leaked == "leaked TrueTrueTrue", f"the editor's variables in the caller's process: {leaked}")
		saved = open(report_path, "rb").read() if os.path.exists(report_path) else b""
		document = dump(report_path) if saved else {}
		columns_saved = [(c.get("title"), c.get("source")) for c in document.get("columns", [])]
		check(columns_saved == [("Name", {"table": 1, "field": 2, "subfield": 0}), ("Email", {"table": 1, "field": 3, "subfield": 0})], f"the saved report's columns: {columns_saved}")
		bottoms = [c.get("borders", [[None]] * 6)[5][0] for c in document.get("columns", [])]
		check(bottoms == [2, 0], f"the detail cells' bottom lines: {bottoms}")
		check(document.get("kind") == 0 and document.get("table") == 1, f"the saved report is no list report of [Customers]: {document.get('kind')} {document.get('table')}")

		seen = {editor["reference"]}
		again = channel.new_dialog(seen)
		check(again["title"] == "Quick Report - Customer list", f"the second editor: {again['title']}")
		again_objects = channel.objects(again)
		# The kept report's two columns show.
		channel.wait_row(again, again_objects["aColumns"]["rect"], 2, os.path.join(work, "rows2.png"))
		capture(channel, again, "again.png")
		channel.click_object(again_objects["bCancel"])
		second = qzcontrol.wait_line(log, "second")
		check(second == f"second 0 [{report_path}]", f"the cancelled editor's answer: {second}")
		check(open(report_path, "rb").read() == saved, "a cancelled editor rewrote the report")

		# The file named with the editor's mark: its report is edited, its first column removed.
		third = channel.new_dialog(seen)
		third_objects = channel.objects(third)
		third_columns = third_objects["aColumns"]["rect"]
		channel.wait_row(third, third_columns, 2, os.path.join(work, "rows3.png"))
		check(third_objects["C_QR_INITPATH"].get("value") in (None, report_path), f"the path shown: {third_objects['C_QR_INITPATH']}")
		channel.click_row(third_columns, 1)
		channel.click_object(third_objects["bRemove"])
		channel.click_object(third_objects["bOK"])
		third_line = qzcontrol.wait_line(log, "third")
		check(third_line == f"third 1 [{report_path}]", f"the file's editor's answer: {third_line}")
		edited = dump(report_path)
		check([c.get("title") for c in edited.get("columns", [])] == ["Email"], f"the edited file's columns: {edited.get('columns')}")
		channel.ask(do="quit")
		qzcontrol.wait(proc, 60)
	except (AssertionError, OSError, ValueError, KeyError, subprocess.TimeoutExpired) as error:
		checks.failures.append(f"{error!r}: {qzcontrol.log_lines(log)} {open(os.path.join(work, 'run.err')).read()}")
	finally:
		if proc.poll() is None:
			proc.kill()
			proc.wait()

sys.exit(checks.report("report_editor_checks"))
