#!/usr/bin/env python3
"""The administration monitor's requests checked from outside, as a client sends them.

qzserver serves the shop example; qzapp connect logs in as the designer (an administrator)
or as a user who is not one and sends the update request (84) and the monitor request (85);
a `qzapp monitor` that polls as soon as the server listens finds the measured values and lists in
its first poll;
the administrator's first update is a full snapshot holding the machine values and the
server's update interval is told; the other user gets the 8-byte no-update mark and, for action 32 (kill a process) or a registration, the status -9991 and nothing more;
`qzapp monitor --polls 4` mirrors the server: the version grows from poll to poll, the users list
holds the administrator itself, the process list holds the application process, the memory table adds up to /proc/meminfo's MemTotal
within 1 % and every packet after the first full one is smaller than it; a user who connects
while it polls appears in the users list and leaves it when it disconnects; the server survives a
malformed request and stops cleanly.

Usage: monitor_requests_checks.py QZSERVER QZAPP EXAMPLES/shop
"""
import json
import os
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "network"))
from checklib import check, finish, make_users, stop_server, wait_for  # noqa: E402

QZSERVER, QZAPP, SHOP = sys.argv[1], sys.argv[2], sys.argv[3]
NO_UPDATE = struct.pack("<q", 0x7FFFFFFFFFFFFFFF)


def mem_total():
	with open("/proc/meminfo") as handle:
		for line in handle:
			if line.startswith("MemTotal:"):
				return int(line.split()[1]) * 1024
	return 0


