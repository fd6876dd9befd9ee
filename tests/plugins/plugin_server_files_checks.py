#!/usr/bin/env python3
"""A plug-in of a client reads and writes files of its server's Resources folder.

qzserver serves the shop example (the probe in its "LinQzX" folder) with a file in its Resources
folder; qz, with the probe in the "Plugins" folder beside it, opens the server's application
from a link file. Its start-up
method has the probe read that file (selector 100) and write another (101), which then holds
the plug-in's bytes in the server's folder; names that leave the folder are refused before
anything is asked, and a name the server does not have gives its error. The same method run by
a local application gets -1: there is no server.

Usage: plugin_server_files_checks.py QZSERVER QZAPP QZ EXAMPLES/shop PROBE_BUNDLE
"""
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "network"))
from checklib import check, finish, make_users, start_server, stop_server  # noqa: E402

QZSERVER, QZAPP, QZ, SHOP, PROBE = sys.argv[1:6]

START = """event_log_write(1;"read "+Probe_Call(100;0;"u1=notes/from server.txt|hx=1"))
event_log_write(1;"write "+Probe_Call(101;0;"u1=plugged.txt|hh=written by the plug-in|l2=22"))
event_log_write(1;"long "+Probe_Call(101;0;"u1=plugged.txt|hh=abc|l2=4"))
event_log_write(1;"up "+Probe_Call(100;0;"u1=../Shop.QzB")+" | "+Probe_Call(100;0;"u1=/etc/passwd")+" | "+Probe_Call(100;0;"u1="))
event_log_write(1;"missing "+Probe_Call(100;0;"u1=missing.txt"))
event_log_write(1;"classic "+Probe_Call(101;1;"u1=x.txt|hh=x|l2=1"))
event_log_write(1;"exists "+Probe_Call(127;0;"u1=notes/from server.txt")+" | "+Probe_Call(127;0;"u1=missing.txt")+" | "+Probe_Call(127;1;"u1=x.txt")+" | "+Probe_Call(127;0;"u1=../Shop.QzB"))
"""


def hexed(text):
	return text.encode().hex()


with tempfile.TemporaryDirectory(prefix="plugin-server-files-") as folder:
	source = os.path.join(folder, "src")
	shutil.copytree(SHOP, source)
	os.remove(os.path.join(source, "expected.txt"))
	with open(os.path.join(source, "database", "onStartup.qzm"), "w") as handle:
		handle.write(START)
	# The build knows the probe's commands from the application's own plug-in folder.
	shutil.copytree(PROBE, os.path.join(source, "LinQzX", "Probe"))
	subprocess.run(["chmod", "-R", "go-w", os.path.join(source, "LinQzX")], check=True)
	subprocess.run([QZAPP, "build", source, folder], check=True, stdout=subprocess.DEVNULL)
	app = os.path.join(folder, "Shop.qzbase", "Shop.QzB")
	resources = os.path.join(folder, "Shop.qzbase", "Resources")
	os.makedirs(os.path.join(resources, "notes"), exist_ok=True)
	with open(os.path.join(resources, "notes", "from server.txt"), "w") as handle:
		handle.write("the server's notes")

	# The client: qz with the probe in "Plugins" beside it, nothing others may write.
	client = os.path.join(folder, "client")
	os.makedirs(os.path.join(client, "Plugins"))
	shutil.copy(QZ, os.path.join(client, "qz"))
	shutil.copytree(PROBE, os.path.join(client, "Plugins", "Probe"))
	subprocess.run(["chmod", "-R", "go-w", client], check=True)

	users, passwords = make_users(folder)
	server, address, port, pin = start_server(QZSERVER, folder, app, users, os.path.join(folder, "status.json"))
	link = os.path.join(folder, "ann.QzLink")
	with open(link, "w") as handle:
		handle.write(f'<?xml version="1.0" encoding="UTF-8"?>\n<database_shortcut is_remote="true" server_path="{address}" '
			f'server_database_name="Shop" user_name="ann" password="secret" server_certificate_sha256="{pin}"/>\n')
	environment = dict(os.environ, XDG_CACHE_HOME=os.path.join(folder, "cache"), XDG_STATE_HOME=os.path.join(folder, "state"),
		XDG_CONFIG_HOME=os.path.join(folder, "config"))
	environment.pop("QZ_DISPLAY", None)
	try:
		run = subprocess.run([os.path.join(client, "qz"), link], capture_output=True, text=True, timeout=240, env=environment)
		check(run.returncode == 0, f"the client ended with {run.returncode}: {run.stderr}")
		lines = run.stdout.splitlines()
		expected = [f"read 0 h=1 u1=notes/from server.txt hx={hexed(chr(39).join(['the server', 's notes']))}", "write 0 l2=22 h=1 u1=plugged.txt",
			"long -50 l2=4 h=1 u1=plugged.txt", "up -43 u1=../Shop.QzB | -43 u1=/etc/passwd | -108", "missing 600 u1=missing.txt", "classic 0 l2=1 h=1 text=x.txt",
			"exists 0 l1=1 u1=notes/from server.txt | 0 u1=missing.txt | 0 l1=1 text=x.txt | -43 u1=../Shop.QzB"]
		check(lines == expected, f"the client printed {lines}, not {expected}: {run.stderr}")
		written = os.path.join(resources, "plugged.txt")
		check(os.path.isfile(written) and open(written).read() == "written by the plug-in", "the file the plug-in wrote is in the server's folder")
		classic = os.path.join(resources, "x.txt")
		check(os.path.isfile(classic) and open(classic).read() == "x", "the classic entry's file is in the server's folder")
		check(not os.path.exists(os.path.join(folder, "Shop.qzbase", "plugged.txt")), "nothing written beside the folder")
	finally:
		stop_server(server)

	# A local application (its probe in its own folder) has no server to ask.
	local = subprocess.run([QZ, os.path.join(folder, "Shop.qzbase")], capture_output=True, text=True, timeout=120, env=environment)
	check(local.stdout.splitlines()[:2] == ["read -1 u1=notes/from server.txt", "write -1 l2=22 h=1 u1=plugged.txt"], f"the local run printed {local.stdout.splitlines()}: {local.stderr}")
	check(local.stdout.splitlines()[-1:] == ["exists -1 u1=notes/from server.txt | -1 u1=missing.txt | -1 text=x.txt | -43 u1=../Shop.QzB"], f"127 in the local run: {local.stdout.splitlines()}")

finish()
