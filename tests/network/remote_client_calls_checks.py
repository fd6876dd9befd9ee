#!/usr/bin/env python3
"""Client-to-client calls between two clients of one server.

qzserver serves the shop example. ann's headless `qz ann.QzLink` registers as "desk"
(client_register): a second registration is refused, the server lists "desk". bob's `qz
bob.QzLink` lists the registered clients, then calls "Called_here" on "desk" with two values
(client_method_execute): it runs once on ann's client, in her registration process (named
"desk"), with bob's values. A call of a method the application does not have is refused and
the server logs it; a call for a name nobody registered succeeds and runs nowhere. ann then
unregisters and the server's list is empty; registered again, her run still quits cleanly. bob's raw request 77 announcing a block past its
body is refused (-9991) and his next request is served.

Usage: remote_client_calls_checks.py QZSERVER QZAPP QZ EXAMPLES/shop
"""
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile

from checklib import check, finish, make_users, start_server, stop_server, wait_for

QZSERVER, QZAPP, QZ, SHOP = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4]

METHODS = {
	"Wait_for_file": """$ticks:=0
While ((path_kind($1)#1) & ($ticks<3600))
	process_delay(process_current;1)
	$ticks:=$ticks+1
End while
""",
	"Say": """event_log_write(1;$1+": "+$2)
""",
	# Run on ann's client by bob's call.
	"Called_here": """process_properties_get(process_current;$name;$state;$time)
Say("Call";value_to_text($1)+" "+$2+" in "+$name)
document_text_write("{flags}/called_"+value_to_text($1);"called")
""",
	"Clients": """array_declare_text($names;0)
array_declare_long($counts;0)
registered_clients_get($names;$counts)
$t:=value_to_text(OK)+":"
For ($i;1;array_size($names))
	$t:=$t+" "+$names{$i}+"="+value_to_text($counts{$i})
End for
$0:=$t
""",
}

ANN = """client_register("desk")
Say("Registered";value_to_text(OK))
client_register("again")
Say("Again";value_to_text(OK))
// The registration process registers once it runs.
$listed:=Clients
$n:=0
While (($listed="1:") & ($n<600))
	process_delay(process_current;1)
	$listed:=Clients
	$n:=$n+1
End while
Say("Listed by ann";$listed)
document_text_write("{flags}/a_ready";"ready")
Wait_for_file("{flags}/called_1")
Wait_for_file("{flags}/b_done")
client_unregister
Say("Unregistered";value_to_text(OK))
client_unregister
Say("Unregistered again";value_to_text(OK))
Say("Listed after";Clients)
client_register("late")
Say("Late";value_to_text(OK))
"""

BOB = """Wait_for_file("{flags}/a_ready")
Say("Listed by bob";Clients)
client_method_execute("desk";"Called_here";1;"from bob")
Say("Called";value_to_text(OK))
client_method_execute("desk";"No_such_method";2;"x")
Say("Unknown method";value_to_text(OK))
client_method_execute("nobody";"Called_here";3;"lost")
Say("Nobody";value_to_text(OK))
Wait_for_file("{flags}/called_1")
document_text_write("{flags}/b_done";"done")
"""

START = """If (path_kind("{flags}/first")#1)
	document_text_write("{flags}/first";"ann")
{ann}
Else
{bob}
End if
"""


def text(value):
	"""A text as the requests carry it: its length, then UTF-16 in the server's order."""
	return struct.pack("<i", len(value)) + value.encode("utf-16-le")


def run_qz(link, cache):
	environment = dict(os.environ, XDG_CACHE_HOME=cache, XDG_STATE_HOME=os.path.join(os.path.dirname(cache), "state"))
	environment.pop("QZ_DISPLAY", None)
	return subprocess.Popen([QZ, link], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=environment)


def said(out):
	return [line for line in out.splitlines() if ": " in line and not line.startswith("Customers")]


