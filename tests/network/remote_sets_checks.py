#!/usr/bin/env python3
"""Sets and named selections of a server's application, as two users' methods keep them.

qzserver serves the shop example; ann's headless `qz ann.QzLink` makes sets of its customers
(the active ones, all, their difference, union and intersection), adds and removes the current
record, copies and clears, uses them and reads them as record numbers and booleans, mixes a
local "$" set with one the server keeps, and copies, uses, cuts and clears named selections.
The record numbers of its "active" set are those sqlite3 finds active in the server's data
file. Each run's processes are the user it logged in as (`current_user_name`).
bob's `qz bob.QzLink`, started beside it, finds none of ann's sets and makes one of the
same name, which leaves ann's as it was. The server's status file lists both processes.

Usage: remote_sets_checks.py QZSERVER QZAPP QZ EXAMPLES/shop
"""
import glob
import os
import shutil
import subprocess
import sys
import tempfile

from checklib import check, finish, make_users, start_server, stop_server, wait_for

QZSERVER, QZAPP, QZ, SHOP = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4]

METHODS = {
	# Waits for the other client's file $1, a minute at most.
	"Wait_for_file": """$ticks:=0
While ((path_kind($1)#1) & ($ticks<3600))
	process_delay(process_current;1)
	$ticks:=$ticks+1
End while
""",
	# The error stack's codes, said.
	"Catch": """array_declare_long($codes;0)
array_declare_text($components;0)
array_declare_text($texts;0)
error_stack_to_arrays($codes;$components;$texts)
$t:=""
For ($i;1;array_size($codes))
	$t:=$t+value_to_text($codes{$i})+" "
End for
event_log_write(1;"Error: "+$t)
""",
	"Say": """event_log_write(1;$1+": "+value_to_text($2))
""",
	# The record numbers of the table's selection, joined by commas.
	"Numbers": """array_declare_long($n;0)
selection_record_numbers_get([Customers];$n;$1)
$t:=""
For ($i;1;array_size($n))
	If ($i>1)
		$t:=$t+","
	End if
	$t:=$t+value_to_text($n{$i})
End for
$0:=$t
""",
}

ANN = """Say("User";current_user_name)
Customer_list
query_run([Customers];[Customers]Active;=;boolean_true)
set_create([Customers];"active")
selection_all_records([Customers])
set_create([Customers];"all")
set_difference("all";"active";"inactive")
Say("Active";set_record_count("active"))
set_use("inactive")
Say("Inactive";[Customers]Name+" of "+value_to_text(selection_count([Customers])))
set_use("active")
Say("Active numbers";Numbers(""))
selection_all_records([Customers])
selection_sort([Customers];[Customers]Name;>)
selection_first([Customers])
Say("Ada in active";set_contains_record("active"))
selection_next([Customers])
Say("Brian in active";set_contains_record("active"))
set_record_add([Customers];"active")
Say("Active with Brian";set_record_count("active"))
set_record_remove([Customers];"active")
set_intersection("all";"active";"both")
set_union("inactive";"active";"union")
Say("Both, union";value_to_text(set_record_count("both"))+", "+value_to_text(set_record_count("union")))
set_copy("active";"copy")
set_clear("active")
Say("Copy";set_record_count("copy"))
Say("Cleared";set_record_count("active"))
set_create([Customers];"$mine")
set_difference("$mine";"copy";"mixed")
set_use("mixed")
Say("Mixed";[Customers]Name+" of "+value_to_text(selection_count([Customers])))
array_declare_boolean($b;0)
set_to_boolean_array("copy";$b)
Say("Chloe's element";$b{2})
selection_all_records([Customers])
selection_sort([Customers];[Customers]Name;>)
selection_next([Customers])
named_selection_copy([Customers];"by name")
query_run([Customers];[Customers]Name;=;"Chloe")
Say("Queried";selection_count([Customers]))
named_selection_use("by name")
Say("By name";value_to_text(selection_count([Customers]))+", "+[Customers]Name)
Say("By name numbers";Numbers("by name"))
named_selection_cut([Customers];"cut")
Say("After the cut";selection_count([Customers]))
named_selection_use("cut")
Say("Cut used";selection_count([Customers]))
named_selection_use("cut")
named_selection_clear("by name")
named_selection_use("by name")
document_text_write("{flags}/a_ready";"ready")
Wait_for_file("{flags}/b_done")
Say("Copy after bob";set_record_count("copy"))
"""

BOB = """Say("Bob's user";current_user_name)
Wait_for_file("{flags}/a_ready")
Say("Bob's copy";set_record_count("copy"))
selection_all_records([Customers])
set_create([Customers];"copy")
Say("Bob's own copy";set_record_count("copy"))
document_text_write("{flags}/b_done";"done")
"""

