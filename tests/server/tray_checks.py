#!/usr/bin/env python3
"""The notification-area icons of qzserver's long operations, as a desktop sees them.

On a session bus of its own (dbus-run-session) a desktop's notification area stands in
(tray_watcher.py: a StatusNotifierWatcher and a notification server). The shop's
onServerStartup starts a process that, once the server listens, applies a formula to 120
customers, one tick each: the watcher is asked to register the operation's items, reads the
activity item's Status go Active then Passive (its pictures 22 by 22), sees the NewStatus
signals, and gets one balloon with the operation's message however often its value moved.
Without a bus the server says once that the icons are not shown, and stops cleanly.

Usage: tray_checks.py QZSERVER QZAPP EXAMPLES/shop
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "network"))
from checklib import check, finish, make_users, stop_server, wait_for  # noqa: E402

QZSERVER, QZAPP, SHOP = sys.argv[1], sys.argv[2], sys.argv[3]
HERE = os.path.dirname(os.path.abspath(__file__))


def dbus_python():
	for candidate in (sys.executable, "/usr/bin/python3"):
		if os.path.exists(candidate) and subprocess.run([candidate, "-c", "import dbus, dbus.service, gi"], capture_output=True).returncode == 0:
			return candidate
	return None


def build_shop(folder, done):
	source = os.path.join(folder, "src")
	shutil.copytree(SHOP, source)
	with open(os.path.join(source, "methods", "Slow.qzm"), "w") as out:
		out.write("process_delay(process_current;1)\n")
	with open(os.path.join(source, "methods", "Churn.qzm"), "w") as out:
		out.write('For ($i;1;120)\nrecord_create([Customers])\n[Customers]Name:="C"+value_to_text($i)\nrecord_save([Customers])\nEnd for\n'
			'process_delay(process_current;90)\nselection_all_records([Customers])\nselection_apply_formula([Customers];Slow)\n'
			f'$doc:=document_create("{done}")\ndocument_close($doc)\n')
	built = os.path.join(folder, "built")
	subprocess.run([QZAPP, "build", source, built], check=True, stdout=subprocess.DEVNULL)
	app = os.path.join(built, "Shop.qzbase", "Shop.QzB")
	startup = os.path.join(folder, "startup.qzm")
	with open(startup, "w") as out:
		out.write('$p:=process_start("Churn";0;"Churn")\n')
	subprocess.run([QZAPP, "dbmethod", "set", app, "onServerStartup", startup], check=True, stdout=subprocess.DEVNULL)
	return app


def serve(folder, app, users, env, log_name):
	log = open(os.path.join(folder, log_name), "w")
	server = subprocess.Popen([QZSERVER, app, "--listen", "127.0.0.1:0", "--users", users], stdout=subprocess.PIPE, stderr=log, text=True, env=env)
	listening = server.stdout.readline().strip()
	check(listening.startswith("listening on 127.0.0.1:"), f"listening line: {listening!r}")
	return server


def read_entries(path):
	with open(path) as handle:
		return [json.loads(line) for line in handle if line.strip()]


def went_active_then_passive(entries):
	active = set()
	for entry in entries:
		if entry.get("status") == "Active":
			active.add(entry["path"])
		elif entry.get("status") == "Passive" and entry["path"] in active:
			return True
	return False


def on_bus(folder, app, users, python):
	events = os.path.join(folder, "watcher.jsonl")
	open(events, "w").close()
	watcher = subprocess.Popen([python, os.path.join(HERE, "tray_watcher.py"), events], stdout=subprocess.PIPE, text=True)
	try:
		check(watcher.stdout.readline().strip() == "ready", "the watcher is on the bus")
		done = os.path.join(folder, "done.txt")
		server = serve(folder, app, users, dict(os.environ), "bus.log")
		try:
			check(wait_for(lambda: os.path.exists(done), 60), "the operation ended")
			check(wait_for(lambda: went_active_then_passive(read_entries(events)), 10), "an item went Active, then Passive")
		finally:
			stop_server(server)
		entries = read_entries(events)
		registered = [e["registered"] for e in entries if "registered" in e]
		check(len(registered) >= 2, f"the operation's activity and progress items registered: {entries}")
		active = [e for e in entries if e.get("status") == "Active"]
		check(len({e["path"] for e in active}) == 1, f"one item shows the activity: {active}")
		if active:
			path = active[0]["path"]
			states = [e["status"] for e in entries if e.get("path") == path and "status" in e]
			check("Passive" in states[states.index("Active"):], f"the activity item's Status after Active: {states}")
			check(active[0]["category"] == "ApplicationStatus", f"its category: {active[0]}")
			check(active[0]["pixmaps"] == [[22, 22, 22 * 22 * 4]], f"its picture is 22 by 22 ARGB: {active[0]['pixmaps']}")
			signals = [e["signal"] for e in entries if e.get("path") == path and "signal" in e]
			check("Active" in signals and "Passive" in signals[signals.index("Active"):] if "Active" in signals else False, f"NewStatus Active then Passive: {signals}")
		balloons = [e for e in entries if "notify" in e]
		check(len(balloons) == 1 and "Customers" in balloons[0]["notify"] and balloons[0]["expiry"] == 10000 and balloons[0]["body"] == "",
			f"one balloon with the operation's message for 10 s: {balloons}")
	finally:
		watcher.terminate()
		watcher.wait(timeout=10)


def main():
	if os.environ.get("QZ_TRAY_ON_BUS") != "1":
		python = dbus_python()
		if not shutil.which("dbus-run-session") or not python:
			print("skipped: dbus-run-session or a python3 with dbus and gi is missing")
			return 0
		env = dict(os.environ, QZ_TRAY_ON_BUS="1", QZ_TRAY_PYTHON=python)
		return subprocess.run(["dbus-run-session", "--", sys.executable, *sys.argv], env=env).returncode
	with tempfile.TemporaryDirectory(prefix="qz-tray-checks-") as folder:
		done = os.path.join(folder, "done.txt")
		app = build_shop(folder, done)
		users, _ = make_users(folder)
		on_bus(folder, app, users, os.environ["QZ_TRAY_PYTHON"])
		# Without a bus: said once, and a clean stop.
		os.remove(done)
		env = dict(os.environ)
		env.pop("DBUS_SESSION_BUS_ADDRESS", None)
		server = serve(folder, app, users, env, "nobus.log")
		check(wait_for(lambda: os.path.exists(done), 60), "the operation ended without a bus")
		stop_server(server)
		with open(os.path.join(folder, "nobus.log")) as log:
			said = log.read().count("no session bus: the notification-area icons are not shown")
		check(said == 1, f"the missing bus said once (said {said} times)")
	finish()


if __name__ == "__main__":
	sys.exit(main())
