#!/usr/bin/env python3
"""A client of a build outside its server's range upgrades itself from the server.

qzserver serves the shop built as 5 (range 3 to 7) with an "UpgradeQzClient" folder beside it:
"info.json" names the archive of the new client ("winUpdate"), the archive (`qzapp archive
create`) and its detached Ed25519 signature (`openssl pkeyutl -sign`). A headless `qz` of
build 9 whose "Info.plist" carries the public key and "NoQueryForUpgrade" downloads both,
checks the signature, expands the new client into "Client PC" of its upgrade folder and
starts its updater (a script of its "Resources/Updater" that records its arguments), then
quits showing no error. An archive changed after signing is refused with -10651, one signed
by another key too, a "winUpdate" of "../x" with -10652: each leaves no upgrade folder and
starts no updater. Without "NoQueryForUpgrade" the client asks first ("UpgradeClient"): Later
leaves no upgrade folder and gives -9956, Update upgrades. A `qzapp connect` of that build is refused with -9956 and fetches nothing.

Usage: client_upgrade_checks.py QZSERVER QZAPP QZ EXAMPLES/shop
"""
import glob
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import qzcontrol  # noqa: E402
from checklib import check, finish, make_users, start_server, stop_server

QZSERVER, QZAPP, QZ, SHOP = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4]


def plist(settings):
	def value(item):
		if item is True:
			return "<true/>"
		return f"<integer>{item}</integer>" if isinstance(item, int) else f"<string>{item}</string>"
	entries = "".join(f"<key>{key}</key>{value(item)}" for key, item in settings.items())
	return f'<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0"><dict>{entries}</dict></plist>\n'


def place(program, folder, settings):
	"""The program in a folder of its own, with the build's settings beside it."""
	os.makedirs(os.path.join(folder, "Resources"), exist_ok=True)
	target = os.path.join(folder, os.path.basename(program))
	try:
		os.link(program, target)
	except OSError:
		shutil.copy2(program, target)
	with open(os.path.join(folder, "Resources", "Info.plist"), "w") as handle:
		handle.write(plist(settings))
	return target


def make_key(folder, name):
	private = os.path.join(folder, name + ".pem")
	subprocess.run(["openssl", "genpkey", "-algorithm", "ed25519", "-out", private], check=True, capture_output=True)
	public = subprocess.run(["openssl", "pkey", "-in", private, "-pubout"], check=True, capture_output=True, text=True).stdout
	return private, public


def sign(private, path):
	subprocess.run(["openssl", "pkeyutl", "-sign", "-rawin", "-inkey", private, "-in", path, "-out", path + ".sig"], check=True, capture_output=True)


