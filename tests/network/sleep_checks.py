#!/usr/bin/env python3
"""A client's sleep and wake checked from outside: qzserver serves the shop example; client A
is `qzapp connect --control`, told "sleep" and "wake" on its standard input as logind would.
Its requests are answered before it postpones; the status file shows A "sleeping"; after the
wake A's next request is served by the same server process (the status file's number); a
python3 resume carrying A's UUIDs and a wrong secret is refused; a server with a sleep
time-out of 2 seconds drops A and its process, and A's wake then fails. A second sleep and
wake go as the first.

Usage: sleep_checks.py QZSERVER QZAPP EXAMPLES/shop
"""
import os
import socket
import ssl
import struct
import subprocess
import sys
import tempfile

from checklib import Client, check, finish, make_users, read_exactly, start_server, status_users, stop_server, wait_for

QZSERVER, QZAPP, SHOP = sys.argv[1], sys.argv[2], sys.argv[3]


def resume_with(port, client_uuid, connection_uuid, secret):
	"""The resume handshake as a foreign client makes it: the verdict byte, or None."""
	# Longer than the server's 10 s wait for a secret that never comes.
	raw = socket.create_connection(("127.0.0.1", port), timeout=40)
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

	server, address, port, pin = start_server(QZSERVER, folder, app, users, status_file)
	try:
		a = Client(QZAPP, address, pin, "ann", passwords["ann"])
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
		# A second night: the connection the first wake gave sleeps and wakes in turn.
		check(a.tell("sleep") == {"sleep": True, "result": 0}, "A postponed again")
		check(a.tell("wake") == {"wake": True, "result": 0}, "A resumed again")
		second = a.tell("request 52")
		check(second is not None and second["status"] == 0, f"A's request after the second wake: {second}")
		check(status_users(status_file)[0]["processes"] == processes, f"the same server process after the second wake: {status_users(status_file)}")
		a.close()
	finally:
		stop_server(server)
	with open(os.path.join(folder, "server.log")) as handle:
		log = handle.read()
	check("resume refused" in log, "the refused resume logged")

	server, address, port, pin = start_server(QZSERVER, folder, app, users, status_file, "--sleep-timeout", "2")
	try:
		a = Client(QZAPP, address, pin, "ann", passwords["ann"])
		check(a.tell("sleep") == {"sleep": True, "result": 0}, "A postponed")
		check(wait_for(lambda: [u["state"] for u in status_users(status_file)] == ["sleeping"]), "A sleeping")
		check(wait_for(lambda: status_users(status_file) == [], 15), f"A dropped after its sleep time-out: {status_users(status_file)}")
		woke = a.tell("wake")
		check(woke is not None and woke["result"] != 0, f"A's wake fails once it is dropped: {woke}")
		a.close()
	finally:
		stop_server(server)

finish()
