#!/usr/bin/env python3
"""A built server serves the clients of its application's build only, and a client whose
database says so registers itself for client-to-client calls at the opening.

qzserver runs from a folder whose "Resources/Info.plist" gives the application's build 5, its
range 3 to 7 and its link "Shop-7F3A": the login answer carries them; `qzapp connect` with a
build inside the range and the same link logs in, one outside it or with another link is
refused with -9956 before its password is sent (the upgrade finds no description). Two
headless `qz` clients run from folders of their own with their own "Info.plist": build 5
opens the server's application and, its "auto_register_clients" set, is listed under its
system login name by request 76; its cache_flush has the server flush its files (request 72, in the
server's request log); build 9 is refused, says why and leaves no user on the server.

Usage: built_server_checks.py QZSERVER QZAPP QZ EXAMPLES/shop
"""
import json
import os
import pwd
import shutil
import subprocess
import sys
import tempfile

from checklib import check, finish, make_users, start_server, status_users, stop_server, wait_for

QZSERVER, QZAPP, QZ, SHOP = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4]

WAIT_FOR_GO = """cache_flush
document_text_write("{flags}/opened";"opened")
$ticks:=0
While ((path_kind("{flags}/go")#1) & ($ticks<3600))
	process_delay(process_current;1)
	$ticks:=$ticks+1
End while
"""


def place(program, folder, settings):
	"""The program in a folder of its own, with the build's settings beside it."""
	os.makedirs(os.path.join(folder, "Resources"))
	target = os.path.join(folder, os.path.basename(program))
	try:
		os.link(program, target)
	except OSError:
		shutil.copy2(program, target)
	entries = "".join(f"<key>{key}</key>" + (f"<integer>{value}</integer>" if isinstance(value, int) else f"<string>{value}</string>")
		for key, value in settings.items())
	with open(os.path.join(folder, "Resources", "Info.plist"), "w") as handle:
		handle.write(f'<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0"><dict>{entries}</dict></plist>\n')
	return target


with tempfile.TemporaryDirectory(prefix="built-server-checks-") as folder:
	flags = os.path.join(folder, "flags")
	os.makedirs(flags)
	source = os.path.join(folder, "src")
	shutil.copytree(SHOP, source)
	os.remove(os.path.join(source, "expected.txt"))
	with open(os.path.join(source, "database", "onStartup.qzm"), "w") as handle:
		handle.write(WAIT_FOR_GO.replace("{flags}", flags))
	with open(os.path.join(source, "database", "onServerStartup.qzm"), "w") as handle:
		handle.write("database_parameter_set(45;5)\n")
	with open(os.path.join(source, "settings.QzSettings"), "w") as handle:
		handle.write('<preferences><com.qz><server><network><client_server auto_register_clients="true"/></network></server></com.qz></preferences>\n')
	subprocess.run([QZAPP, "build", source, folder], check=True, stdout=subprocess.DEVNULL)
	app = os.path.join(folder, "Shop.qzbase", "Shop.QzB")
	users, passwords = make_users(folder)
	status_file = os.path.join(folder, "status.json")
	qzserver = place(QZSERVER, os.path.join(folder, "server"), {"BuildCurrentVers": 5, "BuildRangeVersMin": 3, "BuildRangeVersMax": 7, "BuildHardLink": "Shop-7F3A"})
	server, address, port, pin = start_server(qzserver, folder, app, users, status_file)
	try:
		def connect(*args):
			run = subprocess.run([QZAPP, "connect", address, "--pin", pin, "--user", "ann", "--password-file", passwords["ann"], *args],
				capture_output=True, text=True, timeout=60)
			return run.returncode, [json.loads(line) for line in run.stdout.splitlines() if line.startswith("{")]

		code, lines = connect("--base-version", "5", "--hard-link", "Shop-7F3A")
		check(code == 0 and [lines[0].get(key) for key in ("base_version", "min_base_version", "max_base_version", "engine_signature")] == [5, 3, 7, "Shop-7F3A"],
			f"the build in the login answer: {lines}")
		for base, link, expected in (("5", "Shop-7F3A", None), ("3", "Shop-7F3A", None), ("7", "Shop-7F3A", None), ("2", "Shop-7F3A", -9956),
				("8", "Shop-7F3A", -9956), ("5", "Other", -9956), ("5", "", -9956)):
			code, lines = connect("--base-version", base, "--hard-link", link)
			if expected is None:
				check(code == 0 and lines[0].get("login_user_name") == "ann", f"build {base} of {link!r} served: {lines}")
			else:
				check(code == 1 and lines == [{"error": expected}], f"build {base} of {link!r} refused: {lines}")
		check(wait_for(lambda: status_users(status_file) == []), "no refused client left a user")
		code, lines = connect("--base-version", "5", "--hard-link", "Shop-7F3A", "--request", "72")
		check(code == 0 and lines[-1].get("status") == 0, f"the server flushes its cache for a client: {lines}")

		def link(name):
			path = os.path.join(folder, name + ".QzLink")
			with open(path, "w") as handle:
				handle.write(f'<?xml version="1.0" encoding="UTF-8"?>\n<database_shortcut is_remote="true" server_path="{address}" '
					f'server_database_name="Shop" user_name="ann" password="secret" server_certificate_sha256="{pin}"/>\n')
			return path

		def run_qz(program, name):
			environment = dict(os.environ, XDG_CACHE_HOME=os.path.join(folder, "cache-" + name), XDG_STATE_HOME=os.path.join(folder, "state-" + name))
			environment.pop("QZ_DISPLAY", None)
			return subprocess.Popen([program, link(name)], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=environment)

		fitting = run_qz(place(QZ, os.path.join(folder, "client5"), {"BuildCurrentVers": 5, "BuildHardLink": "Shop-7F3A"}), "fitting")
		check(wait_for(lambda: os.path.exists(os.path.join(flags, "opened")), 120), "the client of build 5 opens the application")
		listed = lambda: connect("--user", "bob", "--password-file", passwords["bob"], "--base-version", "5", "--hard-link", "Shop-7F3A", "--request", "76")[1]
		login = pwd.getpwuid(os.getuid()).pw_name
		check(wait_for(lambda: login.encode("utf-16-le").hex() in (listed()[-1:] or [{}])[0].get("body_hex", ""), 30),
			f"the client registered itself under its system login name: {listed()}")
		with open(os.path.join(flags, "go"), "w") as handle:
			handle.write("go")
		out, err = fitting.communicate(timeout=120)
		check(fitting.returncode == 0, f"the client of build 5 quits cleanly: {fitting.returncode} {err[-1500:]}")

		other = run_qz(place(QZ, os.path.join(folder, "client9"), {"BuildCurrentVers": 9, "BuildHardLink": "Shop-7F3A"}), "other")
		out, err = other.communicate(timeout=120)
		check(other.returncode != 0 and "-9956" in err, f"the client of build 9 is refused and says why: {other.returncode} {err[-1500:]}")
		check(wait_for(lambda: status_users(status_file) == []), f"the refused client left no user: {status_users(status_file)}")
	finally:
		stop_server(server)
	with open(os.path.join(folder, "Shop.qzbase", "Logs", "QzRequestsLog_5.txt")) as handle:
		codes = [line.split("\t")[5] for line in handle.read().splitlines()[3:] if line.count("\t") == 9]
	check(codes.count("72") == 2, f"cache_flush on the client sent request 72 (and qzapp once): {codes}")

finish()
