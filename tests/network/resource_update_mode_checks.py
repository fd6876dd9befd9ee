#!/usr/bin/env python3
"""What a client does when the server tells of a change to its Resources folder, by the
database's "update_resources_folder" (com.qz/server/network/client_server).

qzserver serves the shop; a file is added to its Resources folder and `qzapp connect` tells the
clients (request 90, folder kind 40). Mode 2: a headless `qz` with its control channel asks
("doconfirm"): No leaves its copy without the file, Yes (at the next notice) brings it. Mode 0:
the notice is dropped, the copy never gains the file. Mode absent (1): the copy gains it
without a question.

Usage: resource_update_mode_checks.py QZSERVER QZAPP QZ EXAMPLES/shop
"""
import glob
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import qzcontrol  # noqa: E402
from checklib import check, finish, make_users, start_server, stop_server, wait_for  # noqa: E402

QZSERVER, QZAPP, QZ, SHOP = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4]

# The run then waits in application mode, its idle time following the server's notices.
IDLE = """event_log_write(1;"started")
"""

NOTICE = struct.pack("<iqi", 40, 0, 1).hex()


def run(folder, mode):
	source = os.path.join(folder, "src")
	shutil.copytree(SHOP, source)
	os.remove(os.path.join(source, "expected.txt"))
	with open(os.path.join(source, "database", "onStartup.qzm"), "w") as handle:
		handle.write(IDLE)
	if mode is not None:
		with open(os.path.join(source, "settings.QzSettings"), "w") as handle:
			handle.write(f'<preferences><com.qz><server><network><client_server update_resources_folder="{mode}"/></network></server></com.qz></preferences>\n')
	subprocess.run([QZAPP, "build", source, folder], check=True, stdout=subprocess.DEVNULL)
	app = os.path.join(folder, "Shop.qzbase", "Shop.QzB")
	users, passwords = make_users(folder)
	server, address, port, pin = start_server(QZSERVER, folder, app, users, os.path.join(folder, "status.json"))
	resources = os.path.join(folder, "Shop.qzbase", "Resources")
	os.makedirs(resources, exist_ok=True)
	link = os.path.join(folder, "ann.QzLink")
	with open(link, "w") as handle:
		handle.write(f'<?xml version="1.0" encoding="UTF-8"?>\n<database_shortcut is_remote="true" server_path="{address}" '
			f'server_database_name="Shop" user_name="ann" password="secret" server_certificate_sha256="{pin}"/>\n')
	env = qzcontrol.run_env(folder, os.path.join(folder, "c.sock"))
	env.pop("QZ_DISPLAY", None)
	out_path = os.path.join(folder, "run.out")
	client = subprocess.Popen([QZ, link], stdout=open(out_path, "w"), stderr=subprocess.DEVNULL, env=env)
	channel = qzcontrol.connect(env["QZ_CONTROL"])
	qzcontrol.wait_line(out_path, "started")

	def copy_has(name):
		return any(os.path.isfile(os.path.join(found, name)) for found in glob.glob(os.path.join(folder, "cache", "qz", "ClientLocal", "*", "Resources")))

	def notify(name):
		with open(os.path.join(resources, name), "w") as handle:
			handle.write(name)
		told = subprocess.run([QZAPP, "connect", address, "--pin", pin, "--user", "bob", "--password-file", passwords["bob"], "--request", "90", "--body-hex", NOTICE],
			capture_output=True, text=True, timeout=60)
		check(told.returncode == 0, f"the notice is sent: {told.stdout} {told.stderr}")

	def confirm_dialog(seconds=30):
		deadline = time.time() + seconds
		while time.time() < deadline:
			found = [w for w in channel.ask(do="windows")["windows"] if w["visible"] and w.get("kind_code") == "DLQz"]
			if found:
				return found[0]
			time.sleep(0.1)
		return None

	return server, client, channel, notify, copy_has, confirm_dialog


for mode in (2, 0, None):
	with tempfile.TemporaryDirectory(prefix="resource-update-mode-checks-") as folder:
		server, client, channel, notify, copy_has, confirm_dialog = run(folder, mode)
		try:
			if mode == 2:
				notify("first.txt")
				dialog = confirm_dialog()
				check(dialog is not None, "mode 2 asks before the update")
				if dialog:
					objects = channel.objects(dialog)
					check("Resources" in objects["mess0"]["value"], f"the question names the Resources folder: {objects['mess0']['value']!r}")
					channel.click_object(objects["bCancel"])
					time.sleep(2)
					check(not copy_has("first.txt"), "No leaves the copy as it was")
				notify("second.txt")
				dialog = confirm_dialog()
				check(dialog is not None, "the next notice asks again")
				if dialog:
					channel.click_object(channel.objects(dialog)["bOK"])
					check(wait_for(lambda: copy_has("second.txt") and copy_has("first.txt"), 30), "Yes brings the copy up to date")
			elif mode == 0:
				notify("never.txt")
				time.sleep(3)
				check(confirm_dialog(1) is None, "mode 0 asks nothing")
				check(not copy_has("never.txt"), "mode 0 drops the notice")
			else:
				notify("always.txt")
				check(wait_for(lambda: copy_has("always.txt"), 30), "without the setting the copy is brought up to date")
				check(confirm_dialog(1) is None, "without asking")
		finally:
			qzcontrol.stop(client)
			stop_server(server)

finish()
