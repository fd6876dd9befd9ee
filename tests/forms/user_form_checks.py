#!/usr/bin/env python3
"""User forms, the wizard's table forms and record input through a named form, seen from
outside in qz driven headless through its control channel: user_form_create twice raises
-9758, a name of 32 bytes -9755 (one of 31 is made), user_form_list gives the names, deleting twice raises -9757,
user_form_edit refuses a missing form, a path it cannot prepare and two open windows, and once qz has quit the index in the alternate store (qzapp res get) is a count and 34-byte
entries, and the next run lists the user form again; "_Qz CREATE TABLE FORM" writes a form file with the fields in a column (kind 1) or a
row (kind 2) and fails for kind 5, another template, a name that leaves the forms folder and a
form that exists; table_record_add_with_form on the made form, cancelled with Escape, gives
OK 0 and the current record loaded again; table_record_modify_with_form without a current
record opens nothing, with one saves what was typed; record_input_legacy leaves OK 0.

  user_form_checks.py QZ QZAPP FIXTURE
"""
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import qzcontrol  # noqa: E402

QZ, QZAPP, FIXTURE = (os.path.realpath(a) for a in sys.argv[1:4])
checks = qzcontrol.Checks()
check, failures = checks.check, checks.failures

METHOD = r"""// Each step logged with OK and the error it raised
error_method_set("Keep_error")
$steps:=""
<>vError:=0
user_form_create("Forms/Entry.json";"Mine")
$steps:=$steps+" create "+value_to_text(OK)+" "+value_to_text(<>vError)
<>vError:=0
user_form_create("Forms/Entry.json";"Mine")
$steps:=$steps+" again "+value_to_text(OK)+" "+value_to_text(<>vError)
<>vError:=0
user_form_create("Forms/Entry.json";"Yours")
<>vError:=0
// 16 characters of 2 bytes: cut to 31 bytes it would name another form
user_form_create("Forms/Entry.json";"éééééééééééééééé")
$steps:=$steps+" long "+value_to_text(OK)+" "+value_to_text(<>vError)
<>vError:=0
user_form_create("Forms/Entry.json";"ééééééééééééééé")
$steps:=$steps+" fits "+value_to_text(OK)+" "+value_to_text(<>vError)
<>vError:=0
user_form_create("Forms/None.json";"Mine")
$steps:=$steps+" none "+value_to_text(OK)+" "+value_to_text(<>vError)
event_log_write(1;"users"+$steps)
array_declare_text($names;0)
user_form_list("Forms/Entry.json";$names)
$t:=""
For ($i;1;array_size($names))
	$t:=$t+" "+$names{$i}
End for
event_log_write(1;"listed "+value_to_text(OK)+$t)
$steps:=""
user_form_delete("Forms/Entry.json";"ééééééééééééééé")
<>vError:=0
user_form_delete("Forms/Entry.json";"Yours")
$steps:=$steps+" delete "+value_to_text(OK)+" "+value_to_text(<>vError)
<>vError:=0
user_form_delete("Forms/Entry.json";"Yours")
$steps:=$steps+" twice "+value_to_text(OK)+" "+value_to_text(<>vError)
user_form_list("Forms/Entry.json";$names)
$steps:=$steps+" left "+value_to_text(array_size($names))+" "+$names{1}
event_log_write(1;"deleted"+$steps)
// The editor is not there: past its checks nothing is accepted
$steps:=""
<>vError:=0
user_form_edit("Forms/None.json")
$steps:=$steps+" none "+value_to_text(OK)+" "+value_to_text(<>vError)
<>vError:=0
user_form_edit("Forms/Entry.json";"/no/such/folder/Mine.json")
$steps:=$steps+" path "+value_to_text(OK)+" "+value_to_text(<>vError)
<>vError:=0
user_form_edit("Forms/Entry.json")
$steps:=$steps+" plain "+value_to_text(OK)+" "+value_to_text(<>vError)
$x:=window_open(40;80;240;180;8;"One")
$y:=window_open(300;80;500;180;8;"Two")
<>vError:=0
user_form_edit("Forms/Entry.json")
$steps:=$steps+" windows "+value_to_text(OK)+" "+value_to_text(<>vError)
window_close
window_close
event_log_write(1;"edit"+$steps)
// The wizard's forms
array_declare_pointer($fields;2)
$fields{1}:=->[People]Name
$fields{2}:=->[People]Age
$steps:=""
_Qz CREATE TABLE FORM([People];$fields;1;"Default";"Wizard input")
$steps:=$steps+" input "+value_to_text(OK)
_Qz CREATE TABLE FORM([People];$fields;2;"default";"Wizard list")
$steps:=$steps+" list "+value_to_text(OK)
_Qz CREATE TABLE FORM([People];$fields;5;"Default";"Wizard five")
$steps:=$steps+" five "+value_to_text(OK)
_Qz CREATE TABLE FORM([People];$fields;1;"Fancy";"Wizard fancy")
$steps:=$steps+" fancy "+value_to_text(OK)
_Qz CREATE TABLE FORM([People];$fields;1;"Default";"../Outside")
$steps:=$steps+" outside "+value_to_text(OK)
_Qz CREATE TABLE FORM([People];$fields;1;"Default";"Wizard input")
$steps:=$steps+" exists "+value_to_text(OK)
event_log_write(1;"wizard"+$steps)
// Record input through the wizard's form
$w:=form_window_open([People];"Forms/Entry.json";8;700;100)
table_all_records([People])
table_first_record([People])
[People]Name:="Changed"
event_log_write(1;"adding")
table_record_add_with_form([People];"Forms/Wizard input.json")
event_log_write(1;"added "+value_to_text(OK)+" "+[People]Name+" "+value_to_text(selection_count([People]))+" "+value_to_text(selection_position([People]))+" "+value_to_text(record_current_number([People]))+" "+value_to_text(record_is_loaded([People])))
table_first_record([People])
table_previous_record([People])
table_record_modify_with_form([People];"Forms/Wizard input.json")
event_log_write(1;"no record "+value_to_text(OK))
table_first_record([People])
event_log_write(1;"modifying")
table_record_modify_with_form([People];"Forms/Wizard input.json")
$steps:=" "+value_to_text(OK)
table_all_records([People])
table_first_record([People])
$steps:=$steps+" "+[People]Name
OK:=1
record_input_legacy
event_log_write(1;"modified"+$steps+" legacy "+value_to_text(OK))
application_quit
"""

