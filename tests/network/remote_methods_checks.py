#!/usr/bin/env python3
"""Methods a server's application marks to run on the server, as its clients call them.

qzserver serves the shop example with a method "On_server" marked executed_on_server. ann's
headless `qz ann.QzLink` starts a transaction, makes a fourth customer and calls it with a
number and a pointer to a text: it runs in ann's process's own server process (its name says
so, and the server's status file lists that process while it runs) on that process's engine context, so it sees the customer the transaction made; its
result and the text it set through the pointer come back, a method failing there answers
its own error, the server process's variables are read and written from the client, and
server_method_execute starts a method in a new server process whose variables it reads, one
that fails there is told to ann's client, which shows its error as a desktop notification
(watched on a session bus of its own), and once ann cancels her
transaction sqlite3 finds the three customers of before in the server's data file. bob
(`qzapp remote --engine`) asks the server to run a method not marked so: refused with -9991,
and logged; asking for On_server runs it; ann's server process's variables are not bob's.

Usage: remote_methods_checks.py QZSERVER QZAPP QZ EXAMPLES/shop
"""
import glob
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile

from checklib import check, finish, make_users, start_server, status_users, stop_server, wait_for

QZSERVER, QZAPP, QZ, SHOP = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4]

METHODS = {
	"On_server": """document_text_write("{flags}/in_method";"in")
Wait_for_file("{flags}/status_seen")
selection_all_records([Customers])
process_properties_get(process_current;$name;$state;$time)
$2->:="set on the server"
$0:=value_to_text($1*2)+" of "+value_to_text(selection_count([Customers]))+" in "+$name
""",
	# A process variable of the server process, and its number.
	"Server_process": """vServer:="kept on the server"
$0:=process_current
""",
	"Server_variable": """$0:=vServer
""",
	# Started on the server by server_method_execute: keeps its parameter until told to stop.
	"Server_worker": """vGot:=$1
vStop:=0
$t:=0
While ((vStop=0) & ($t<3600))
	process_delay(process_current;1)
	$t:=$t+1
End while
""",
	# Waits for the file $1, a minute at most.
	"Wait_for_file": """$ticks:=0
While ((path_kind($1)#1) & ($ticks<3600))
	process_delay(process_current;1)
	$ticks:=$ticks+1
End while
""",
	"Failing_on_server": """array_declare_long($a;1)
$0:=$a{5}
""",
	# Started on the server by server_method_execute, fails there (53).
	"Failing_worker": """array_declare_long($a;1)
$x:=$a{5}
""",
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
}

START = """error_method_set("Catch")
Customer_list
transaction_start
Add_customer("Dora";boolean_true)
$text:="before"
$result:=On_server(21;->$text)
event_log_write(1;"Result: "+$result)
event_log_write(1;"Text: "+$text)
transaction_cancel
selection_all_records([Customers])
event_log_write(1;"After the cancel: "+value_to_text(selection_count([Customers])))
$result:=Failing_on_server
event_log_write(1;"After the failure: "+value_to_text(selection_count([Customers])))
$n:=Server_process
event_log_write(1;"Server process: "+value_to_text($n))
process_variables_get(-$n;vServer;$got)
event_log_write(1;"Got: "+$got)
process_variables_set(-$n;vServer;"from the client")
event_log_write(1;"Round trip: "+Server_variable)
$w:=server_method_execute("Server_worker";0;"Worker on server";"the value")
event_log_write(1;"Worker numbered: "+value_to_text($w<0))
process_delay(process_current;30)
process_variables_get($w;vGot;$fromWorker)
event_log_write(1;"Worker got: "+$fromWorker)
event_log_write(1;"Same again: "+value_to_text(server_method_execute("Server_worker";0;"Worker on server";*)=$w))
process_variables_set($w;vStop;1)
event_log_write(1;"No such method: "+value_to_text(server_method_execute("No_such_method";0)))
$f:=server_method_execute("Failing_worker";0;"Failing on server")
event_log_write(1;"Failing started: "+value_to_text($f<0))
process_delay(process_current;90)
"""


def request_66(method_id):
	"""Request 66's body after the twin: the database's name (empty: the served one), the
	method's number, a parameter list of the result cell alone."""
	return (struct.pack("<i", 0) + struct.pack("<i", method_id) + struct.pack("<ii", 1, 0)).hex()


def request_69(process, variable):
	"""Request 69's body: the database's name, then the block of one variable record."""
	name = variable.encode("mac_roman")
	block = struct.pack("<HH", process, 1) + struct.pack("<iiB", -1, -1, 1) + bytes([len(name)]) + name
	return (struct.pack("<i", 0) + struct.pack("<i", len(block)) + block).hex()


