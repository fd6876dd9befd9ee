#!/usr/bin/env python3
"""A server stopped while its processes run: qzserver serves the shop with a server start-up
that starts "Looper", a process that waits in a loop until it is killed. A SIGTERM while it
loops stops the server cleanly (status 0 within 30 s), with nothing on standard error from a
process still running over the closed application. Done twice: the stop has to wait for
the process at whatever point of its loop it is.

Usage: server_stop_checks.py QZSERVER QZAPP EXAMPLES/shop
"""
import os
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "monitor"))
from checklib import check, finish, make_users, start_server, stop_server  # noqa: E402
from monitorlib import build_looping_shop  # noqa: E402

QZSERVER, QZAPP, SHOP = sys.argv[1], sys.argv[2], sys.argv[3]


def main():
	with tempfile.TemporaryDirectory(prefix="server-stop-") as folder:
		app = build_looping_shop(folder, SHOP, QZAPP)
		users, _ = make_users(folder)
		for pause in (1.0, 1.75):
			log_path = os.path.join(folder, "server.log")
			open(log_path, "w").close()
			server, _, _, _ = start_server(QZSERVER, folder, app, users, os.path.join(folder, "status.json"))
			time.sleep(pause)
			stop_server(server)
			with open(log_path) as handle:
				errors = [line for line in handle if "runtime error" in line or "ERROR:" in line or "did not end" in line]
			check(not errors, f"nothing went wrong at the stop: {errors[:3]}")
	finish()


main()
