#!/usr/bin/env python3
"""A qz client shows its server's shutdown notice: qzserver serves the shop, a headless qz
opens it as bob through a link with its control channel, and ann (`qzapp connect --control`)
asks for a shutdown in 30 s with "bye". The client's control channel lists the "Shutting Down
Server" progress (it lists no text of a progress window); ann's cancel withdraws it; a shutdown in 4 s then makes the client quit
by itself with status 0, and the server stops once it is alone.

Usage: client_shutdown_checks.py QZSERVER QZAPP QZ EXAMPLES/shop
"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import qzcontrol  # noqa: E402
from checklib import Client, check, finish, make_users, start_server, status_users, wait_for  # noqa: E402

QZSERVER, QZAPP, QZ, SHOP = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4]
TITLE = "Shutting Down Server"


def shutdown_windows(channel):
	return [w for w in channel.ask(do="windows")["windows"] if w["visible"] and w["title"] == TITLE]


with tempfile.TemporaryDirectory(prefix="client-shutdown-checks-") as folder:
	source = os.path.join(folder, "src")
	shutil.copytree(SHOP, source)
	subprocess.run([QZAPP, "build", source, folder], check=True, stdout=subprocess.DEVNULL)
	app = os.path.join(folder, "Shop.qzbase", "Shop.QzB")
	users, passwords = make_users(folder)
	status_file = os.path.join(folder, "status.json")
	server, address, port, pin = start_server(QZSERVER, folder, app, users, status_file)
	link = os.path.join(folder, "bob.QzLink")
	with open(link, "w") as handle:
		handle.write(f'<?xml version="1.0" encoding="UTF-8"?>\n<database_shortcut is_remote="true" server_path="{address}" '
			f'server_database_name="Shop" user_name="bob" password="other" server_certificate_sha256="{pin}"/>\n')
	env = qzcontrol.run_env(folder, os.path.join(folder, "c.sock"))
	env.pop("QZ_DISPLAY", None)
	client = subprocess.Popen([QZ, link], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=env)
	admin = None
	try:
		channel = qzcontrol.connect(env["QZ_CONTROL"])
		check(wait_for(lambda: "bob" in [user["name"] for user in status_users(status_file)], 120), "the client is on the server")
		admin = Client(QZAPP, address, pin, "ann", passwords["ann"])
		check(wait_for(lambda: len(status_users(status_file)) == 2, 30), "the administrator is on the server")
		check(not shutdown_windows(channel), "no shutdown progress before a shutdown")

		reply = admin.tell('shutdown {"timeout": 30, "message": "bye"}')
		check(reply is not None and reply["status"] == 0, f"the shutdown in 30 s: {reply}")
		shown = []
		check(wait_for(lambda: shown.__setitem__(slice(None), shutdown_windows(channel)) or shown, 30), f"the client shows the shutdown progress: {[] if shown else channel.ask(do='windows')}")
		check(client.poll() is None, "the client does not quit 30 s ahead")

		cancelled = admin.tell("request 94 01")
		check(cancelled is not None and cancelled["status"] == 0, f"the cancel: {cancelled}")
		check(wait_for(lambda: not shutdown_windows(channel), 30), "the cancel withdraws the progress")
		time.sleep(2)
		check(client.poll() is None and not shutdown_windows(channel), "the client stays, without the progress")

		reply = admin.tell('shutdown {"timeout": 4, "message": "now"}')
		check(reply is not None and reply["status"] == 0, f"the shutdown in 4 s: {reply}")
		try:
			status = client.wait(timeout=60)
		except subprocess.TimeoutExpired:
			status = None
		err = client.stderr.read() if status is not None else ""
		check(status == 0, f"the client quits by itself at the end: {status} {err[-1500:]}")
		admin.close()
		admin = None
		try:
			code = server.wait(timeout=30)
		except subprocess.TimeoutExpired:
			code = None
		check(code == 0, f"the server stops once its clients left: {code}")
	finally:
		if admin:
			admin.close()
		if client.poll() is None:
			client.kill()
			client.wait()
		if server.poll() is None:
			server.send_signal(signal.SIGTERM)
			server.wait(timeout=30)

finish()
