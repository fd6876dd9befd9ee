#!/usr/bin/env python3
"""A client whose link to its server drops, checked with the link really dropped.

Two network namespaces joined by a veth pair: qzserver serves the shop on 10.99.0.1, a
headless qz (control channel) opens it from 10.99.0.2 as ann; its onStartup starts a process
that saves a customer every 0.2 s and notes the count in a file (it pauses while a "pause" file
exists, as processes do while the machine sleeps).
1. `ip link set veth0 down` for 8 s while it works: its requests go on once the link is back,
   no "Connection lost" dialog, and sqlite3 on the server's file finds every customer once.
2. The machine sleeps (control channel "sleep"), the link goes down, the machine wakes: the
   client reconnects, trying within 3 s each while the link stays down 8 s, then resumes; its
   next requests succeed over new TCP connections (`ss`), served by the same server processes
   (status file), and the records are intact.
3. The same with the link down past the tries (about 13 s): the reconnection fails, the
   critical error shows the "Connection lost" dialog; its Quit ends the run with status 0.

Usage: dropped_link_checks.py QZSERVER QZAPP QZ EXAMPLES/shop
"""
import glob
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
if os.environ.get("QZ_DROPPED_LINK_NAMESPACE") != "1":
	# The client's namespace of its own; the server's is made inside it.
	environment = dict(os.environ, QZ_DROPPED_LINK_NAMESPACE="1")
	run = subprocess.run(["unshare", "-n", "sh", "-c", "ip link set lo up && exec \"$0\" \"$@\"", sys.executable, os.path.abspath(__file__), *sys.argv[1:]], env=environment)
	sys.exit(run.returncode)

sys.path.insert(0, os.path.join(HERE, "..", "support"))
import qzcontrol  # noqa: E402
from checklib import check, finish, make_users, status_users, wait_for  # noqa: E402

QZSERVER, QZAPP, QZ, SHOP = sys.argv[1:5]
PORT = 19813

START = """$p:=process_start("Maker";0;"Maker")
"""

MAKER = """$n:=0
While ($n<100000)
	If (path_kind("{flags}/pause")=1)
		document_text_write("{flags}/paused";value_to_text($n))
		process_delay(process_current;6)
	Else
		$n:=$n+1
		Add_customer("c"+value_to_text($n);True)
		document_text_write("{flags}/count";value_to_text($n))
		process_delay(process_current;12)
	End if
End while
"""


def sh(*command):
	subprocess.run(command, check=True)


def read(path):
	try:
		with open(path, encoding="utf-8-sig") as handle:
			return int(handle.read().strip() or 0)
	except (OSError, ValueError):
		return -1


def lost_dialogs(channel):
	return [w for w in channel.ask(do="windows")["windows"] if w["visible"] and w.get("kind_code") == "DLQz" and w["title"] == "Connection lost"]


def client_ports(pid):
	"""The local ports of the client's TCP connections to the server."""
	out = subprocess.run(["ss", "-tnpH", "state", "established", "dst", f"10.99.0.1:{PORT}"], capture_output=True, text=True).stdout
	return {line.split()[2].rsplit(":", 1)[1] for line in out.splitlines() if f"pid={pid}," in line}


