#!/usr/bin/env python3
"""A client whose server goes away shows the fatal-error dialog, and Retry or Quit act.

qzserver serves the shop on a fixed port; a headless `qz` opens it through a link with its
control channel; its onStartup notes each start and starts a process that asks the server for
its user count every half second. Once the server is killed (-9), the client shows "alertrequest" (titled
"Connection lost") with the lost connection's text, once; a second client, headless with no
control channel, has no one to ask and quits. Before, an administrator's message (the monitor's
action 30) shows in "attention2" ("Message from Qz Server") on the first. With the server started again on
the same port, Retry opens the application again (its onStartup runs a second time, its user
back in the server's status file); with the poller stopped and the server killed again, Quit
ends the run with status 0.

Usage: lost_server_checks.py QZSERVER QZAPP QZ EXAMPLES/shop
"""
import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import qzcontrol  # noqa: E402
from checklib import check, finish, make_users, status_users, wait_for  # noqa: E402

QZSERVER, QZAPP, QZ, SHOP = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4]

# Each start's flag is named by its user and the milliseconds since its client started: both
# clients open in about the same time, so the milliseconds alone often meet.
START = """document_text_write("{flags}/start_"+current_user_name+"_"+value_to_text(system_tick_count);current_user_name)
event_log_write(1;"started")
If (current_user_name="ann")
	// ann's requests come from a process of their own: the application idles meanwhile.
	$p:=process_start("Poll";0;"Poller")
Else
	Poll
End if
"""

# Polls until told to stop, then says it stopped.
POLL = """$n:=0
While (($n<2400) & (path_kind("{flags}/stop_polling")#1))
	$users:=user_count
	process_delay(process_current;30)
	$n:=$n+1
End while
document_text_write("{flags}/polled_"+current_user_name;"stopped")
"""


def free_port():
	with socket.socket() as probe:
		probe.bind(("127.0.0.1", 0))
		return probe.getsockname()[1]


def serve(folder, app, users, status_file, port):
	log = open(os.path.join(folder, "server.log"), "a")
	server = subprocess.Popen([QZSERVER, app, "--listen", f"127.0.0.1:{port}", "--users", users, "--status-file", status_file],
		stdout=subprocess.PIPE, stderr=log, text=True)
	listening = server.stdout.readline().strip()
	check(listening == f"listening on 127.0.0.1:{port}", f"listening line: {listening!r}")
	pin = server.stdout.readline().split()[-1]
	return server, pin


def lost_dialogs(channel):
	return [w for w in channel.ask(do="windows")["windows"] if w["visible"] and w.get("kind_code") == "DLQz" and w["title"] == "Connection lost"]


def wait_dialog(channel, seconds=60):
	deadline = time.time() + seconds
	while time.time() < deadline:
		found = lost_dialogs(channel)
		if found:
			return found[0]
		time.sleep(0.1)
	return None


def starts(flags):
	return len([name for name in os.listdir(flags) if name.startswith("start_")])