with tempfile.TemporaryDirectory(prefix="client-upgrade-checks-") as folder:
	source = os.path.join(folder, "src")
	shutil.copytree(SHOP, source)
	os.remove(os.path.join(source, "expected.txt"))
	subprocess.run([QZAPP, "build", source, folder], check=True, stdout=subprocess.DEVNULL)
	app = os.path.join(folder, "Shop.qzbase", "Shop.QzB")
	users, passwords = make_users(folder)
	server_folder = os.path.join(folder, "server")
	qzserver = place(QZSERVER, server_folder, {"BuildCurrentVers": 5, "BuildRangeVersMin": 3, "BuildRangeVersMax": 7, "BuildHardLink": "Shop-7F3A"})
	offered = os.path.join(server_folder, "UpgradeQzClient")
	os.makedirs(offered)

	# The new client: a tree with its own build, packed and signed.
	tree = os.path.join(folder, "newclient")
	os.makedirs(os.path.join(tree, "Resources"))
	with open(os.path.join(tree, "Resources", "Info.plist"), "w") as handle:
		handle.write(plist({"BuildCurrentVers": 5, "BuildHardLink": "Shop-7F3A"}))
	with open(os.path.join(tree, "qz"), "w") as handle:
		handle.write("the new client\n")
	archive = os.path.join(offered, "Client.QzBK")
	subprocess.run([QZAPP, "archive", "create", archive, "--base", tree, os.path.join(tree, "qz"), os.path.join(tree, "Resources")],
		check=True, capture_output=True)
	private, public = make_key(folder, "publisher")
	sign(private, archive)
	with open(os.path.join(offered, "info.json"), "w") as handle:
		json.dump({"winUpdate": "Client.QzBK"}, handle)

	server, address, port, pin = start_server(qzserver, folder, app, users, os.path.join(folder, "status.json"))
	try:
		def client(name, key=public, answer=None):
			"""A build-9 client with the updater that records its arguments; with an answer
			("bOK" or "bCancel") it asks its user, whose answer comes through the control channel."""
			bundle = os.path.join(folder, name, "app")
			settings = {"BuildCurrentVers": 9, "BuildHardLink": "Shop-7F3A", "UpgradePublicKey": key}
			if answer is None:
				settings["NoQueryForUpgrade"] = True
			program = place(QZ, bundle, settings)
			updater = os.path.join(bundle, "Resources", "Updater")
			os.makedirs(os.path.join(updater, "Contents"))
			with open(os.path.join(updater, "Contents", "Info.plist"), "w") as handle:
				handle.write(plist({"UpdaterInternalRevision": "7"}))
			recorded = os.path.join(folder, name, "updater-arguments.txt")
			script = os.path.join(updater, "Updater.exe")
			with open(script, "w") as handle:
				handle.write(f"#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '{recorded}'\n")
			os.chmod(script, 0o750)
			link = os.path.join(folder, name, "Shop.QzLink")
			with open(link, "w") as handle:
				handle.write(f'<?xml version="1.0" encoding="UTF-8"?>\n<database_shortcut is_remote="true" server_path="{address}" '
					f'server_database_name="Shop" user_name="ann" password="secret" server_certificate_sha256="{pin}"/>\n')
			os.makedirs(os.path.join(folder, name, "state"))
			environment = dict(os.environ, XDG_CACHE_HOME=os.path.join(folder, name, "cache"), XDG_STATE_HOME=os.path.join(folder, name, "state"),
				XDG_CONFIG_HOME=os.path.join(folder, name, "config"))
			environment.pop("QZ_DISPLAY", None)
			if answer is None:
				run = subprocess.run([program, link], capture_output=True, text=True, env=environment, timeout=120)
				return run, glob.glob(os.path.join(folder, name, "$*Client")), recorded, None
			environment["QZ_CONTROL"] = os.path.join(folder, name, "c.sock")
			process = subprocess.Popen([program, link], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=environment)
			channel = qzcontrol.connect(environment["QZ_CONTROL"])
			question = None
			asked_window = None
			deadline = time.time() + 60
			while question is None and time.time() < deadline and process.poll() is None:
				found = [w for w in channel.ask(do="windows")["windows"] if w["visible"] and w.get("kind_code") == "DLQz"]
				if found:
					objects = channel.objects(found[0])
					question = objects["mess0"]["value"]
					# The description is fetched before the user is asked; nothing else yet.
					pending = glob.glob(os.path.join(folder, name, "$*Client", "*"))
					channel.click_object(objects[answer])
					asked_window = found[0]
				else:
					time.sleep(0.1)
			# Then the run quits, or shows the opening's error to its user (its texts kept).
			after = ""
			deadline = time.time() + 60
			while process.poll() is None and time.time() < deadline and not after:
				try:
					found = [w for w in channel.ask(do="windows")["windows"] if w["visible"] and w.get("kind_code") == "DLQz"]
				except (OSError, ValueError, KeyError):
					break
				found = [w for w in found if w != asked_window]
				try:
					after = " ".join(str(o.get("value", "")) for o in channel.objects(found[0]).values()) if found else ""
				except AssertionError:
					after = ""
				if not after:
					time.sleep(0.1)
			if process.poll() is None:
				qzcontrol.stop(process)
			out, err = process.communicate(timeout=60)
			run = subprocess.CompletedProcess(process.args, process.returncode, out, err + after)
			return run, glob.glob(os.path.join(folder, name, "$*Client")), recorded, (question, [os.path.basename(p) for p in pending]) if question else None

		def recorded_arguments(recorded):
			for _ in range(50):
				if os.path.exists(recorded):
					with open(recorded) as handle:
						return handle.read().splitlines()
				subprocess.run(["sleep", "0.1"])
			return None

		run, upgrade, recorded, _ = client("signed")
		arguments = recorded_arguments(recorded)
		check("Error" not in run.stderr and len(upgrade) == 1, f"the upgrade ran, quietly, and its folder stays for the updater: {run.returncode} {upgrade} {run.stderr[-1500:]}")
		peer = glob.glob(os.path.join(folder, "signed", "config", "*", "Qzpeer.txt"))
		check(len(peer) == 1 and len(open(peer[0]).read()) == 32, f"the client keeps its peer id for its logins: {peer}")
		expanded = os.path.join(upgrade[0], "Client PC") if upgrade else ""
		check(upgrade and open(os.path.join(expanded, "qz")).read() == "the new client\n"
			and os.path.exists(os.path.join(expanded, "Resources", "Info.plist")), "the new client is expanded into \"Client PC\"")
		check(arguments is not None and [argument.rstrip("/") for argument in arguments[-2:]] == [os.path.join(folder, "signed", "app"), expanded]
			and os.path.join(upgrade[0], "info.json") in arguments, f"the updater got the bundle, the new client and its description: {arguments}")

		# Asked: the user declines, then accepts.
		run, upgrade, recorded, asked = client("declined", answer="bCancel")
		check(asked is not None and "newer version" in asked[0] and asked[1] == ["info.json"], f"the user is asked once the description is there: {asked}")
		check(("-9956" in run.stderr or "not of a build it works with" in run.stderr) and upgrade == [] and not os.path.exists(recorded),
			f"declined: refused, no upgrade folder, no updater: {run.returncode} {upgrade} {run.stderr[-1500:]}")
		run, upgrade, recorded, asked = client("accepted", answer="bOK")
		arguments = recorded_arguments(recorded)
		check(asked is not None and "Error" not in run.stderr and len(upgrade) == 1 and arguments is not None
			and os.path.join(upgrade[0], "info.json") in arguments, f"accepted: the updater runs: {asked} {arguments} {run.stderr[-1500:]}")

		# Bytes changed after signing: nothing expanded, nothing started.
		with open(archive, "r+b") as handle:
			handle.seek(-1, os.SEEK_END)
			last = handle.read(1)
			handle.seek(-1, os.SEEK_END)
			handle.write(bytes([last[0] ^ 1]))
		run, upgrade, recorded, _ = client("tampered")
		check(run.returncode != 0 and "-10651" in run.stderr and "-10650" in run.stderr and upgrade == [] and not os.path.exists(recorded),
			f"a tampered archive is refused and leaves no upgrade folder: {run.returncode} {upgrade} {run.stderr[-1500:]}")
		with open(archive, "r+b") as handle:
			handle.seek(-1, os.SEEK_END)
			handle.write(last)

		_, other = make_key(folder, "other")
		run, upgrade, recorded, _ = client("otherkey", other)
		check(run.returncode != 0 and "-10651" in run.stderr and upgrade == [] and not os.path.exists(recorded),
			f"an archive signed by another key is refused: {run.returncode} {upgrade} {run.stderr[-1500:]}")

		with open(os.path.join(offered, "info.json"), "w") as handle:
			json.dump({"winUpdate": "../x"}, handle)
		run, upgrade, recorded, _ = client("escape")
		check(run.returncode != 0 and "-10652" in run.stderr and upgrade == [] and not os.path.exists(recorded),
			f"a \"winUpdate\" that leaves the folder is refused: {run.returncode} {upgrade} {run.stderr[-1500:]}")

		connect = subprocess.run([QZAPP, "connect", address, "--pin", pin, "--user", "ann", "--password-file", passwords["ann"], "--base-version", "9",
			"--hard-link", "Shop-7F3A"], capture_output=True, text=True, timeout=60)
		check(connect.returncode == 1 and json.loads(connect.stdout.splitlines()[-1]) == {"error": -9956}, f"qzapp connect does not upgrade: {connect.stdout}")
	finally:
		stop_server(server)

finish()