CLIENT = r"""
import json, sys, time
import qzcontrol
path, out = sys.argv[1], sys.argv[2]
channel = qzcontrol.connect(path)
ask = channel.ask
def wizard_shown(window):
    # Record input runs in the front window: the wizard's form takes the Entry window.
    for _ in range(400):
        answer = ask(do="objects", window=window["reference"])
        if answer["ok"] and any(o["name"] == "Field1" for o in answer["objects"]):
            return {o["name"]: o for o in answer["objects"]}
        time.sleep(0.05)
    raise AssertionError("no wizard form")
report = {}
qzcontrol.wait_line(out, "adding")
entry = channel.window("Entry")
report["objects"] = sorted(wizard_shown(entry))
assert ask(do="key", key="Escape")["ok"]
qzcontrol.wait_line(out, "modifying")
objects = wizard_shown(entry)
channel.click_object(objects["Field1"])
assert ask(do="key", key="End")["ok"]
for _ in "Ada":
    assert ask(do="key", key="Backspace")["ok"]
assert ask(do="text", text="Bea")["ok"]
channel.click_object(objects["OK"])
qzcontrol.wait_line(out, "modified")
print(json.dumps(report))
"""


def logged(lines, prefix):
	found = [line for line in lines if line.startswith(prefix)]
	return found[0] if found else ""


def read_index(qzapp, store):
	"""The user form indexes of the alternate store: name -> (count, entries), each entry read as
	its 16-bit number and its Pascal name, as the bytes say."""
	listed = subprocess.run([qzapp, "res", "list", store], capture_output=True, text=True)
	indexes = {}
	for line in listed.stdout.splitlines():
		parts = line.split("\t")
		if len(parts) == 5 and parts[0] == "FOQU":
			data = subprocess.run([qzapp, "res", "get", store, "FOQU", parts[1]], capture_output=True).stdout
			count = struct.unpack("<I", data[:4])[0]
			entries = []
			for at in range(4, len(data), 34):
				number, length = struct.unpack("<hB", data[at:at + 3])
				entries.append((number, data[at + 3:at + 3 + length].decode()))
			indexes[parts[4]] = (count, len(data), entries)
	return indexes, listed.stdout


