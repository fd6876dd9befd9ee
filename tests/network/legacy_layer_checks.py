#!/usr/bin/env python3
"""A server whose application sets "use_legacy_network_layer", and its clients, as users run them.

qzserver serves the shop example with the setting on: it listens over the older transport
(12-byte frame headers inside one TLS connection per client), and a plain TLS client that
speaks the default layer's handshake gets no base info. `qzapp connect --legacy` logs in,
asks request 52, is refused a wrong password and another pinned certificate (its cause said,
as without a pin or CA); `qzapp connect`
of the default layer fails without hanging. While bob's request waits on the server for a
semaphore ann holds, ann's requests are answered, and bob's ends holding it once ann clears it.
A headless `qz ann.QzLink` opens the application
(its opening tries the older transport first): its start-up method makes a customer, counts
the customers and calls a method marked to run on the server, whose answer names the server's
process; sqlite3 on the server's data file finds the customer; ss sees qz's sessions (its
opening's, its process's and its service connection) on one TCP connection.

Usage: legacy_layer_checks.py QZSERVER QZAPP QZ EXAMPLES/shop
"""
import glob
import json
import os
import queue
import shutil
import socket
import ssl
import subprocess
import sys
import tempfile
import threading
import time

from checklib import check, finish, make_users, start_server, stop_server

QZSERVER, QZAPP, QZ, SHOP = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4]

START = """record_create([Customers])
[Customers]Name:="Over the older transport"
record_save([Customers])
selection_all_records([Customers])
event_log_write(1;"Customers: "+value_to_text(selection_count([Customers])))
event_log_write(1;"On the server: "+On_server(21))
"""

ON_SERVER = """process_properties_get(process_current;$name;$state;$time)
$0:=value_to_text($1*2)+" in "+$name
"""


def run_tool(arguments, timeout=60):
	"""The tool's run; one past its time is killed and reported with what it printed."""
	try:
		return subprocess.run(arguments, capture_output=True, text=True, timeout=timeout)
	except subprocess.TimeoutExpired as expired:
		def text(value):
			return value.decode(errors="replace") if isinstance(value, bytes) else (value or "")
		return subprocess.CompletedProcess(arguments, -9, text(expired.stdout), text(expired.stderr) + f" (killed after {timeout} s)")


def semaphore_body(name, operation, wait=None):
	"""Request 88's body: the name (its length and UTF-16 characters), the operation, the wait."""
	body = len(name).to_bytes(4, "little") + name.encode("utf-16-le") + bytes([operation])
	if wait is not None:
		body += wait.to_bytes(4, "little")
	return body.hex()


