#!/usr/bin/env python3
"""The administration actions checked from outside, as a remote administrator sends them.

qzserver serves the shop with a server start-up that runs a looping process; `qzapp monitor
--action` sends request 85 as the designer (an administrator): a message to a listening
client reaches that client alone as a "server_message" box; a verification writes a verify
log that xmllint accepts and that action 22 describes by its name and `stat` size; the request
log switched on shows on the maintenance page and lists its files in the Logs folder (action
28); the application server page gives the port, the data file and the publication; killing the looping process
takes it off the processes list; disconnecting the client ends its session; a user who is no
administrator gets -9991 and kills nothing; the machine page's hard-drive table gives the data
file's `stat` size and `df -B1`'s available bytes within 1 %; a compaction reopens the server on
a copy in a dated folder that `PRAGMA integrity_check` accepts, with every table's row count,
and a compaction log xmllint accepts; the server stops cleanly.

Usage: monitor_actions_checks.py QZSERVER QZAPP EXAMPLES/shop
"""
import glob
import json
import os
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "network"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from checklib import check, finish, make_users, stop_server, wait_for  # noqa: E402
from monitorlib import build_looping_shop  # noqa: E402

QZSERVER, QZAPP, SHOP = sys.argv[1], sys.argv[2], sys.argv[3]
COMPACT_RUNNING = (0x4D4F4E49 << 32) | 3
ULMO_NOT_FOUND = (0x756C6D6F << 32) | 600


