#!/usr/bin/env python3
"""qzserver as a systemd service, checked from outside.

The unit qzserver --install-service writes for "Sales" in a folder whose name holds a space,
"%" and "$" is accepted by systemd-analyze verify, named "qzs-sales.service" and described
"Qz Server: Sales"; a stopped unit of the same executable under another name is deleted
first; a structure path with a line end is refused and nothing written; --remove-service
deletes it. systemctl is a script first on PATH that records its calls, so no real service
manager is touched. Started with NOTIFY_SOCKET naming a python3 datagram socket,
`qzserver -s` sends READY=1 once it listens, and on SIGTERM STOPPING=1, then ends with
status 0.

Usage: service_checks.py QZSERVER QZAPP EXAMPLES/shop
"""
import os
import select
import signal
import socket
import stat
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "network"))
from checklib import check, finish, make_users  # noqa: E402

QZSERVER, QZAPP, SHOP = sys.argv[1], sys.argv[2], sys.argv[3]


def read_datagram(sock, seconds):
	"""The next datagram's text, or None when none came in time (the process ended first)."""
	ready, _, _ = select.select([sock], [], [], seconds)
	return sock.recv(4096).decode() if ready else None


def datagram_with(sock, server, word):
	"""Reads datagrams until one holds the line word, while the server runs."""
	while True:
		text = read_datagram(sock, 1.0)
		if text is not None and word in text.split("\n"):
			return text
		if text is None and server.poll() is not None:
			return None


with tempfile.TemporaryDirectory(prefix="service-checks-") as folder:
	bin_folder = os.path.join(folder, "bin")
	units = os.path.join(folder, "units")
	calls = os.path.join(folder, "calls")
	os.makedirs(bin_folder)
	with open(os.path.join(bin_folder, "systemctl"), "w") as tool:
		tool.write(f'#!/bin/sh\necho "$*" >> "{calls}"\n'
			'for word in "$@"; do [ "$word" = is-active ] && exit 3; done\nexit 0\n')
	os.chmod(os.path.join(bin_folder, "systemctl"), stat.S_IRWXU)
	environment = dict(os.environ, PATH=bin_folder + os.pathsep + os.environ["PATH"])
	odd = os.path.join(folder, "odd 100% $dir")
	os.makedirs(odd)
	users, _ = make_users(folder)

	def run(*arguments):
		return subprocess.run([QZSERVER, *arguments, "--unit-folder", units], env=environment, capture_output=True, text=True)

	old = run("--install-service", os.path.join(odd, "Old.QzB"), "--users", users)
	check(old.returncode == 0 and os.path.exists(os.path.join(units, "qzs-old.service")), f"the first unit: {old.stderr}")
	sales = run("--install-service", os.path.join(odd, "Sales.QzB"), "--users", users, "--listen", "127.0.0.1:0")
	check(sales.returncode == 0 and "installed qzs-sales.service" in sales.stdout, f"installed: {sales.stdout} {sales.stderr}")
	unit = os.path.join(units, "qzs-sales.service")
	check(os.path.exists(unit), "qzs-sales.service written")
	check(not os.path.exists(os.path.join(units, "qzs-old.service")), "the stopped unit of the same executable deleted first")
	with open(unit) as handle:
		text = handle.read()
	check("\nDescription=Qz Server: Sales\n" in text and "\nType=notify\n" in text, f"the unit's description and type: {text}")
	verify = subprocess.run(["systemd-analyze", "verify", unit], capture_output=True, text=True)
	check(verify.returncode == 0, f"systemd-analyze verify: {verify.stdout} {verify.stderr}")
	with open(calls) as handle:
		recorded = handle.read()
	check("disable qzs-old.service" in recorded and "enable qzs-sales.service" in recorded and "daemon-reload" in recorded, f"systemctl calls: {recorded}")

	refused = run("--install-service", os.path.join(folder, "two\nlines", "Bad.QzB"), "--users", users)
	check(refused.returncode == 1 and not os.path.exists(os.path.join(units, "qzs-bad.service")), f"a path with a line end refused: {refused.returncode}")
	removed = run("--remove-service", os.path.join(odd, "Sales.QzB"))
	check(removed.returncode == 0 and not os.path.exists(unit), f"removed: {removed.stdout} {removed.stderr}")

	# The service's own run, as systemd starts it.
	subprocess.run([QZAPP, "build", SHOP, folder], check=True, stdout=subprocess.DEVNULL)
	app = os.path.join(folder, "Shop.qzbase", "Shop.QzB")
	notify_path = os.path.join(folder, "notify")
	notify = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
	notify.bind(notify_path)
	service_environment = dict(environment, NOTIFY_SOCKET=notify_path)
	service_environment.pop("INVOCATION_ID", None)
	with open(os.path.join(folder, "server.log"), "w") as log:
		server = subprocess.Popen([QZSERVER, "-s", app, "--listen", "127.0.0.1:0", "--users", users], env=service_environment,
			stdout=subprocess.PIPE, stderr=log, text=True)
		listening = server.stdout.readline().strip()
		check(listening.startswith("listening on 127.0.0.1:"), f"listening: {listening!r}")
		ready = datagram_with(notify, server, "READY=1")
		check(ready is not None and "STATUS=" + listening in ready.split("\n"), f"READY=1 with the status: {ready!r}")
		server.send_signal(signal.SIGTERM)
		stopping = datagram_with(notify, server, "STOPPING=1")
		check(stopping is not None, "STOPPING=1 after SIGTERM")
		try:
			status = server.wait(timeout=30)
		except subprocess.TimeoutExpired:
			server.kill()
			status = None
		check(status == 0, f"ended within 30 s with status 0: {status}")
	notify.close()

finish()