with tempfile.TemporaryDirectory(prefix="lost-server-checks-") as folder:
	flags = os.path.join(folder, "flags")
	os.makedirs(flags)
	source = os.path.join(folder, "src")
	shutil.copytree(SHOP, source)
	os.remove(os.path.join(source, "expected.txt"))
	with open(os.path.join(source, "database", "onStartup.qzm"), "w") as handle:
		handle.write(START.replace("{flags}", flags))
	with open(os.path.join(source, "methods", "Poll.qzm"), "w") as handle:
		handle.write(POLL.replace("{flags}", flags))
	subprocess.run([QZAPP, "build", source, folder], check=True, stdout=subprocess.DEVNULL)
	app = os.path.join(folder, "Shop.qzbase", "Shop.QzB")
	users, passwords = make_users(folder)
	status_file = os.path.join(folder, "status.json")
	port = free_port()
	server, pin = serve(folder, app, users, status_file, port)
	link = os.path.join(folder, "ann.QzLink")
	with open(link, "w") as handle:
		handle.write(f'<?xml version="1.0" encoding="UTF-8"?>\n<database_shortcut is_remote="true" server_path="127.0.0.1:{port}" '
			f'server_database_name="Shop" user_name="ann" password="secret" server_certificate_sha256="{pin}"/>\n')
	env = qzcontrol.run_env(folder, os.path.join(folder, "c.sock"))
	env.pop("QZ_DISPLAY", None)
	client = subprocess.Popen([QZ, link], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=env)
	# A second client no one can answer for.
	lonely_env = qzcontrol.run_env(os.path.join(folder, "lonely"))
	lonely_env.pop("QZ_DISPLAY", None)
	lonely_env.pop("QZ_CONTROL", None)
	bob_link = os.path.join(folder, "bob.QzLink")
	with open(bob_link, "w") as handle:
		handle.write(f'<?xml version="1.0" encoding="UTF-8"?>\n<database_shortcut is_remote="true" server_path="127.0.0.1:{port}" '
			f'server_database_name="Shop" user_name="bob" password="other" server_certificate_sha256="{pin}"/>\n')
	lonely = subprocess.Popen([QZ, bob_link], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=lonely_env)
	try:
		channel = qzcontrol.connect(env["QZ_CONTROL"])
		check(wait_for(lambda: starts(flags) == 2, 120), f"both clients opened the server's application: {sorted(os.listdir(flags))}")
		check(wait_for(lambda: len(status_users(status_file)) == 2), "both on the server")

		# An administrator's message, shown at the client's next idle time.
		def monitor(*arguments):
			run = subprocess.run([QZAPP, "monitor", f"127.0.0.1:{port}", "--pin", pin, "--user", "bob", "--password-file", passwords["bob"], *arguments],
				capture_output=True, text=True, timeout=60)
			lines = [json.loads(line) for line in run.stdout.splitlines() if line.startswith("{")]
			return lines[-1] if lines else {}
		ids = []
		check(wait_for(lambda: ids.__setitem__(slice(None), [entry["id"] for entry in monitor("--polls", "2", "--interval", "200").get("lists", {}).get("_Moni_US", []) if entry.get("Name") in ("ann", "bob")]) or len(ids) >= 2, 30),
			f"both users listed by the monitor: {ids}")
		sent = monitor("--action", "30", "--ids", " ".join(str(i) for i in ids), "--message", "Back in five minutes")
		check(sent.get("status") == 0, f"the message is sent: {sent}")
		shown = None
		deadline = time.time() + 30
		while shown is None and time.time() < deadline:
			found = [w for w in channel.ask(do="windows")["windows"] if w["visible"] and w.get("kind_code") == "DLQz" and w["title"] == "Message from Qz Server"]
			shown = found[0] if found else None
			time.sleep(0.1)
		check(shown is not None, f"the administrator's message shows: {channel.ask(do='windows')}")
		if shown:
			objects = channel.objects(shown)
			check((objects["mess0"]["value"], objects["mess1"]["value"]) == ("Message from Qz Server", "Back in five minutes"), f"its title and text: {objects['mess0']['value']!r} {objects['mess1']['value']!r}")
			channel.click_object(objects["bOK"])

		# Killed: the dialog with the lost connection's text; the server back, Retry reopens.
		server.kill()
		server.wait()
		dialog = wait_dialog(channel)
		check(dialog is not None, "the fatal-error dialog shows once the server is gone")
		try:
			lonely_status = lonely.wait(timeout=60)
		except subprocess.TimeoutExpired:
			lonely_status = None
		check(lonely_status is not None, "the client no one can answer for quits: never a hang")
		if dialog:
			objects = channel.objects(dialog)
			text = objects["mess0"]["value"]
			check(text == "The connection to the server could not be opened." or text == "The connection to the server was lost.", f"the dialog tells the lost connection: {text!r}")
			time.sleep(2)
			check(len(lost_dialogs(channel)) == 1, "one dialog however many requests failed")
			server, pin = serve(folder, app, users, status_file, port)
			channel.click_object(objects["bretry"])
			check(wait_for(lambda: starts(flags) == 3, 120), f"Retry opened the application again: {starts(flags)} starts")
			check(wait_for(lambda: [user["name"] for user in status_users(status_file)] == ["ann"], 30), f"ann alone back on the server: {status_users(status_file)}")

		# Killed again: Quit ends the run. A quit that finds a process in a request names it cut
		# short (status 4): the poller, which meets the quit in one of its requests now and then,
		# is stopped first.
		with open(os.path.join(flags, "stop_polling"), "w"):
			pass
		check(wait_for(lambda: os.path.exists(os.path.join(flags, "polled_ann")), 60), "the poller stops when told")
		server.kill()
		server.wait()
		dialog = wait_dialog(channel)
		check(dialog is not None, "the dialog shows again after the second loss")
		if dialog:
			channel.click_object(channel.objects(dialog)["bquit"])
		try:
			status = client.wait(timeout=60)
		except subprocess.TimeoutExpired:
			client.kill()
			status = -1
		out, err = client.communicate()
		check(status == 0, f"Quit ends the run: {status} {err[-1500:]}")
	finally:
		for process in (client, lonely):
			if process.poll() is None:
				process.kill()
				process.wait()
		if server.poll() is None:
			server.send_signal(signal.SIGTERM)
			server.wait(timeout=30)

finish()
