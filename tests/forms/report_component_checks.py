#!/usr/bin/env python3
"""The report editor of a component in a real qz run, on the control channel (headless): the
shop carries a component "Qz Report" whose form "NQR" makes its report area itself
(report_create into QR_area, starting from C_QR_INITBLOB when given) and adds a column. The
start-up runs report_document_run([Customers];*) twice: the component's form is shown, not the
built-in editor; the first run's form gets no start document and the path given, adds Name
and names a path in C_QR_INITPATH before OK; the run answers OK 1 with that path in
Document. The second run's form starts from the report the first handed back (one column), adds
Email and is cancelled: OK 0, the path it named handed back all the same. Neither run leaves
the editor's variables in the caller's process.

  report_component_checks.py QZ QZAPP EXAMPLES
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
checks = qzcontrol.Checks()
check = checks.check

# The caller's own process variables: none of the editor's may turn up among them.
LEAKS = '"leaked "+value_to_text(value_is_undefined(QR_area))+value_to_text(value_is_undefined(C_QR_INITPATH))+value_to_text(value_is_undefined(nqr_hier))+value_to_text(value_is_undefined(Lon_reportArea))'

ON_STARTUP = """report_document_run([Customers];*)
event_log_write(1;"first "+value_to_text(OK)+" ["+Document+"]")
event_log_write(1;""" + LEAKS + """)
report_document_run([Customers];*)
event_log_write(1;"second "+value_to_text(OK)+" ["+Document+"]")
event_log_write(1;""" + LEAKS.replace('"leaked ', '"leaked again ') + """)
"""

STRUCTURE = """<base name="Qz Report"><table name="Notes"><field name="Text" kind="text"/></table></base>
"""

NQR_FORM = """{
	"windowTitle": "Component Report",
	"width": 300,
	"height": 120,
	"method": "NQR_event",
	"events": ["onLoad"],
	"pages": [
		{"objects": {
			"bOK": {"type": "button", "text": "OK", "action": "accept", "left": 120, "top": 80, "width": 70, "height": 24},
			"bCancel": {"type": "button", "text": "Cancel", "action": "cancel", "left": 210, "top": 80, "width": 70, "height": 24}
		}}
	]
}
"""

# The form makes its report area, from the start document when there is one, and adds the
# column its run is for: Name first, Email once the report has a column.
NQR_EVENT = """If (form_current_event_code=1)
	QR_area:=report_create
	$given:=0
	If (boolean_not(value_is_undefined(C_QR_INITBLOB)))
		$given:=blob_size_get(C_QR_INITBLOB)
	End if
	If ($given>0)
		report_load_from_blob(QR_area;C_QR_INITBLOB)
	Else
		report_master_table_set(QR_area;C_QR_MASTERTABLE)
	End if
	$before:=report_column_count(QR_area)
	If ($before=0)
		report_column_insert(QR_area;1;"[Customers]Name")
	Else
		report_column_insert(QR_area;$before+1;"[Customers]Email")
	End if
	event_log_write(1;"component "+value_to_text($given>0)+" "+value_to_text($before)+" ["+C_QR_INITPATH+"] "+value_to_text(C_QR_MASTERTABLE)+" "+value_to_text(Form_C_UseVirtualStructure))
	C_QR_INITPATH:=C_QR_INITPATH+"named.qzqr"
End if
"""


def build(src, out):
	return qzcontrol.build_app(QZAPP, src, out)


with tempfile.TemporaryDirectory() as work:
	component_src = os.path.join(work, "component")
	os.makedirs(os.path.join(component_src, "Forms"))
	os.makedirs(os.path.join(component_src, "methods"))
	with open(os.path.join(component_src, "structure.xml"), "w") as out:
		out.write(STRUCTURE)
	with open(os.path.join(component_src, "Forms", "NQR.json"), "w") as out:
		out.write(NQR_FORM)
	with open(os.path.join(component_src, "methods", "NQR_event.qzm"), "w") as out:
		out.write(NQR_EVENT)
	src = os.path.join(work, "src")
	shutil.copytree(os.path.join(EXAMPLES, "shop"), src)
	os.remove(os.path.join(src, "expected.txt"))
	with open(os.path.join(src, "database", "onStartup.qzm"), "w") as out:
		out.write(ON_STARTUP)
	if not build(component_src, os.path.join(work, "cout")) or not build(src, os.path.join(work, "out")):
		sys.exit(1)
	packages = [p for p in os.listdir(os.path.join(work, "cout")) if p.endswith(".qzbase")]
	check(packages == ["Qz Report.qzbase"], f"the component's package: {packages}")
	# Components are found beside the program: a copy of qz with the component beside it.
	program = os.path.join(work, "bin", "qz")
	os.makedirs(os.path.dirname(program))
	shutil.copy2(QZ, program)
	shutil.copytree(os.path.join(work, "cout", packages[0]), os.path.join(work, "bin", "Components", packages[0]))

	socket_path = os.path.join(work, "c.sock")
	env = qzcontrol.run_env(work, socket_path)
	env.pop("QZ_DISPLAY", None)
	log = os.path.join(work, "run.out")
	with open(log, "w") as out, open(os.path.join(work, "run.err"), "w") as err:
		proc = subprocess.Popen([program, os.path.join(work, "out", "Shop.qzbase")], stdout=out, stderr=err, env=env)
	try:
		channel = qzcontrol.connect(socket_path)
		editor = channel.window("Component Report")
		check(not channel.visible("Quick Report"), "the built-in editor showed beside the component's")
		first_form = qzcontrol.wait_line(log, "component")
		check(first_form == "component False 0 [] 1 1", f"the first form's start: {first_form}")
		channel.click_object(channel.objects(editor)["bOK"])
		first = qzcontrol.wait_line(log, "first")
		check(first.startswith("first 1 [") and first.endswith("named.qzqr]"), f"the accepted component's answer: {first}")
		leaked = qzcontrol.wait_line(log, "leaked ")
		check(leaked == "leaked TrueTrueTrueTrue", f"the editor's variables in the caller's process: {leaked}")

		again = channel.new_dialog({editor["reference"]})
		check(again["title"] == "Component Report", f"the second editor: {again['title']}")
		qzcontrol.wait_count(log, "component", 2)
		second_form = [line for line in qzcontrol.log_lines(log) if line.startswith("component")][1]
		check(second_form.startswith("component True 1 [") and second_form.endswith("named.qzqr] 1 1"), f"the second form's start (the report handed back, its path): {second_form}")
		channel.click_object(channel.objects(again)["bCancel"])
		second = qzcontrol.wait_line(log, "second")
		check(second.startswith("second 0 [") and second.endswith("named.qzqrnamed.qzqr]"), f"the cancelled component's answer: {second}")
		leaked = qzcontrol.wait_line(log, "leaked again")
		check(leaked == "leaked again TrueTrueTrueTrue", f"the editor's variables in the caller's process: {leaked}")
		channel.ask(do="quit")
		qzcontrol.wait(proc, 60)
	except (AssertionError, OSError, ValueError, KeyError, subprocess.TimeoutExpired) as error:
		checks.failures.append(f"{error!r}: {qzcontrol.log_lines(log)} {open(os.path.join(work, 'run.err')).read()}")
	finally:
		if proc.poll() is None:
			proc.kill()
			proc.wait()

sys.exit(checks.report("report_component_checks"))