START = """error_method_set("Catch")
If (path_kind("{flags}/first")#1)
	document_text_write("{flags}/first";"ann")
{ann}
Else
{bob}
End if
"""


def run_qz(link, cache):
	environment = dict(os.environ, XDG_CACHE_HOME=cache, XDG_STATE_HOME=os.path.join(os.path.dirname(cache), "state"))
	environment.pop("QZ_DISPLAY", None)
	return subprocess.Popen([QZ, link], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=environment)


with tempfile.TemporaryDirectory(prefix="remote-sets-checks-") as folder:
	flags = os.path.join(folder, "flags")
	os.makedirs(flags)
	source = os.path.join(folder, "src")
	shutil.copytree(SHOP, source)
	os.remove(os.path.join(source, "expected.txt"))
	start = START.replace("{ann}", ANN).replace("{bob}", BOB).replace("{flags}", flags)
	with open(os.path.join(source, "database", "onStartup.qzm"), "w") as handle:
		handle.write(start)
	for name, text in METHODS.items():
		with open(os.path.join(source, "methods", name + ".qzm"), "w") as handle:
			handle.write(text)
	subprocess.run([QZAPP, "build", source, folder], check=True, stdout=subprocess.DEVNULL)
	app = os.path.join(folder, "Shop.qzbase", "Shop.QzB")
	users, passwords = make_users(folder)
	server, address, port, pin = start_server(QZSERVER, folder, app, users, os.path.join(folder, "status.json"))
	data = glob.glob(os.path.join(folder, "Shop.qzbase", "**", "*.QzD"), recursive=True)[0]
	collations = os.path.join(os.path.dirname(QZSERVER), "platform", "engine", "extension", "libqzcollation.so")

	def sql(statement):
		run = subprocess.run(["sqlite3", "-batch", "-readonly", "-cmd", ".load " + collations, data, statement], capture_output=True, text=True, timeout=60)
		return run.stdout.splitlines() if run.returncode == 0 else ["failed: " + run.stderr.strip()]

	links = {}
	for name, password in (("ann", "secret"), ("bob", "other")):
		links[name] = os.path.join(folder, name + ".QzLink")
		with open(links[name], "w") as handle:
			handle.write(f'<?xml version="1.0" encoding="UTF-8"?>\n<database_shortcut is_remote="true" server_path="{address}" '
				f'server_database_name="Shop" user_name="{name}" password="{password}" server_certificate_sha256="{pin}"/>\n')
	try:
		# The first run takes ann's part.
		ann = run_qz(links["ann"], os.path.join(folder, "cache-ann"))
		check(wait_for(lambda: os.path.exists(os.path.join(flags, "first")), 120), "ann's run starts")
		bob = run_qz(links["bob"], os.path.join(folder, "cache-bob"))
		out, err = ann.communicate(timeout=240)
		bob_out, bob_err = bob.communicate(timeout=240)
		check(ann.returncode == 0, f"ann's qz ended with {ann.returncode}: {err}")
		check(bob.returncode == 0, f"bob's qz ended with {bob.returncode}: {bob_err}")
		said = [line for line in out.splitlines() if ": " in line and not line.startswith("Customers")]
		active = ",".join(sql("SELECT rowid FROM t1 WHERE f5 = 1 ORDER BY rowid;"))
		by_name = ",".join(sql("SELECT rowid FROM t1 ORDER BY f2 COLLATE NOCASE;"))
		expected = [
			"User: ann",
			"Active: 2",
			"Inactive: Brian of 1",
			f"Active numbers: {active}",
			"Ada in active: True",
			"Brian in active: False",
			"Active with Brian: 3",
			"Both, union: 2, 3",
			"Copy: 2",
			"Error: 39 ",
			"Mixed: Brian of 1",
			"Chloe's element: True",
			"Queried: 1",
			"By name: 3, Brian",
			f"By name numbers: {by_name}",
			"After the cut: 0",
			"Cut used: 3",
			"Error: -9977 ",
			"Error: -9977 ",
			"Copy after bob: 2",
		]
		check(said == expected, f"ann's sets:\n{said}\nexpected\n{expected}\n{err[-600:]}")
		check(len(active.split(",")) == 2, f"two active customers in the file: {active}")
		bob_said = [line for line in bob_out.splitlines() if line.startswith(("Bob", "Error"))]
		check(bob_said == ["Bob's user: bob", "Error: 39 ", "Bob's own copy: 3"], f"bob sees none of ann's sets: {bob_said}\n{bob_err[-600:]}")
		check(sql("PRAGMA integrity_check;") == ["ok"], "the server's file is sound")
	finally:
		stop_server(server)

finish()
