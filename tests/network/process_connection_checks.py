#!/usr/bin/env python3
"""Each process of a qz client sends its requests on a connection of its own, as its users meet it.

qzserver serves the shop example; ann's headless `qz ann.QzLink` starts a process "Waiter" that
calls a method executed on the server which waits (a minute at most) for a flag file, then,
once the script has read the server's status file, a process "Setter" that calls a method
executed on the server which writes that flag. The waiter sees the flag: the setter's request
was served while the waiter's was still waiting, not after it (on one shared connection the
waiter would have given up first). The server lists a client task of its own for the waiter's
connection while it waits (`ss` shows the client's extra TCP connection), and both go once
the two processes ended, while the client stays. Stopped while a client's method waits on
it, the server aborts the method after a grace and ends.

Usage: process_connection_checks.py QZSERVER QZAPP QZ EXAMPLES/shop
"""
import os
import shutil
import subprocess
import sys
import tempfile

from checklib import check, finish, make_users, start_server, status_users, stop_server, wait_for

QZSERVER, QZAPP, QZ, SHOP = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4]

METHODS = {
	# Waits for the file $1, a minute at most.
	"Wait_for_file": """$ticks:=0
While ((path_kind($1)#1) & ($ticks<3600))
	process_delay(process_current;1)
	$ticks:=$ticks+1
End while
""",
	"Wait_on_server": """document_text_write("{flags}/in_wait";"in")
Wait_for_file("{flags}/flag")
$0:=path_kind("{flags}/flag")
""",
	"Set_on_server": """document_text_write("{flags}/flag";"set")
""",
	"Waiter": """$seen:=Wait_on_server
document_text_write("{flags}/a_done";value_to_text($seen))
""",
	"Setter": """Set_on_server
document_text_write("{flags}/b_done";"done")
""",
}

START = """$a:=process_start("Waiter";0;"Waiter")
Wait_for_file("{flags}/go_b")
$b:=process_start("Setter";0;"Setter")
Wait_for_file("{flags}/end")
"""


def client_ports(pid, port):
	out = subprocess.run(["ss", "-tnpH", "state", "established", "dst", f"127.0.0.1:{port}"], capture_output=True, text=True).stdout
	return {line.split()[2].rsplit(":", 1)[1] for line in out.splitlines() if f"pid={pid}," in line}


def read(path):
	try:
		with open(path, encoding="utf-8-sig") as handle:
			return handle.read().strip()
	except OSError:
		return None


with tempfile.TemporaryDirectory(prefix="process-connection-checks-") as folder:
	source = os.path.join(folder, "src")
	shutil.copytree(SHOP, source)
	os.remove(os.path.join(source, "expected.txt"))
	flags = os.path.join(folder, "flags")
	os.makedirs(flags)
	with open(os.path.join(source, "database", "onStartup.qzm"), "w") as handle:
		handle.write(START.replace("{flags}", flags))
	for name, text in METHODS.items():
		with open(os.path.join(source, "methods", name + ".qzm"), "w") as handle:
			handle.write(text.replace("{flags}", flags))
	structure = os.path.join(source, "structure.xml")
	with open(structure) as handle:
		text = handle.read()
	with open(structure, "w") as handle:
		handle.write(text.replace("</base>", '  <method name="Wait_on_server" executed_on_server="true"/>\n  <method name="Set_on_server" executed_on_server="true"/>\n</base>'))
	subprocess.run([QZAPP, "build", source, folder], check=True, stdout=subprocess.DEVNULL)
	app = os.path.join(folder, "Shop.qzbase", "Shop.QzB")
	users, passwords = make_users(folder)
	status = os.path.join(folder, "status.json")
	server, address, port, pin = start_server(QZSERVER, folder, app, users, status)
	link = os.path.join(folder, "ann.QzLink")
	with open(link, "w") as handle:
		handle.write(f'<?xml version="1.0" encoding="UTF-8"?>\n<database_shortcut is_remote="true" server_path="{address}" '
			f'server_database_name="Shop" user_name="ann" password="secret" server_certificate_sha256="{pin}"/>\n')

	def tasks():
		return [p["name"] for u in status_users(status) if u.get("name") == "ann" for p in u.get("language_processes", []) if p.get("name", "").startswith("Client task ann ")]

	ann = None
	try:
		environment = dict(os.environ, XDG_CACHE_HOME=os.path.join(folder, "cache"), XDG_STATE_HOME=os.path.join(folder, "state"))
		environment.pop("QZ_DISPLAY", None)
		ann = subprocess.Popen([QZ, link], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=environment)
		check(wait_for(lambda: os.path.exists(os.path.join(flags, "in_wait")), 120), "the waiter's method runs on the server")
		# The status file is written each second: the waiter's task is in it once it waits.
		check(wait_for(lambda: len(tasks()) >= 2, 10), f"a client task for the session and one for the waiter: {status_users(status)}")
		waiting = tasks()
		ports = client_ports(ann.pid, port)
		check(len(ports) >= 3, f"the session's, the service and the waiter's connections: {ports}")
		open(os.path.join(flags, "go_b"), "w").close()
		check(wait_for(lambda: read(os.path.join(flags, "b_done")) == "done", 50), "the setter's request was answered while the waiter's waited")
		check(wait_for(lambda: read(os.path.join(flags, "a_done")) is not None, 70), "the waiter's request came back")
		check(read(os.path.join(flags, "a_done")) == "1", f"the waiter saw the setter's flag: {read(os.path.join(flags, 'a_done'))}")
		# Both processes ended: their connections and client tasks go, the client's stay.
		check(wait_for(lambda: len(tasks()) == len(waiting) - 1, 20), f"the ended processes' client tasks go: {waiting} then {tasks()}")
		check(wait_for(lambda: len(client_ports(ann.pid, port)) == len(ports) - 1, 20), f"their connections go: {ports} then {client_ports(ann.pid, port)}")
		open(os.path.join(flags, "end"), "w").close()
		out, err = ann.communicate(timeout=120)
		check(ann.returncode == 0, f"qz ended with {ann.returncode}: {err[-600:]}")
		check(wait_for(lambda: not status_users(status), 20), f"ann leaves the server: {status_users(status)}")

		# The server stopped while a client's method waits on it: the stop aborts the method
		# after its grace rather than wait for it, and the client ends.
		for name in ("flag", "in_wait", "go_b", "end", "a_done", "b_done"):
			if os.path.exists(os.path.join(flags, name)):
				os.remove(os.path.join(flags, name))
		ann = subprocess.Popen([QZ, link], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=environment)
		check(wait_for(lambda: os.path.exists(os.path.join(flags, "in_wait")), 120), "the waiter's method waits on the server again")
		stop_server(server)
		check(read(os.path.join(flags, "a_done")) is None, "the waiter's method did not end by itself")
		try:
			ann.communicate(timeout=60)
		except subprocess.TimeoutExpired:
			check(False, "the client ends once its server stopped")
	finally:
		if ann and ann.poll() is None:
			ann.kill()
			ann.wait()
		if server.poll() is None:
			stop_server(server)

finish()