with tempfile.TemporaryDirectory(prefix="remote-methods-checks-") as folder:
	source = os.path.join(folder, "src")
	shutil.copytree(SHOP, source)
	os.remove(os.path.join(source, "expected.txt"))
	with open(os.path.join(source, "database", "onStartup.qzm"), "w") as handle:
		handle.write(START)
	flags = os.path.join(folder, "flags")
	os.makedirs(flags)
	for name, text in METHODS.items():
		with open(os.path.join(source, "methods", name + ".qzm"), "w") as handle:
			handle.write(text.replace("{flags}", flags))
	structure = os.path.join(source, "structure.xml")
	with open(structure) as handle:
		text = handle.read()
	with open(structure, "w") as handle:
		handle.write(text.replace("</base>", '  <method name="On_server" executed_on_server="true"/>\n  <method name="Failing_on_server" executed_on_server="true"/>\n  <method name="Server_process" executed_on_server="true"/>\n  <method name="Server_variable" executed_on_server="true"/>\n</base>'))
	subprocess.run([QZAPP, "build", source, folder], check=True, stdout=subprocess.DEVNULL)
	app = os.path.join(folder, "Shop.qzbase", "Shop.QzB")
	ids = dict(line.split("\t") for line in subprocess.run([QZAPP, "method", "list", app], capture_output=True, text=True, check=True).stdout.splitlines())
	users, passwords = make_users(folder)
	status = os.path.join(folder, "status.json")
	server, address, port, pin = start_server(QZSERVER, folder, app, users, status)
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
		environment = dict(os.environ, XDG_CACHE_HOME=os.path.join(folder, "cache-ann"), XDG_STATE_HOME=os.path.join(folder, "state"))
		environment.pop("QZ_DISPLAY", None)
		# ann's client on a session bus of its own, whose notifications are watched.
		notifications = os.path.join(folder, "notifications.txt")
		command = [QZ, links["ann"]]
		on_bus = shutil.which("dbus-run-session") and shutil.which("dbus-monitor")
		if on_bus:
			command = ["dbus-run-session", "--", "sh", "-c", f"dbus-monitor --session \"interface='org.freedesktop.Notifications'\" > '{notifications}' 2>/dev/null & sleep 0.5; \"$0\" \"$1\"; status=$?; kill $! 2>/dev/null; exit $status", QZ, links["ann"]]
		ann = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=environment)
		# While the method runs, the status file lists ann's server process.
		check(wait_for(lambda: os.path.exists(os.path.join(flags, "in_method")), 120), "the method starts on the server")
		listed = lambda: [p for u in status_users(status) if u.get("name") == "ann" for p in u.get("language_processes", [])]
		check(wait_for(lambda: any(p.get("name", "").startswith("Client ann ") for p in listed()), 10), f"the status file lists ann's server process: {status_users(status)}")
		open(os.path.join(flags, "status_seen"), "w").close()
		out, err = ann.communicate(timeout=240)
		check(ann.returncode == 0, f"qz ended with {ann.returncode}: {err[-600:]}")
		check(wait_for(lambda: not listed(), 10), f"the process goes with ann's: {status_users(status)}")
		said = {line.split(": ", 1)[0]: line.split(": ", 1)[1] for line in out.splitlines() if ": " in line}
		check(said.get("Result", "").startswith("42 of 4 in Client ann "), f"the method ran in ann's server process, in her transaction: {said}")
		check(said.get("Text") == "set on the server", f"the pointer's variable took the server's value: {said}")
		check(said.get("After the cancel") == "3", f"the cancel: {said}")
		# A method failing on the server (an element past its array's end, 53): its own error
		# reaches the caller, which goes on.
		check(said.get("Error") == "53 " and said.get("After the failure") == "3", f"a failure on the server: {said}")
		# The server process's variables read and written from the client (370, 371).
		check(said.get("Got") == "kept on the server" and said.get("Round trip") == "from the client", f"the server process's variables: {said}")
		# server_method_execute (373): a new server process of the method, its number negated,
		# the value it was given read back; a unique start finds it again; no method, 0.
		check(said.get("Worker numbered") == "True" and said.get("Worker got") == "the value" and said.get("Same again") == "True", f"a method started on the server: {said}")
		check(said.get("No such method") == "0", f"an unknown method starts nothing: {said}")
		# A method started there that fails: the server tells ann's client, which shows the
		# error with the method's name.
		check(said.get("Failing started") == "True", f"the failing method started: {said}")
		with open(os.path.join(folder, "server.log")) as handle:
			log = handle.read()
			check("ended with error 53, told to user (ann)" in log, f"the server told ann of the failure: {log[-1500:]}")
		if on_bus:
			with open(notifications) as handle:
				calls = [c for c in handle.read().split("method call")[1:] if "member=Notify" in c]
			check(len(calls) == 1 and "Failing_worker" in calls[0], f"the client showed the method's error: {calls}")
		check(sql("SELECT count(*) FROM t1; PRAGMA integrity_check;") == ["3", "ok"], f"the server's file after the cancel: {sql('SELECT rowid, f2 FROM t1;')}")

		steps = os.path.join(folder, "bob.json")
		with open(steps, "w") as handle:
			json.dump([{"op": "request", "code": 66, "body_hex": request_66(int(ids["Fibonacci"]))},
				{"op": "request", "code": 66, "body_hex": request_66(int(ids["On_server"]))},
				{"op": "request", "code": 66, "body_hex": request_66(9999)},
				{"op": "request", "code": 69, "body_hex": request_69(int(said.get("Server process", "0")), "vServer")}], handle)
		bob = subprocess.run([QZAPP, "remote", links["bob"], "--password-file", passwords["bob"], "--engine", steps],
			capture_output=True, text=True, timeout=240, env=dict(os.environ, XDG_CACHE_HOME=os.path.join(folder, "cache-bob")))
		rows = [json.loads(line) for line in bob.stdout.splitlines() if line.strip()][2:]
		check([row.get("error") for row in rows] == [-9991, 0, -1, -9991], f"bob's requests: a method not marked refused, the marked one run, no method, ann's server process's variables refused: {rows}")
		with open(os.path.join(folder, "server.log")) as handle:
			log = handle.read()
		check("method run refused for user (bob)" in log, "the refusal is logged")
	finally:
		stop_server(server)

finish()