with tempfile.TemporaryDirectory(prefix="monitor-actions-") as folder:
	app = build_looping_shop(folder, SHOP, QZAPP)
	base = os.path.dirname(app)
	users, passwords = make_users(folder, more_users=(("carl", "third"),))

	def df_available():
		return int(subprocess.run(["df", "-B1", "--output=avail", base], capture_output=True, text=True).stdout.split()[-1])

	# Other programs may write to the disk meanwhile: the server's figure lies between df's
	# before the server starts and after it has measured.
	available_before = df_available()
	log = open(os.path.join(folder, "server.log"), "w+")
	server = subprocess.Popen([QZSERVER, app, "--listen", "127.0.0.1:0", "--users", users], stdout=subprocess.PIPE, stderr=log, text=True)
	listener = None
	try:
		port = int(server.stdout.readline().strip().rsplit(":", 1)[1])
		pin = server.stdout.readline().split()[-1]
		address = f"127.0.0.1:{port}"

		def monitor(user, *arguments):
			run = subprocess.run([QZAPP, "monitor", address, "--pin", pin, "--user", user, "--password-file", passwords[user], *arguments],
				capture_output=True, text=True, timeout=60)
			lines = [json.loads(line) for line in run.stdout.splitlines() if line.startswith("{")]
			return lines[-1] if lines else {}

		def action(user, code, *arguments):
			return monitor(user, "--action", str(code), *arguments)

		def listed(name, key):
			"""The monitor's number of the list's entry of that name, or None."""
			entries = monitor("ann", "--polls", "2", "--interval", "200").get("lists", {}).get(key, [])
			return next((entry["id"] for entry in entries if entry["Name"] == name), None)

		data_file = os.path.join(base, "Shop.QzD")
		drive = []

		def drive_measured():
			drive[:] = monitor("ann", "--polls", "2", "--interval", "200").get("values", {}).get("_Moni_C_HardDriveTable", [])
			return len(drive) == 3 and drive[0] > 0
		check(wait_for(drive_measured, 30), f"the server measures its disk: {drive}")
		available_after = df_available()
		low, high = min(available_before, available_after), max(available_before, available_after)
		check(len(drive) == 3 and drive[0] == os.stat(data_file).st_size, f"the database size {drive} is the data file's {os.stat(data_file).st_size}")
		check(len(drive) == 3 and low - low / 100 <= drive[2] <= high + high / 100, f"the free size {drive} is df's {low}..{high}")
		addresses = monitor("ann", "--polls", "1").get("values", {}).get("Moni_C_IPaddress", "")
		check("127.0.0.1" in addresses.split(", "), f"the server's addresses: {addresses}")

		listener = subprocess.Popen([QZAPP, "connect", address, "--pin", pin, "--user", "carl", "--password-file", passwords["carl"],
			"--listen", "--seconds", "120"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
		carl = []
		check(wait_for(lambda: carl.append(listed("carl", "_Moni_US")) or carl[-1] is not None, 30), "the listening client is a monitored user")
		carl_id = carl[-1]

		sent = action("ann", 30, "--ids", f"{carl_id} 99999", "--message", "hello carl")
		check(sent.get("status") == 0, f"the message is sent: {sent}")
		seen = []
		for line in listener.stdout:
			if not line.startswith("{"):
				continue
			box = json.loads(line)
			seen += [message for message in box.get("messages", []) if message and message.get("kind") == "server_message"]
			if seen:
				break
		check(len(seen) == 1 and seen[0].get("message") == "hello carl", f"the client shows the message: {seen}")

		# A verification writes its log; the description names it and gives its size.
		check(action("ann", 22).get("status") == ULMO_NOT_FOUND, "no verification log before the first verification")
		check(action("ann", 7).get("status") == 0, "a verification starts")
		logs = []

		def verify_log_done():
			logs[:] = sorted(glob.glob(os.path.join(base, "Logs", "Shop_Verify_Log_*.xml")))
			return bool(logs) and subprocess.run(["xmllint", "--noout", logs[-1]], capture_output=True).returncode == 0
		check(wait_for(verify_log_done, 60), f"the verification's log is whole XML: {logs}")
		described = {}
		check(wait_for(lambda: described.update(action("ann", 22)) or described.get("answer", {}).get("dataFork") == os.stat(logs[-1]).st_size, 30),
			f"action 22 describes the log: {described}")
		check(described.get("answer", {}).get("fileName") == os.path.basename(logs[-1]), f"by its name: {described}")
		verified = {}
		check(wait_for(lambda: verified.update(monitor("ann", "--polls", "2", "--interval", "200").get("values", {})) or verified.get("Moni_W_MNTCE_LastVerifStatus") == 0, 30),
			f"the maintenance page shows the verification's status: {verified.get('Moni_W_MNTCE_LastVerifStatus')}")
		stamp = verified.get("Moni_W_MNTCE_LastVerification") or ""
		check(stamp[:10] == time.strftime("%Y-%m-%d", time.gmtime(os.stat(logs[-1]).st_mtime)), f"and its date: {stamp}")
		check(isinstance(verified.get("Moni_W_MNTCE_Uptime"), int) and verified.get("Moni_W_MNTCE_Uptime") >= 0, f"the database's uptime: {verified.get('Moni_W_MNTCE_Uptime')}")

		# The request log switched on lists its files.
		check(action("ann", 26).get("status") == 0, "the request log switches on")
		values = {}
		check(wait_for(lambda: values.update(monitor("ann", "--polls", "2", "--interval", "200").get("values", {})) or values.get("Moni_W_MNTCE_RequestLog") == 1, 30),
			f"the maintenance page shows the request log on: {values.get('Moni_W_MNTCE_RequestLog')}")
		check(values.get("Moni_C_SQzInfo_Port") == port and values.get("Moni_C_SQzInfo_Data") == "Shop.QzD" and values.get("Moni_W_SQzInfo_PublishState") == 1,
			f"the application server page: {[values.get(name) for name in ('Moni_C_SQzInfo_Port', 'Moni_C_SQzInfo_Data', 'Moni_W_SQzInfo_PublishState')]}")
		listing = {}
		check(wait_for(lambda: listing.update(action("ann", 28)) or listing.get("answer", {}).get("fileCount", 0) >= 2, 30), f"action 28 lists the request logs: {listing}")
		answer = listing.get("answer", {})
		names = sorted(answer.get(f"fileName{n}", "") for n in range(1, answer.get("fileCount", 0) + 1))
		on_disk = sorted(os.path.basename(path) for path in glob.glob(os.path.join(base, "Logs", "QzRequestsLog*")))
		check(names and names == on_disk, f"the request logs listed {names} are those on disk {on_disk}")

		# Someone who is no administrator kills nothing.
		looper = []
		check(wait_for(lambda: looper.append(listed("Looper", "_Moni_PS")) or looper[-1] is not None, 30), "the looping process is listed")
		refused = action("carl", 32, "--ids", str(looper[-1]))
		check(refused.get("status") == -9991, f"a user who is no administrator is refused: {refused}")
		check(listed("Looper", "_Moni_PS") is not None, "and the process runs on")
		check(action("ann", 32, "--ids", str(looper[-1])).get("status") == 0, "the administrator kills it")
		check(wait_for(lambda: listed("Looper", "_Moni_PS") is None, 30), "the killed process leaves the list")

		check(action("ann", 31, "--ids", str(carl_id)).get("status") == 0, "the client is disconnected")
		check(wait_for(lambda: listed("carl", "_Moni_US") is None, 30), "and leaves the users list")
		listener.wait(timeout=60)
		check(action("ann", 36).get("status") == (0x756C6D6F << 32) | 3, "an unknown action is an invalid request")

		# A compaction: the server tells and disconnects its users, copies the data file once
		# they have left into a dated folder beside it, and opens again on the copy.
		def tables(path):
			names = subprocess.run(["sqlite3", path, "select name from sqlite_master where type = 'table' order by name"],
				capture_output=True, text=True).stdout.split()
			return {name: subprocess.run(["sqlite3", path, f'select count(*) from "{name}"'], capture_output=True, text=True).stdout.strip() for name in names}
		def integrity_check(path):
			"""PRAGMA integrity_check, the engine's collations taken as case-blind comparisons
			(the shop's indexed texts are plain ASCII)."""
			base_file = sqlite3.connect(path)
			for (sql,) in base_file.execute("select sql from sqlite_master where sql like '%COLLATE qz_%'").fetchall():
				name = sql.split("COLLATE ", 1)[1].split(")")[0].split()[0]
				base_file.create_collation(name, lambda a, b: (a.casefold() > b.casefold()) - (a.casefold() < b.casefold()))
			result = " ".join(row[0] for row in base_file.execute("pragma integrity_check").fetchall())
			base_file.close()
			return result
		before = tables(data_file)
		check(action("ann", 9, "--message", "compacting").get("status") == 0, "a compaction is asked")
		reopened = []
		reader = threading.Thread(target=lambda: reopened.extend(line for line in iter(server.stdout.readline, "") if line.startswith("listening on")), daemon=True)
		reader.start()
		check(wait_for(lambda: reopened, 60), "the server opens again")
		copies = glob.glob(os.path.join(base, "Compacted *", "_Shop.QzD"))
		check(len(copies) == 1, f"one copy in a dated folder beside the data file: {copies}")
		if copies:
			integrity = integrity_check(copies[0])
			check(integrity == "ok", f"the copy is whole: {integrity}")
			check(tables(copies[0]) == before and before, f"with every record: {tables(copies[0])} against {before}")
		if reopened:
			address = "127.0.0.1:" + reopened[0].strip().rsplit(":", 1)[1]
			served = {}
			check(wait_for(lambda: served.update(monitor("ann", "--polls", "2", "--interval", "200").get("values", {})) or served.get("Moni_C_SQzInfo_Data") == "_Shop.QzD", 30),
				f"the server now serves the copy: {served.get('Moni_C_SQzInfo_Data')}")
			check(served.get("Moni_W_MNTCE_LastCompactStatus") == 0 and served.get("Moni_W_MNTCE_LastCompacting"),
				f"the maintenance page shows the compaction: {[served.get(name) for name in ('Moni_W_MNTCE_LastCompactStatus', 'Moni_W_MNTCE_LastCompacting')]}")
			check(served.get("Moni_W_MNTCE_LastVerifStatus") == 0, f"the copy keeps the last verification: {served.get('Moni_W_MNTCE_LastVerifStatus')}")
		compact_logs = glob.glob(os.path.join(base, "Logs", "Shop_Compact_Log_*.xml"))
		check(len(compact_logs) == 1 and subprocess.run(["xmllint", "--noout", compact_logs[0]]).returncode == 0, f"its log is whole XML: {compact_logs}")
	finally:
		if listener and listener.poll() is None:
			listener.kill()
			listener.wait()
		stop_server(server)
finish()
