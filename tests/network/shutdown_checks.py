#!/usr/bin/env python3
"""The server's timed shutdown checked from outside: qzserver serves the shop example to
clients A (ann, the designer, an administrator) and C (cal, no administrator), both
`qzapp connect --control` with their service connections open. A asks for a shutdown in 30 s
with "bye": both clients read notices with "shutdown_time" and "message", again after 10 s;
the server takes no new client (a login is refused after its handshake); C's cancel (94) is refused, A's cancels ("canceled" true) and a new
client logs in again. A shutdown when the users have left, with A as the last user, tells A
"last_user_is_alone" true once C left; when A leaves too the server quits by itself.

Usage: shutdown_checks.py QZSERVER QZAPP EXAMPLES/shop
"""
import json
import os
import subprocess
import sys
import tempfile
import time

from checklib import Client, check, finish, make_users, start_server, stop_server, wait_for

QZSERVER, QZAPP, SHOP = sys.argv[1], sys.argv[2], sys.argv[3]


def status(status_file):
	try:
		with open(status_file) as handle:
			return json.load(handle)
	except (OSError, ValueError):
		return {}


def logs_in(address, pin, password_file):
	"""Whether a new client logs in (as bob) and is served request 52."""
	try:
		return subprocess.run([QZAPP, "connect", address, "--pin", pin, "--user", "bob", "--password-file", password_file, "--request", "52"],
			stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30).returncode == 0
	except subprocess.TimeoutExpired:
		return False


def notices(client, seconds=0.0):
	return [bag for bag in client.pushed_bags(seconds) if bag.get("kind") == "server_shutdown"]


with tempfile.TemporaryDirectory(prefix="shutdown-checks-") as folder:
	subprocess.run([QZAPP, "build", SHOP, folder], check=True, stdout=subprocess.DEVNULL)
	app = os.path.join(folder, "Shop.qzbase", "Shop.QzB")
	users, passwords = make_users(folder, more_users=(("cal", "third"),))
	status_file = os.path.join(folder, "status.json")

	server, address, port, pin = start_server(QZSERVER, folder, app, users, status_file)
	try:
		a = Client(QZAPP, address, pin, "ann", passwords["ann"])
		c = Client(QZAPP, address, pin, "cal", passwords["cal"])
		check(wait_for(lambda: status(status_file).get("count") == 2), "both clients in the status file")
		asked = time.time()
		reply = a.tell('shutdown {"timeout": 30, "message": "bye"}')
		check(reply is not None and reply["status"] == 0, f"A's shutdown request: {reply}")
		for name, client in (("A", a), ("C", c)):
			check(wait_for(lambda: len(notices(client, 0.1)) >= 1), f"{name} read the first notice")
		first = notices(c)
		check(first and first[0].get("message") == "bye" and first[0].get("client_message") == "bye" and "shutdown_time" in first[0] and not first[0].get("shutdown_now"),
			f"the first notice: {first}")
		check(not logs_in(address, pin, passwords["bob"]), "no new clients once the shutdown is asked")
		check(wait_for(lambda: "shutdown" in status(status_file)), "the shutdown progress in the status file")
		# Not before its 10 s; a loaded machine may bring it late, never early.
		check(wait_for(lambda: len(notices(c, 0.2)) >= 2, 60), "a second notice 10 s later")
		second = notices(c)
		check(len(second) == 2 and second[1].get("message") == "bye" and 9 <= time.time() - asked, f"the second notice: {second}")

		refused = c.tell("request 94 01")
		check(refused is not None and refused["status"] == -9991, f"C's cancel refused: {refused}")
		time.sleep(1.5)
		check(not any(bag.get("canceled") for bag in notices(c)), "C's cancel changed nothing")
		cancelled = a.tell("request 94 01")
		check(cancelled is not None and cancelled["status"] == 0, f"A's cancel: {cancelled}")
		check(wait_for(lambda: any(bag.get("canceled") for bag in notices(c, 0.1))), "C read \"canceled\"")
		check(wait_for(lambda: logs_in(address, pin, passwords["bob"])), "the server takes new clients again")
		check(wait_for(lambda: status(status_file).get("listening") is True and "shutdown" not in status(status_file)), "the status file shows the server listening again")

		# When the users have left, A staying to the end.
		me = a.answer["server_user_uuid"]
		reply = a.tell('shutdown {"last_user_uuid": "' + me + '"}')
		check(reply is not None and reply["status"] == 0, f"A's shutdown when alone: {reply}")
		check(wait_for(lambda: any(bag.get("last_user_is_alone") is False for bag in notices(a, 0.1))), "A not alone while C is there")
		c.close()
		check(wait_for(lambda: any(bag.get("last_user_is_alone") is True and bag.get("shutdown_now") for bag in notices(a, 0.1))), "A told it is alone once C left")
		a.close()
		try:
			code = server.wait(timeout=15)
		except subprocess.TimeoutExpired:
			code = None
		check(code == 0, f"the server quit by itself once A left: {code}")
	finally:
		if server.poll() is None:
			stop_server(server)

finish()