with tempfile.TemporaryDirectory(prefix="monitor-checks-") as folder:
	subprocess.run([QZAPP, "build", SHOP, folder], check=True, stdout=subprocess.DEVNULL)
	app = os.path.join(folder, "Shop.qzbase", "Shop.QzB")
	users, passwords = make_users(folder, more_users=(("carl", "third"),))
	log = open(os.path.join(folder, "server.log"), "w+")
	server = subprocess.Popen([QZSERVER, app, "--listen", "127.0.0.1:0", "--users", users], stdout=subprocess.PIPE, stderr=log, text=True)
	try:
		port = int(server.stdout.readline().strip().rsplit(":", 1)[1])
		pin = server.stdout.readline().split()[-1]

		def monitor(polls, interval):
			run = subprocess.run([QZAPP, "monitor", f"127.0.0.1:{port}", "--pin", pin, "--user", "ann", "--password-file", passwords["ann"],
				"--polls", str(polls), "--interval", str(interval)], capture_output=True, text=True, timeout=60)
			return run, [json.loads(line) for line in run.stdout.splitlines() if line.startswith("{")]

		# A monitor that polls as soon as the server listens finds in its first poll what the
		# server measured: the machine, the version, itself among the users, the processes.
		run, polls = monitor(1, 0)
		first = polls[0] if len(polls) == 1 else {}
		values, lists = first.get("values", {}), first.get("lists", {})
		check(run.returncode == 0 and first.get("version", 0) > 0 and values.get("Moni_C_Machine") and values.get("Moni_C_Info_Version") not in (None, "-"),
			f"the first poll at the server's start holds its values: {run.stdout[:300]} {run.stderr[-300:]}")
		check("ann" in [user["Name"] for user in lists.get("_Moni_US", [])] and lists.get("_Moni_PS"),
			f"and its lists: { {name: len(rows) for name, rows in lists.items()} }")

		def ask(user, code, body):
			run = subprocess.run([QZAPP, "connect", f"127.0.0.1:{port}", "--pin", pin, "--user", user, "--password-file", passwords[user],
				"--request", str(code), "--body-hex", body.hex()], capture_output=True, text=True, timeout=60)
			lines = [json.loads(line) for line in run.stdout.splitlines() if line.startswith("{")]
			return bytes.fromhex(lines[-1].get("body_hex", "")) if lines else None

		update = struct.pack("<qIq", 0, 0, 0)
		# Until the monitor's first step has run the server answers the mark of no update (the
		# client keeps what it has and asks again, as a remote monitor does each second).
		answers = []

		def full_snapshot():
			answers.append(ask("ann", 84, update))
			return answers[-1] is not None and len(answers[-1]) > 8

		wait_for(full_snapshot, 30)
		snapshot = answers[-1]
		check(snapshot is not None and len(snapshot) > 200 and snapshot[12] == 0 and snapshot[13] == 4, f"a full snapshot: {snapshot[:16] if snapshot else None}")
		if snapshot:
			names = [name for name in ("Moni_LocalTime", "_Moni_C_MemoryTable", "_Moni_C_ProcessorsTable", "Moni_C_Machine")
				if name.encode("utf-16-le") in snapshot]
			check(len(names) == 4, f"the machine values are in it: {names}")
		refused = ask("carl", 84, update)
		check(refused == NO_UPDATE, f"a user who is no administrator gets the no-update mark: {refused}")
		for action in (32, 14):
			status = ask("carl", 85, struct.pack("<iii", action, 0, 0))
			check(status == struct.pack("<q", -9991), f"monitor request {action} refused: {status}")
		interval = ask("ann", 85, struct.pack("<iii", 18, 0x7FFFFFFF, 0))
		check(interval == struct.pack("<qi", 0, 1000), f"the server's update interval: {interval}")
		run, polls = monitor(4, 700)
		check(run.returncode == 0 and len(polls) == 4, f"four polls: {run.returncode} {run.stdout[-300:]}")
		if len(polls) == 4:
			versions = [poll["version"] for poll in polls]
			# The server ticks on its own clock: two polls may fall between the same two ticks.
			check(versions == sorted(versions) and versions[-1] > versions[0] > 0, f"the version grows: {versions}")
			sizes = [poll["packet_bytes"] for poll in polls]
			check(all(size < sizes[0] for size in sizes[1:]), f"changes are smaller than the snapshot: {sizes}")
			connected = [(user["Name"], user["ConnectionType"]) for user in polls[-1]["lists"]["_Moni_US"]]
			check(("ann", "-") in connected, f"the monitoring administrator is a connected user: {connected}")
			names = [process["Name"] for process in polls[-1]["lists"]["_Moni_PS"]]
			check("Application process" in names, f"the processes: {names}")
			table = polls[-1]["values"]["_Moni_C_MemoryTable"]
			total = mem_total()
			check(abs(sum(table) - total) <= total / 100, f"the memory table {table} adds up to {total}")
		# Another user connects while the monitor polls, then leaves: its line comes and goes. The
		# polls are read as they come, so a loaded machine only makes the wait longer.
		watcher = subprocess.Popen([QZAPP, "monitor", f"127.0.0.1:{port}", "--pin", pin, "--user", "ann", "--password-file", passwords["ann"],
			"--polls", "400", "--interval", "300"], stdout=subprocess.PIPE, text=True)
		seen = []

		def poll_until(condition):
			for line in watcher.stdout:
				if line.startswith("{"):
					seen.append([user["Name"] for user in json.loads(line)["lists"]["_Moni_US"]])
					if condition(seen[-1]):
						return True
			return False

		try:
			check(poll_until(lambda names: "ann" in names), f"the monitor polls: {seen}")
			carl = subprocess.Popen([QZAPP, "connect", f"127.0.0.1:{port}", "--pin", pin, "--user", "carl", "--password-file", passwords["carl"],
				"--listen", "--seconds", "2.5"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
			check(poll_until(lambda names: "carl" in names), f"the second user showed: {seen}")
			carl.wait(timeout=60)
			check(poll_until(lambda names: "carl" not in names and "ann" in names), f"and left: {seen[-1] if seen else None}")
		finally:
			watcher.kill()
			watcher.wait()
		check(ask("ann", 85, b"\x01") is not None, "a malformed monitor request is answered")
		check(ask("ann", 84, update) is not None, "the server goes on serving")
	finally:
		stop_server(server)
finish()
