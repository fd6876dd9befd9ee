#!/usr/bin/env python3
"""A session connection's idle time-out checked from outside: qzserver serves the shop
example; client A is `qzapp connect --control --idle-timeout 2000`. Idle past two seconds, A's
session connection gives up its socket (`ss` counts one established connection of A's left,
its service connection) while the server keeps A's process; A's next request is answered over
a new socket by the same server process. A client killed while its connection sleeps leaves
the server's status file; a client without an idle time-out keeps its socket; a server that does
not answer the postpone notice holds the next request for the notice's 10 seconds only.

Usage: idle_postpone_checks.py QZSERVER QZAPP EXAMPLES/shop
"""
import os
import signal
import subprocess
import sys
import tempfile
import time

from checklib import Client, check, finish, make_users, start_server, status_users, stop_server, wait_for

QZSERVER, QZAPP, SHOP = sys.argv[1], sys.argv[2], sys.argv[3]


def established(port, pid):
	"""The established TCP connections of the process to the port, as ss lists them."""
	lines = subprocess.run(["ss", "-Htnp", "state", "established", f"( dport = :{port} )"], capture_output=True, text=True).stdout.splitlines()
	return sum(1 for line in lines if f"pid={pid}," in line)


with tempfile.TemporaryDirectory(prefix="idle-checks-") as folder:
	subprocess.run([QZAPP, "build", SHOP, folder], check=True, stdout=subprocess.DEVNULL)
	app = os.path.join(folder, "Shop.qzbase", "Shop.QzB")
	users, passwords = make_users(folder)
	status_file = os.path.join(folder, "status.json")

	server, address, port, pin = start_server(QZSERVER, folder, app, users, status_file)
	try:
		a = Client(QZAPP, address, pin, "ann", passwords["ann"], ("--idle-timeout", "2000"))
		check(a.answer is not None and a.answer.get("database_name") == "Shop", f"A logged in: {a.answer}")
		check(a.tell("request 52")["status"] == 0, "A's first request")
		check(wait_for(lambda: [u["state"] for u in status_users(status_file)] == ["session"]), "A in the status file")
		processes = status_users(status_file)[0]["processes"]
		check(a.tell("request 52")["status"] == 0 and established(port, a.process.pid) == 2, f"A's session and service connections: {established(port, a.process.pid)}")

		for round in (1, 2):
			check(wait_for(lambda: a.tell("postponed") == {"postponed": True}, 10), f"round {round}: A's idle connection postponed")
			check(wait_for(lambda: established(port, a.process.pid) == 1), f"round {round}: its socket given up: {established(port, a.process.pid)}")
			users_now = status_users(status_file)
			check([u["processes"] for u in users_now] == [processes], f"round {round}: A's server process kept: {users_now}")
			answer = a.tell("request 52")
			check(answer is not None and answer["status"] == 0, f"round {round}: A's request after the idle time: {answer}")
			check(established(port, a.process.pid) == 2, f"round {round}: a new socket: {established(port, a.process.pid)}")
			check(a.tell("postponed") == {"postponed": False}, f"round {round}: A awake after its request")
			check(status_users(status_file)[0]["processes"] == processes, f"round {round}: the same server process: {status_users(status_file)}")

		# Without an idle time-out of its own, B takes the default (minutes): it keeps its socket.
		b = Client(QZAPP, address, pin, "bob", passwords["bob"])
		check(b.tell("request 52")["status"] == 0, "B's request")
		time.sleep(4)
		check(b.tell("postponed") == {"postponed": False} and wait_for(lambda: established(port, b.process.pid) == 2), "B keeps its socket")
		b.close()

		check(wait_for(lambda: a.tell("postponed") == {"postponed": True}, 10), "A postponed again")
		os.kill(a.process.pid, signal.SIGKILL)
		a.process.wait()
		check(wait_for(lambda: [u["name"] for u in status_users(status_file)] == [], 15), f"A killed while asleep leaves the server: {status_users(status_file)}")

		# A server that does not answer the postpone notice holds the client's next request
		# only for the notice's 10 seconds, not the network time-out.
		c = Client(QZAPP, address, pin, "bob", passwords["bob"], ("--idle-timeout", "2000"))
		check(c.tell("request 52")["status"] == 0, "C's request")
		os.kill(server.pid, signal.SIGSTOP)
		try:
			time.sleep(3)
			start = time.time()
			late = c.tell("request 52")
			took = time.time() - start
		finally:
			os.kill(server.pid, signal.SIGCONT)
		check(late is not None and late["status"] != 0 and took < 15, f"C's request fails once the unanswered notice ends: {late} after {took:.1f} s")
		c.close()
	finally:
		stop_server(server)
	with open(os.path.join(folder, "server.log")) as handle:
		log = handle.read()
	check("postpone and wait" in log, "the server logged the postponement")

finish()
