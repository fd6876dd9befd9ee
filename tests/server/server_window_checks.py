#!/usr/bin/env python3
"""The server's own administration window, as a user running qzserver on a display sees it.

The shop is built twice, once with "open_admin_window_at_startup" under "com.qz/server/misc"
in its settings. On a display (QZ_DISPLAY=sdl, the check's own Xvfb) the server with the
setting shows the "Server Administration" window after it listens (its overview page: the
machine, the structure, the data file); the server without it shows none. A SIGTERM closes the window and stops the server
(exit status 0). Headless, the same server opens the window on no screen and stops as cleanly.
The window is kept as a screenshot in QZ_CHECK_SHOTS when set.

Usage: server_window_checks.py QZSERVER QZAPP EXAMPLES/shop
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "network"))
from checklib import check, finish, make_users, wait_for  # noqa: E402

QZSERVER, QZAPP, SHOP = sys.argv[1], sys.argv[2], sys.argv[3]
TITLE = "Server Administration"


def build_shop(folder, name, open_window):
	source = os.path.join(folder, name)
	shutil.copytree(SHOP, source)
	if open_window:
		with open(os.path.join(source, "settings.QzSettings"), "w") as out:
			out.write('<preferences><com.qz><server><misc open_admin_window_at_startup="true"/></server></com.qz></preferences>\n')
	built = os.path.join(folder, name + "-built")
	subprocess.run([QZAPP, "build", source, built], check=True, stdout=subprocess.DEVNULL)
	return os.path.join(built, "Shop.qzbase", "Shop.QzB")


def windows_named(title):
	found = subprocess.run(["xdotool", "search", "--name", title], capture_output=True, text=True, timeout=30).stdout.split()
	return found


def serve(folder, app, users, env):
	log = open(os.path.join(folder, "server.log"), "a")
	server = subprocess.Popen([QZSERVER, app, "--listen", "127.0.0.1:0", "--users", users], stdout=subprocess.PIPE, stderr=log, text=True, env=env)
	listening = server.stdout.readline().strip()
	check(listening.startswith("listening on 127.0.0.1:"), f"listening line: {listening!r}")
	return server


def stop(server, what):
	server.terminate()
	try:
		status = server.wait(timeout=30)
	except subprocess.TimeoutExpired:
		server.kill()
		server.wait()
		status = None
	check(status == 0, f"{what}: SIGTERM stops the server with status 0 (got {status})")


def main():
	display = os.environ.get("DISPLAY") and shutil.which("xdotool")
	shots = os.environ.get("QZ_CHECK_SHOTS")
	with tempfile.TemporaryDirectory(prefix="server-window-") as folder:
		users, _ = make_users(folder)
		with_window = build_shop(folder, "with", True)
		without_window = build_shop(folder, "without", False)
		headless = {k: v for k, v in os.environ.items() if k != "QZ_DISPLAY"}

		server = serve(folder, with_window, users, headless)
		time.sleep(2)
		check(server.poll() is None, "headless: the server runs with its window on no screen")
		stop(server, "headless")

		if not display:
			print("server_window_checks: no display or xdotool: the display cases are skipped")
			return
		# SDL's display libraries keep process-wide blocks to the end, which the leak checker
		# is told not to count (as the other display checks do).
		on_display = dict(os.environ, QZ_DISPLAY="sdl", ASAN_OPTIONS=os.environ.get("ASAN_OPTIONS", "") + ":detect_leaks=0")
		server = serve(folder, with_window, users, on_display)
		try:
			check(wait_for(lambda: windows_named(TITLE), 30), "the administration window shows on the display")
			if shots and windows_named(TITLE):
				time.sleep(2)
				subprocess.run(["import", "-window", "root", os.path.join(shots, "server_window.png")], timeout=60)
		finally:
			stop(server, "display")
		check(not windows_named(TITLE), "the window closed with the server")

		server = serve(folder, without_window, users, on_display)
		try:
			time.sleep(3)
			check(not windows_named(TITLE), "without the setting no window opens")
		finally:
			stop(server, "display, no window")


main()
finish()
