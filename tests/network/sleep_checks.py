#!/usr/bin/env python3
"""A client's sleep and wake checked from outside: qzserver serves the shop example; client A
is `qzapp connect --control`, told "sleep" and "wake" on its standard input as logind would.
Its requests are answered before it postpones; the status file shows A "sleeping"; after the
wake A's next request is served by the same server process (the status file's number); a
python3 resume carrying A's UUIDs and a wrong secret is refused; a server with a sleep
time-out of 2 seconds drops A and its process, and A's wake then fails.

Usage: sleep_checks.py QZSERVER QZAPP EXAMPLES/shop
"""
import json
import os
import select
import socket
import ssl
import struct
import subprocess
import sys
import tempfile
import time

from checklib import check, finish, make_users, stop_server

QZSERVER, QZAPP, SHOP = sys.argv[1], sys.argv[2], sys.argv[3]


def wait_for(predicate, seconds=10.0):
	deadline = time.time() + seconds
	while time.time() < deadline:
		if predicate():
			return True
		time.sleep(0.05)
	return False


def read_exactly(sock, count):
	data = b""
	while len(data) < count:
		chunk = sock.recv(count - len(data))
		if not chunk:
			break
		data += chunk
	return data


def status_users(status_file):
	try:
		with open(status_file) as handle:
			return json.load(handle)["users"]
	except (OSError, ValueError, KeyError):
		return []


class Client:
	"""qzapp connect --control, one JSON line an answer (pushed boxes skipped)."""

	def __init__(self, address, pin, password_file):
		self.process = subprocess.Popen([QZAPP, "connect", address, "--pin", pin, "--user", "ann", "--password-file", password_file, "--control"],
			stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
		self.answer = self.next_line()

	def next_line(self, seconds=30):
		deadline = time.time() + seconds
		while time.time() < deadline:
			ready, _, _ = select.select([self.process.stdout], [], [], max(0.0, deadline - time.time()))
			if not ready:
				break
			line = self.process.stdout.readline()
			if not line:
				break
			data = json.loads(line)
			if "stamp" not in data:
				return data
		return None

	def tell(self, line):
		self.process.stdin.write(line + "\n")
		self.process.stdin.flush()
		return self.next_line()

	def close(self):
		try:
			self.process.stdin.close()
			self.process.wait(timeout=30)
		except (OSError, subprocess.TimeoutExpired):
			self.process.kill()


def start_server(folder, app, users, status_file, *extra):
	log = open(os.path.join(folder, "server.log"), "a")
	server = subprocess.Popen([QZSERVER, app, "--listen", "127.0.0.1:0", "--users", users, "--status-file", status_file, *extra],
		stdout=subprocess.PIPE, stderr=log, text=True)
	listening = server.stdout.readline().strip()
	check(listening.startswith("listening on 127.0.0.1:"), f"listening line: {listening!r}")
	port = int(listening.rsplit(":", 1)[1])
	pin = server.stdout.readline().split()[-1]
	return server, f"127.0.0.1:{port}", port, pin


def resume_with(port, client_uuid, connection_uuid, secret):
	"""The resume handshake as a foreign client makes it: the verdict byte, or None."""
	raw = socket.create_connection(("127.0.0.1", port), timeout=10)
	read_exactly(raw, 72)
	raw.sendall(b"\x08" + b"\0" * 11)
	context = ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)
	context.check_hostname = False
	context.verify_mode = ssl.CERT_NONE
	tls = context.wrap_socket(raw, server_hostname="127.0.0.1")
	tls.sendall(b"CUID" + struct.pack(">I", 32) + client_uuid.encode() + connection_uuid.encode() + secret)
	verdict = read_exactly(tls, 1)
	tls.close()
	return verdict[0] if verdict else None


with tempfile.TemporaryDirectory(prefix="sleep-checks-") as folder:
	subprocess.run([QZAPP, "build", SHOP, folder], check=True, stdout=subprocess.DEVNULL)
	app = os.path.join(folder, "Shop.qzbase", "Shop.QzB")
	users, passwords = make_users(folder)
	status_file = os.path.join(folder, "status.json")

	server, address, port, pin = start_server(folder, app, users, status_file)
	try:
		a = Client(address, pin, passwords["ann"])
		check(a.answer is not None and a.answer.get("database_name") == "Shop", f"A logged in: {a.answer}")
		check(a.tell("request 52")["status"] == 0, "A's request before the sleep")
		check(wait_for(lambda: [u["state"] for u in status_users(status_file)] == ["session"]), "A in the status file")
		processes = status_users(status_file)[0]["processes"]
		check(len(processes) == 1, f"one server process for A: {processes}")
		ids = a.tell("ids")

		slept = a.tell("sleep")
		check(slept == {"sleep": True, "result": 0}, f"requests answered before postponing: {slept}")
		check(wait_for(lambda: [u["state"] for u in status_users(status_file)] == ["sleeping"]), f"A sleeping: {status_users(status_file)}")
		for secret, what in ((b"\x5a" * 32, "a wrong secret"), (b"", "no secret")):
			verdict = resume_with(port, ids["client_uuid"], ids["connection_uuid"], secret)
			check(verdict in (1, None), f"a resume with A's UUIDs and {what} refused: {verdict}")
		check([u["state"] for u in status_users(status_file)] == ["sleeping"], "A still sleeping after the refused resumes")

		woke = a.tell("wake")
		check(woke == {"wake": True, "result": 0}, f"A resumed: {woke}")
		check(a.tell("request 52")["status"] == 0, "A's request after the wake")
		check(wait_for(lambda: [u["state"] for u in status_users(status_file)] == ["session"]), "A awake in the status file")
		check(status_users(status_file)[0]["processes"] == processes, f"the same server process: {status_users(status_file)}")
		a.close()
	finally:
		stop_server(server)
	with open(os.path.join(folder, "server.log")) as handle:
		log = handle.read()
	check("resume refused" in log, "the refused resume logged")

	server, address, port, pin = start_server(folder, app, users, status_file, "--sleep-timeout", "2")
	try:
		a = Client(address, pin, passwords["ann"])
		check(a.tell("sleep") == {"sleep": True, "result": 0}, "A postponed")
		check(wait_for(lambda: [u["state"] for u in status_users(status_file)] == ["sleeping"]), "A sleeping")
		check(wait_for(lambda: status_users(status_file) == [], 15), f"A dropped after its sleep time-out: {status_users(status_file)}")
		woke = a.tell("wake")
		check(woke is not None and woke["result"] != 0, f"A's wake fails once it is dropped: {woke}")
		a.close()
	finally:
		stop_server(server)

finish()
