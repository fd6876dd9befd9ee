#!/usr/bin/env python3
"""The monitor's session names and a postponed client's state checked from outside.

qzserver serves the shop; client A (bob, `qzapp connect --idle-timeout 8000`) and, when this
runs as root, client B (bob again, run as the operating-system user nobody) log in; `qzapp
monitor` mirrors the server as ann. The users page's "SessionName" and the processes page's
"SessionName" of each client's task are the operating-system user its client runs as; A's task
shows state 11 while A's idle connection is postponed and its server process waits for it, and
leaves it once A's next request resumed it.

Usage: monitor_sessions_checks.py QZSERVER QZAPP EXAMPLES/shop
"""
import json
import os
import pwd
import shutil
import stat
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "network"))
from checklib import Client, check, finish, make_users, start_server, status_users, stop_server, wait_for  # noqa: E402

QZSERVER, QZAPP, SHOP = sys.argv[1], sys.argv[2], sys.argv[3]
ME = pwd.getpwuid(os.getuid()).pw_name

with tempfile.TemporaryDirectory(prefix="monitor-sessions-") as folder:
	subprocess.run([QZAPP, "build", SHOP, folder], check=True, stdout=subprocess.DEVNULL)
	app = os.path.join(folder, "Shop.qzbase", "Shop.QzB")
	users, passwords = make_users(folder)
	status_file = os.path.join(folder, "status.json")
	server, address, port, pin = start_server(QZSERVER, folder, app, users, status_file)
	login = ["--pin", pin, "--user", "ann", "--password-file", passwords["ann"]]

	def poll(count=2):
		"""The users and processes lists of the last of count polls."""
		run = subprocess.run([QZAPP, "monitor", address, *login, "--polls", str(count), "--interval", "600"], capture_output=True, text=True, timeout=120)
		lines = [json.loads(line) for line in run.stdout.splitlines() if line.startswith("{")]
		return lines[-1]["lists"] if lines else {}

	def rows(lists, kind):
		return lists.get({"user": "_Moni_US", "process": "_Moni_PS"}[kind], [])

	def client_tasks(lists):
		"""The clients' tasks of the processes list, by number: (session name, state)."""
		return {row["Name"]: (row.get("SessionName"), row.get("State_L")) for row in rows(lists, "process") if str(row.get("Name", "")).startswith("Client task bob")}

	others = []
	try:
		a = Client(QZAPP, address, pin, "bob", passwords["bob"], ("--idle-timeout", "8000"))
		check(a.answer is not None and a.tell("request 52")["status"] == 0, f"A logged in and answered: {a.answer}")
		expected = [ME]
		if os.getuid() == 0:
			# B runs as nobody: its wrapper, its password and its home where nobody reads them.
			shared = tempfile.mkdtemp(prefix="monitor-sessions-nobody-")
			others.append(shared)
			os.chmod(shared, 0o755)
			password = os.path.join(shared, "bob.pw")
			shutil.copy(passwords["bob"], password)
			os.chmod(password, 0o644)
			wrapper = os.path.join(shared, "qzapp-as-nobody")
			with open(wrapper, "w") as handle:
				handle.write(f'#!/bin/sh\nexport HOME={shared}\nexec setpriv --reuid=nobody --regid=nogroup --clear-groups {QZAPP} "$@"\n')
			os.chmod(wrapper, stat.S_IRWXU | stat.S_IRGRP | stat.S_IXGRP | stat.S_IROTH | stat.S_IXOTH)
			b = Client(wrapper, address, pin, "bob", password)
			check(b.answer is not None and b.tell("request 52")["status"] == 0, f"B (as nobody) logged in and answered: {b.answer}")
			expected.append("nobody")
		check(wait_for(lambda: len(status_users(status_file)) == len(expected)), f"the clients in the status file: {status_users(status_file)}")

		# Awake (A's last request just made): each user's session name, and each client's task's.
		check(a.tell("request 52")["status"] == 0, "A's request before the awake poll")
		lists = poll(3)
		sessions = sorted(row.get("SessionName") for row in rows(lists, "user") if row.get("Name") == "bob")
		check(sessions == sorted(expected), f"the users' session names: {sessions} for {expected}")
		tasks = client_tasks(lists)
		check(sorted(name for name, _ in tasks.values()) == sorted(expected), f"the client tasks' session names: {tasks}")
		check(all(state != 11 for _, state in tasks.values()), f"no task waits while the clients are awake: {tasks}")

		# A idle past its time-out: its task waits for its connection, state 11.
		check(wait_for(lambda: a.tell("postponed") == {"postponed": True}, 20), "A's idle connection postponed")
		waiting = {}

		def a_waits():
			waiting.clear()
			waiting.update(client_tasks(poll()))
			return [state for name, state in waiting.values() if name == ME] == [11]

		check(wait_for(a_waits, 20), f"A's task in state 11 while postponed: {waiting}")
		if len(expected) == 2:
			check([state for name, state in waiting.values() if name == "nobody"] != [11], f"B's task does not wait: {waiting}")
		check(a.tell("request 52")["status"] == 0, "A's request after its idle time")
		resumed = {}

		def a_resumed():
			resumed.clear()
			resumed.update(client_tasks(poll()))
			return all(state != 11 for name, state in resumed.values() if name == ME)

		check(wait_for(a_resumed, 20), f"A's task leaves state 11 once resumed: {resumed}")
		a.close()
		if len(expected) == 2:
			b.close()
	finally:
		stop_server(server)
		for path in others:
			shutil.rmtree(path, ignore_errors=True)

finish()