class Controlled:
	"""qzapp connect --control logged in: lines in, its JSON lines read as they come."""

	def __init__(self, command):
		self.process = subprocess.Popen(command + ["--control"], stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
		self.lines = queue.Queue()
		threading.Thread(target=self.read, daemon=True).start()
		# Its login's answer comes first.
		self.login = self.next(60)

	def read(self):
		for line in self.process.stdout:
			if line.strip():
				self.lines.put(json.loads(line))

	def send(self, line):
		self.process.stdin.write(line + "\n")
		self.process.stdin.flush()

	def next(self, seconds):
		try:
			return self.lines.get(timeout=seconds)
		except queue.Empty:
			return None

	def end(self):
		self.send("quit")
		self.process.wait(timeout=30)


def connections_of(pid, port):
	"""The established TCP connections of the process to the port (ss)."""
	run = subprocess.run(["ss", "-Htnp", "state", "established", f"( dport = :{port} )"], capture_output=True, text=True)
	return [line for line in run.stdout.splitlines() if f"pid={pid}," in line]


with tempfile.TemporaryDirectory(prefix="legacy-layer-checks-") as folder:
	source = os.path.join(folder, "src")
	shutil.copytree(SHOP, source)
	os.remove(os.path.join(source, "expected.txt"))
	with open(os.path.join(source, "database", "onStartup.qzm"), "w") as handle:
		handle.write(START)
	with open(os.path.join(source, "methods", "On_server.qzm"), "w") as handle:
		handle.write(ON_SERVER)
	structure = os.path.join(source, "structure.xml")
	with open(structure) as handle:
		text = handle.read()
	with open(structure, "w") as handle:
		handle.write(text.replace("</base>", '  <method name="On_server" executed_on_server="true"/>\n</base>'))
	with open(os.path.join(source, "settings.QzSettings"), "w") as handle:
		handle.write('<preferences><com.qz><server><network><options use_legacy_network_layer="true"/></network></server></com.qz></preferences>\n')
	subprocess.run([QZAPP, "build", source, folder], check=True, stdout=subprocess.DEVNULL)
	app = os.path.join(folder, "Shop.qzbase", "Shop.QzB")
	users, passwords = make_users(folder)
	server, address, port, pin = start_server(QZSERVER, folder, app, users, os.path.join(folder, "status.json"))
	try:
		# The default layer's server writes its 72-byte base info at once; this one waits for
		# a TLS client hello.
		raw = socket.create_connection(("127.0.0.1", port))
		raw.settimeout(1.5)
		try:
			first = raw.recv(72)
		except socket.timeout:
			first = b""
		check(first == b"", f"no base info in the clear: {first[:16]!r}")
		context = ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)
		context.check_hostname = False
		context.verify_mode = ssl.CERT_NONE
		raw.settimeout(10)
		tls = context.wrap_socket(raw, server_hostname="127.0.0.1")
		greeting = tls.recv(72)
		check(len(greeting) >= 8 and b"Shop" in greeting, f"the older transport's greeting names the server: {greeting!r}")
		tls.close()

		base = [QZAPP, "connect", address, "--user", "ann", "--password-file", passwords["ann"], "--pin", pin]
		run = run_tool(base + ["--legacy", "--request", "52"])
		lines = [json.loads(line) for line in run.stdout.splitlines() if line.strip()]
		check(run.returncode == 0 and lines and lines[-1].get("code") == 52 and lines[-1].get("status") == 0, f"--legacy: login and request 52: {run.stdout} {run.stderr}")
		wrong = run_tool([QZAPP, "connect", address, "--user", "ann", "--password-file", passwords["bob"], "--pin", pin, "--legacy"])
		check(wrong.returncode == 1 and "-9978" in wrong.stdout, f"a wrong password refused: {wrong.stdout}")
		other = run_tool([QZAPP, "connect", address, "--user", "ann", "--password-file", passwords["ann"], "--pin", "a" * 64, "--legacy"])
		check(other.returncode == 1 and json.loads(other.stdout or "{}").get("error") == -10002, f"another certificate refused: {other.stdout}")
		check("the server's certificate does not match the --pin given (error -10002)" in other.stderr, f"the refusal's cause said: {other.stderr!r}")
		unpinned = run_tool([QZAPP, "connect", address, "--user", "ann", "--password-file", passwords["ann"], "--legacy"])
		check(unpinned.returncode == 1 and "no --pin or --ca was given" in unpinned.stderr, f"a certificate without a pin or CA refused, the cause said: {unpinned.stdout} {unpinned.stderr!r}")

		# A request that waits on the server holds only its own session.
		ann = Controlled(base + ["--legacy"])
		bob = Controlled([QZAPP, "connect", address, "--user", "bob", "--password-file", passwords["bob"], "--pin", pin, "--legacy"])
		check(ann.login and bob.login and ann.login.get("login_user_name") == "ann" and bob.login.get("login_user_name") == "bob", f"both logged in: {ann.login} {bob.login}")
		ann.send("request 88 " + semaphore_body("lock", 0))
		taken = ann.next(30)
		check(taken and taken.get("status") == 0 and taken.get("body_hex") == "00000000", f"ann sets the semaphore: {taken}")
		# Right behind another, as a running client's requests come: the server's reader of the
		# transport executes it in the place of bob's session.
		bob.send("request 52")
		bob.send("request 88 " + semaphore_body("lock", 1, 20000))
		first = bob.next(10)
		check(first and first.get("code") == 52 and first.get("status") == 0, f"bob's first request: {first}")
		time.sleep(0.3)
		answered = 0
		for _ in range(3):
			ann.send("request 52")
			reply = ann.next(10)
			answered += 1 if reply and reply.get("code") == 52 and reply.get("status") == 0 else 0
		check(answered == 3, f"ann's requests answered while bob's waits: {answered} of 3")
		check(bob.next(0.1) is None, "bob's request still waits")
		ann.send("request 88 " + semaphore_body("lock", 3))
		cleared = ann.next(10)
		check(cleared and cleared.get("body_hex") == "01000000", f"ann clears the semaphore: {cleared}")
		got = bob.next(10)
		check(got and got.get("code") == 88 and got.get("body_hex") == "00000000", f"bob's wait ends holding the semaphore: {got}")
		ann.end()
		bob.end()

		started = time.monotonic()
		default = run_tool(base, timeout=90)
		check(default.returncode == 1, f"the default layer's client is refused: {default.stdout}")
		check(time.monotonic() - started < 45, f"refused within its time-out: {time.monotonic() - started:.1f} s")

		link = os.path.join(folder, "ann.QzLink")
		with open(link, "w") as handle:
			handle.write(f'<?xml version="1.0" encoding="UTF-8"?>\n<database_shortcut is_remote="true" server_path="{address}" '
				f'server_database_name="Shop" user_name="ann" password="secret" server_certificate_sha256="{pin}"/>\n')
		environment = dict(os.environ, XDG_CACHE_HOME=os.path.join(folder, "cache"), XDG_STATE_HOME=os.path.join(folder, "state"))
		environment.pop("QZ_DISPLAY", None)
		qz = subprocess.Popen([QZ, link], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=environment)
		peak = 0
		while qz.poll() is None:
			peak = max(peak, len(connections_of(qz.pid, port)))
			time.sleep(0.05)
		out, err = qz.communicate(timeout=240)
		check(qz.returncode == 0, f"qz ended with {qz.returncode}: {err}")
		lines = out.splitlines()
		check(any(line.startswith("Customers: ") and int(line.split()[-1]) >= 1 for line in lines), f"the records over the older transport: {lines}")
		on_server = [line for line in lines if line.startswith("On the server: ")]
		check(on_server and on_server[0].startswith("On the server: 42 in "), f"the method ran on the server: {on_server}")
		check(peak == 1, f"qz's sessions over one TCP connection (at most {peak} seen)")
		data = glob.glob(os.path.join(folder, "Shop.qzbase", "**", "*.QzD"), recursive=True)[0]
		collations = os.path.join(os.path.dirname(QZSERVER), "platform", "engine", "extension", "libqzcollation.so")
		rows = subprocess.run(["sqlite3", "-batch", "-readonly", "-cmd", ".load " + collations, data, "SELECT count(*) FROM t1 WHERE f2='Over the older transport';"],
			capture_output=True, text=True, timeout=60).stdout.split()
		check(rows == ["1"], f"the server's file holds the customer: {rows}")
	finally:
		stop_server(server)

finish()