holder = subprocess.Popen(["unshare", "-n", "sleep", "600"])
with tempfile.TemporaryDirectory(prefix="dropped-link-checks-") as folder:
	server = client = None
	try:
		time.sleep(0.3)
		sh("ip", "link", "add", "veth0", "type", "veth", "peer", "name", "veth1")
		sh("ip", "link", "set", "veth1", "netns", str(holder.pid))
		sh("ip", "addr", "add", "10.99.0.2/24", "dev", "veth0")
		sh("ip", "link", "set", "veth0", "up")
		inside = ["nsenter", "-t", str(holder.pid), "-n"]
		sh(*inside, "sh", "-c", "ip link set lo up && ip addr add 10.99.0.1/24 dev veth1 && ip link set veth1 up")

		flags = os.path.join(folder, "flags")
		os.makedirs(flags)
		source = os.path.join(folder, "src")
		shutil.copytree(SHOP, source)
		os.remove(os.path.join(source, "expected.txt"))
		with open(os.path.join(source, "database", "onStartup.qzm"), "w") as handle:
			handle.write(START)
		with open(os.path.join(source, "methods", "Maker.qzm"), "w") as handle:
			handle.write(MAKER.replace("{flags}", flags))
		subprocess.run([QZAPP, "build", source, folder], check=True, stdout=subprocess.DEVNULL)
		app = os.path.join(folder, "Shop.qzbase", "Shop.QzB")
		data = glob.glob(os.path.join(folder, "Shop.qzbase", "**", "*.QzD"), recursive=True)[0]
		collations = os.path.join(os.path.dirname(QZSERVER), "platform", "engine", "extension", "libqzcollation.so")
		users, passwords = make_users(folder)
		status_file = os.path.join(folder, "status.json")
		log = open(os.path.join(folder, "server.log"), "a")
		server = subprocess.Popen([*inside, QZSERVER, app, "--listen", f"10.99.0.1:{PORT}", "--users", users, "--status-file", status_file],
			stdout=subprocess.PIPE, stderr=log, text=True)
		listening = server.stdout.readline().strip()
		check(listening == f"listening on 10.99.0.1:{PORT}", f"listening line: {listening!r}")
		pin = server.stdout.readline().split()[-1]

		def sql(statement):
			run = subprocess.run(["sqlite3", "-batch", "-readonly", "-cmd", ".load " + collations, data, statement], capture_output=True, text=True, timeout=60)
			return run.stdout.splitlines() if run.returncode == 0 else ["failed: " + run.stderr.strip()]

		def intact(what):
			# The count is noted after each save: the file holds that many or one more.
			count = read(os.path.join(flags, "count"))
			rows = sql("SELECT count(*), count(DISTINCT f2) FROM t1; PRAGMA integrity_check;")
			total = int(rows[0].split("|")[0]) if rows and "|" in rows[0] else -1
			check(total in (count, count + 1) and rows[0].split("|")[0] == rows[0].split("|")[1] and rows[1:] == ["ok"],
				f"{what}: the server's file holds every customer once ({rows}, the client counted {count})")

		def works(what, seconds=60):
			start = read(os.path.join(flags, "count"))
			check(wait_for(lambda: read(os.path.join(flags, "count")) >= start + 5, seconds), f"{what}: the client's requests go on ({start} then {read(os.path.join(flags, 'count'))})")

		def pause():
			open(os.path.join(flags, "pause"), "w").close()
			paused = os.path.join(flags, "paused")
			if os.path.exists(paused):
				os.remove(paused)
			check(wait_for(lambda: os.path.exists(paused), 30), "the maker pauses")

		def resume():
			os.remove(os.path.join(flags, "pause"))

		link = os.path.join(folder, "ann.QzLink")
		with open(link, "w") as handle:
			handle.write(f'<?xml version="1.0" encoding="UTF-8"?>\n<database_shortcut is_remote="true" server_path="10.99.0.1:{PORT}" '
				f'server_database_name="Shop" user_name="ann" password="secret" server_certificate_sha256="{pin}"/>\n')
		env = qzcontrol.run_env(folder, os.path.join(folder, "c.sock"))
		env.pop("QZ_DISPLAY", None)
		client = subprocess.Popen([QZ, link], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=env)
		channel = qzcontrol.connect(env["QZ_CONTROL"])
		check(wait_for(lambda: read(os.path.join(flags, "count")) >= 5, 120), "the client saves customers on the server")

		# 1. The link down 8 s while the client works.
		sh("ip", "link", "set", "veth0", "down")
		time.sleep(8)
		sh("ip", "link", "set", "veth0", "up")
		works("after 8 s without a link")
		check(lost_dialogs(channel) == [], "no connection-lost dialog")
		intact("after the first drop")

		# 2. Asleep, the link drops; awake, the client reconnects while the link is still down.
		processes = status_users(status_file)[0]["processes"] if status_users(status_file) else None
		before = client_ports(client.pid)
		# The session's, the service connection and the processes' own (the maker's at least).
		check(len(before) >= 3, f"the request, service and process connections: {before}")
		pause()
		check(channel.ask(do="sleep").get("told") is True, "told to sleep")
		check(wait_for(lambda: [u["state"] for u in status_users(status_file)] == ["sleeping"], 30), f"the server sees ann asleep: {status_users(status_file)}")
		sh("ip", "link", "set", "veth0", "down")
		# Back 8 s after the wake, while the reconnection tries (3 s each, four alone).
		restorer = subprocess.Popen(["sh", "-c", "sleep 8 && ip link set veth0 up"])
		woke = time.time()
		check(channel.ask(do="wake").get("told") is True, "told to wake")
		restorer.wait()
		check(time.time() - woke >= 7, f"the wake waited for the link ({time.time() - woke:.1f} s)")
		resume()
		works("after the wake")
		after = client_ports(client.pid)
		# A process's connection resumes at its next request: the maker's has.
		check(len(after) >= 3 and not (after & before), f"over new connections: {before} then {after}")
		check(wait_for(lambda: [u["state"] for u in status_users(status_file)] == ["session"], 30), f"ann back in session: {status_users(status_file)}")
		check(status_users(status_file)[0]["processes"] == processes, f"served by the same server processes: {processes} then {status_users(status_file)}")
		check(lost_dialogs(channel) == [], "no connection-lost dialog after the reconnection")
		intact("after the reconnection")

		# 3. Down past the tries: the critical error's dialog, and Quit.
		pause()
		check(channel.ask(do="sleep").get("told") is True, "told to sleep again")
		sh("ip", "link", "set", "veth0", "down")
		woke = time.time()
		channel.ask(do="wake")
		waited = time.time() - woke
		check(10 <= waited < 40, f"the four tries took their time: {waited:.1f} s")
		dialog = None
		deadline = time.time() + 30
		while dialog is None and time.time() < deadline:
			found = lost_dialogs(channel)
			dialog = found[0] if found else None
			time.sleep(0.1)
		check(dialog is not None, "the failed reconnection shows the connection-lost dialog")
		sh("ip", "link", "set", "veth0", "up")
		if dialog:
			objects = channel.objects(dialog)
			check(objects["mess0"]["value"] == "The connection to the server was lost.", f"its text: {objects['mess0']['value']!r}")
			channel.click_object(objects["bquit"])
		try:
			status = client.wait(timeout=60)
		except subprocess.TimeoutExpired:
			client.kill()
			status = -1
		check(status == 0, f"Quit ends the run: {status} {client.stderr.read()[-1500:] if client.stderr else ''}")
		intact("after the failure")
	finally:
		if client and client.poll() is None:
			client.kill()
			client.wait()
		if server and server.poll() is None:
			server.send_signal(signal.SIGTERM)
			try:
				server.wait(timeout=30)
			except subprocess.TimeoutExpired:
				server.kill()
		holder.kill()
		holder.wait()

finish()
