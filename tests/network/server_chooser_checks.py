#!/usr/bin/env python3
"""qz opens a server's application whose link names no server: the user chooses one.

In a network namespace of its own (loopback only), qzserver serves the shop on 127.0.0.1:19813
and answers the discovery datagrams (UDP 19813) as "Shop". A headless qz opens a link that
names the database but no server path, its discovery sent to that port (QZ_DISCOVERY_ADDRESS).
"AssistantOpenClient" opens on the favourites of "Favorites v17/Remote" (page 1, by name);
backspace deletes the selected one and its file; "Available" lists the server the discovery
found ("Shop", its host name, 127.0.0.1); choosing it and OK connects (the server's status file
shows ann, the application runs), and the capture shows the row. A second run's Quit ends the
opening with -10509 "no server was chosen" shown to the user, and no login.

Usage: server_chooser_checks.py QZSERVER QZAPP QZ EXAMPLES/shop [CAPTURE.png]
"""
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
if os.environ.get("QZ_CHOOSER_NAMESPACE") != "1":
	# A namespace of its own: the server's fixed ports meet no one else's.
	environment = dict(os.environ, QZ_CHOOSER_NAMESPACE="1")
	script = "ip link set lo up && exec \"$0\" \"$@\""
	run = subprocess.run(["unshare", "-n", "sh", "-c", script, sys.executable, os.path.abspath(__file__), *sys.argv[1:]], env=environment)
	sys.exit(run.returncode)

sys.path.insert(0, os.path.join(HERE, "..", "support"))
import qzcontrol  # noqa: E402
from checklib import check, finish, make_users, status_users, wait_for  # noqa: E402

QZSERVER, QZAPP, QZ, SHOP = sys.argv[1:5]
CAPTURE = sys.argv[5] if len(sys.argv) > 5 else None
PORT = 19813
TITLE = "Connect to a Server"


def shortcut(path, name, server_path=None, extra=""):
	where = f' server_path="{server_path}"' if server_path else ""
	with open(path, "w") as handle:
		handle.write(f'<?xml version="1.0" encoding="UTF-8"?>\n<database_shortcut is_remote="true"{where} server_database_name="{name}"{extra}/>\n')


def rows(channel, window, name):
	"""The element count a list object shows ("N elements")."""
	value = channel.objects(window)[name]["value"]
	return int(value.split()[0]) if value.split() and value.split()[0].isdigit() else -1


def click_tab(channel, window, index):
	"""A click on the tab's label (from 0): the labels stand left to right from the tab's left."""
	tab = channel.objects(window)["fTab"]["rect"]
	assert channel.ask(do="click", x=tab["left"] + 28 + 60 * index, y=tab["top"] + 10)["ok"]