def main():
	with tempfile.TemporaryDirectory() as work:
		src = os.path.join(work, "src")
		shutil.copytree(FIXTURE, src)
		with open(os.path.join(src, "methods", "User_form_steps.qzm"), "w", encoding="utf-8") as out:
			out.write(METHOD)
		with open(os.path.join(src, "database", "onStartup.qzm"), "a") as out:
			out.write('$p:=process_start("User_form_steps";0;"Steps")\n')
		if not qzcontrol.build_app(QZAPP, src, os.path.join(work, "out")):
			return 1
		package = os.path.join(work, "out", "People.qzbase")
		report, log, errors = qzcontrol.run_with_client(checks, QZ, package, work, CLIENT)
		lines = [line for line in log if line]
		check(logged(lines, "users ") == "users create 1 0 again 0 -9758 long 0 -9755 fits 1 0 none 0 -9753", f"creating: {logged(lines, 'users ')} {errors[-1500:]}")
		check(logged(lines, "listed ") == "listed 1 Mine Yours ééééééééééééééé", f"the list: {logged(lines, 'listed ')}")
		check(logged(lines, "deleted ") == "deleted delete 1 0 twice 0 -9757 left 1 Mine", f"deleting: {logged(lines, 'deleted ')}")
		check(logged(lines, "edit ") == "edit none 0 -9753 path 0 -9759 plain 0 0 windows 0 -9754", f"editing: {logged(lines, 'edit ')}")
		check(logged(lines, "wizard ") == "wizard input 1 list 1 five 0 fancy 0 outside 0 exists 0", f"the wizard: {logged(lines, 'wizard ')}")
		check(not os.path.exists(os.path.join(package, "Outside.json")) and not os.path.exists(os.path.join(package, "Forms", "Wizard five.json")), "no file for a refused form")
		# Cancelled: no record added, the first record read again from the data file.
		check(logged(lines, "added ") == "added 0 Ada 2 1 0 True", f"the cancelled addition: {logged(lines, 'added ')}")
		check(logged(lines, "no record ") == "no record 0", f"no current record: {logged(lines, 'no record ')}")
		check(logged(lines, "modified ") == "modified 1 Bea legacy 0", f"the modification: {logged(lines, 'modified ')}")
		check(report.get("objects") == ["Cancel", "Field1", "Field1_label", "Field2", "Field2_label", "OK"], f"the wizard form's objects: {report}")
		for name, column in (("Wizard input", True), ("Wizard list", False)):
			with open(os.path.join(package, "Forms", name + ".json")) as source:
				objects = json.load(source)["pages"][1]["objects"]
			first, second = objects["Field1"], objects["Field2"]
			same, moved = ("left", "top") if column else ("top", "left")
			check(first[same] == second[same] and first[moved] < second[moved] and first["dataSource"] == "[People]Name", f"{name}: {first} {second}")
		indexes, listed = read_index(QZAPP, os.path.join(package, "People.QzA"))
		# A build over the package keeps the store; the next run finds the user form again.
		with open(os.path.join(src, "database", "onStartup.qzm"), "w") as out:
			out.write('array_declare_text($names;0)\nuser_form_list("Forms/Entry.json";$names)\nevent_log_write(1;"again "+value_to_text(array_size($names))+" "+$names{1})\napplication_quit\n')
		if not qzcontrol.build_app(QZAPP, src, os.path.join(work, "out")):
			return 1
		again = subprocess.run([QZ, package], capture_output=True, text=True, timeout=90, env=qzcontrol.run_env(os.path.join(work, "again")))
		check("again 1 Mine" in again.stdout.split("\n"), f"the next run's list: {again.stdout[-800:]} {again.stderr[-800:]}")
		check(indexes.get("Forms/Entry.json", (0, 0, []))[:2] == (1, 4 + 34), f"the index's count and size: {indexes} {listed}")
		entries = indexes.get("Forms/Entry.json", (0, 0, []))[2]
		check([e[1] for e in entries] == ["Mine"] and entries[0][0] > 0, f"the index's entry: {entries}")
		check(any(line.startswith("FOQJ\t%d\t" % entries[0][0]) for line in listed.splitlines()) if entries else False, f"the user form's copy: {listed}")
	for failure in failures:
		print("FAIL:", failure)
	return 1 if failures else 0


if __name__ == "__main__":
	sys.exit(main())