with tempfile.TemporaryDirectory(prefix="remote-client-calls-checks-") as folder:
	flags = os.path.join(folder, "flags")
	os.makedirs(flags)
	source = os.path.join(folder, "src")
	shutil.copytree(SHOP, source)
	os.remove(os.path.join(source, "expected.txt"))
	with open(os.path.join(source, "database", "onStartup.qzm"), "w") as handle:
		handle.write(START.replace("{ann}", ANN).replace("{bob}", BOB).replace("{flags}", flags))
	for name, body in METHODS.items():
		with open(os.path.join(source, "methods", name + ".qzm"), "w") as handle:
			handle.write(body.replace("{flags}", flags))
	subprocess.run([QZAPP, "build", source, folder], check=True, stdout=subprocess.DEVNULL)
	app = os.path.join(folder, "Shop.qzbase", "Shop.QzB")
	users, passwords = make_users(folder)
	server, address, port, pin = start_server(QZSERVER, folder, app, users, os.path.join(folder, "status.json"))
	links = {}
	for name, password in (("ann", "secret"), ("bob", "other")):
		links[name] = os.path.join(folder, name + ".QzLink")
		with open(links[name], "w") as handle:
			handle.write(f'<?xml version="1.0" encoding="UTF-8"?>\n<database_shortcut is_remote="true" server_path="{address}" '
				f'server_database_name="Shop" user_name="{name}" password="{password}" server_certificate_sha256="{pin}"/>\n')
	try:
		ann = run_qz(links["ann"], os.path.join(folder, "cache-ann"))
		check(wait_for(lambda: os.path.exists(os.path.join(flags, "first")), 120), "ann's run starts")
		bob = run_qz(links["bob"], os.path.join(folder, "cache-bob"))
		out, err = ann.communicate(timeout=240)
		bob_out, bob_err = bob.communicate(timeout=240)
		check(ann.returncode == 0, f"ann's qz ended with {ann.returncode}: {err[-3000:]} {out[-2000:]}")
		check(bob.returncode == 0, f"bob's qz ended with {bob.returncode}: {bob_err[-600:]}")
		check(said(out) == [
			"Registered: 1",
			"Again: 0",
			"Listed by ann: 1: desk=0",
			"Call: 1 from bob in desk",
			"Unregistered: 1",
			"Unregistered again: 0",
			"Listed after: 1:",
			"Late: 1",
		], f"ann's side: {said(out)}")
		check(said(bob_out) == [
			"Listed by bob: 1: desk=0",
			"Called: 1",
			"Unknown method: 0",
			"Nobody: 1",
		], f"bob's side: {said(bob_out)}")
		check(not os.path.exists(os.path.join(flags, "called_2")) and not os.path.exists(os.path.join(flags, "called_3")), "the refused and the unaddressed calls ran nowhere")
		with open(os.path.join(folder, "server.log")) as handle:
			log = handle.read()
		check("client-to-client call refused for user (bob)" in log, "the refusal is logged")

		# A hostile call: a block announced past the body, then a request served as usual.
		hostile = text("desk") + text("Called_here") + struct.pack("<ii", 1, 1 << 30) + b"\0" * 16
		steps = os.path.join(folder, "bob.json")
		with open(steps, "w") as handle:
			json.dump([{"op": "request", "code": 77, "body_hex": hostile.hex()}, {"op": "request", "code": 76}], handle)
		raw = subprocess.run([QZAPP, "remote", links["bob"], "--password-file", passwords["bob"], "--engine", steps],
			capture_output=True, text=True, timeout=240, env=dict(os.environ, XDG_CACHE_HOME=os.path.join(folder, "cache-raw")))
		rows = [json.loads(line) for line in raw.stdout.splitlines() if line.strip()][2:]
		check([row.get("error") for row in rows] == [-9991, 0], f"a hostile call refused, the next request served: {rows} {raw.stderr[-400:]}")
	finally:
		stop_server(server)

finish()