with tempfile.TemporaryDirectory(prefix="server-chooser-checks-") as folder:
	source = os.path.join(folder, "src")
	shutil.copytree(SHOP, source)
	os.remove(os.path.join(source, "expected.txt"))
	subprocess.run([QZAPP, "build", source, folder], check=True, stdout=subprocess.DEVNULL)
	app = os.path.join(folder, "Shop.qzbase", "Shop.QzB")
	users, _ = make_users(folder)
	status = os.path.join(folder, "status.json")
	log = open(os.path.join(folder, "server.log"), "a")
	server = subprocess.Popen([QZSERVER, app, "--listen", f"127.0.0.1:{PORT}", "--users", users, "--status-file", status,
		"--publish", "Shop", "--discovery-port", str(PORT)], stdout=subprocess.PIPE, stderr=log, text=True)
	listening = server.stdout.readline().strip()
	check(listening == f"listening on 127.0.0.1:{PORT}", f"listening line: {listening!r}")
	pin = server.stdout.readline().split()[-1]
	link = os.path.join(folder, "Shop.QzLink")
	shortcut(link, "Shop", extra=f' user_name="ann" password="secret" server_certificate_sha256="{pin}"')

	def start(name):
		work = os.path.join(folder, name)
		env = qzcontrol.run_env(work, os.path.join(work, "c.sock"))
		env.pop("QZ_DISPLAY", None)
		env["QZ_DISCOVERY_ADDRESS"] = f"127.0.0.1:{PORT}"
		favorites = os.path.join(env["XDG_CONFIG_HOME"], "qz", "Favorites v17", "Remote")
		os.makedirs(favorites)
		shortcut(os.path.join(favorites, "Office.QzLink"), "Office", "127.0.0.1:1")
		shortcut(os.path.join(favorites, "Old.QzLink"), "Old", "127.0.0.9:2")
		with open(os.path.join(favorites, "Broken.QzLink"), "w") as handle:
			handle.write("<database_shortcut")
		out = os.path.join(work, "out.txt")
		with open(out, "w") as output:
			process = subprocess.Popen([QZ, link], stdout=output, stderr=subprocess.STDOUT, text=True, env=env)
		return process, qzcontrol.connect(env["QZ_CONTROL"]), favorites, out

	try:
		process, channel, favorites, out = start("chosen")
		try:
			window = channel.window(TITLE)
			objects = channel.objects(window)
			check(objects["tFavoris"]["visible"] and rows(channel, window, "tFavoris") == 2,
				f"the dialog opens on the two favourites that read (a broken file is passed over): {objects['tFavoris']}")
			check(not objects["bOK"]["enabled"], "OK waits for a choice")
			# The second favourite ("Office", "Old" by name) chosen, then deleted with backspace.
			channel.click_row(objects["tFavoris"]["rect"], 3, height=20)
			wait_for(lambda: channel.objects(window)["bOK"]["enabled"], 10)
			check(channel.objects(window)["bOK"]["enabled"], "a favourite chosen enables OK")
			assert channel.ask(do="key", key=8)["ok"]
			wait_for(lambda: not os.path.exists(os.path.join(favorites, "Old.QzLink")), 10)
			check(not os.path.exists(os.path.join(favorites, "Old.QzLink")) and os.path.exists(os.path.join(favorites, "Office.QzLink")),
				f"backspace deletes the chosen favourite's file, the other stays: {sorted(os.listdir(favorites))}")
			check(rows(channel, window, "tFavoris") == 1, "and its row")

			click_tab(channel, window, 1)
			wait_for(lambda: channel.objects(window)["list.availables"]["visible"], 10)
			wait_for(lambda: rows(channel, window, "list.availables") == 1, 15)
			objects = channel.objects(window)
			check(objects["list.availables"]["visible"] and rows(channel, window, "list.availables") == 1,
				f"the available servers list the one the discovery found: {objects['list.availables']}")
			shot = os.path.join(folder, "chooser.png")
			channel.wait_row(window, objects["list.availables"]["rect"], 2, shot, height=20)
			assert channel.ask(do="capture", path=shot, window=window["reference"])["ok"]
			if CAPTURE:
				shutil.copy(shot, CAPTURE)
			channel.click_row(objects["list.availables"]["rect"], 2, height=20)
			wait_for(lambda: channel.objects(window)["bOK"]["enabled"], 10)
			channel.click_object(channel.objects(window)["bOK"])
			wait_for(lambda: any(u.get("user") == "ann" or u.get("name") == "ann" for u in status_users(status)), 60)
			check(any(u.get("name") == "ann" for u in status_users(status)), f"the chosen server has ann logged in: {status_users(status)}")
			ran = qzcontrol.wait_line(out, "Invoice total")
			check(ran.startswith("Invoice total"), "the chosen server's application runs")
		finally:
			qzcontrol.stop(process)
			process.communicate(timeout=60)

		# Quit: no server; the opening's error tells the user why.
		before = {u.get("uuid") for u in status_users(status)}
		process, channel, _, _ = start("quit")
		said = []
		try:
			window = channel.window(TITLE)
			channel.click_object(channel.objects(window)["bQuit"])
			said = channel.dismiss_alerts(process, tries=100)
		finally:
			qzcontrol.stop(process)
			process.communicate(timeout=60)
		check(any("-10509" in text and "no server was chosen" in text and '"Shop"' in text for text in said),
			f"a cancelled chooser ends the opening with its reason: {said}")
		check({u.get("uuid") for u in status_users(status)} <= before, f"nobody else logged in: {status_users(status)}")
	finally:
		server.terminate()
		server.wait(timeout=30)
	finish()
