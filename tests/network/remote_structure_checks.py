#!/usr/bin/env python3
"""A client opening its server's structure, checked from outside as a user runs it.

qzserver serves the shop example; qzapp remote opens it through links of two users, "ann"
(the designer) and "bob", each in a cache folder of its own: the copy holds the structure's
resources as placeholders and no data file, and sqlite3 finds it sound; a change of ann's
reaches bob's running client, whose copy then answers the new bytes at bob's stamp; the 200
files of the server's Resources folder arrive in the client's copy (diff -r finds nothing) and
a changed file brings only its item's archive again; the form descriptions, a plug-in beside the
structure and the "WinQzX" folder arrive too (diff -r), the other folders made empty; bob's own change is refused (-9991, logged); a second start's request 8 with the copy's stamp and
marker is answered in a few bytes where a new copy's takes the whole list; resource requests
whose sizes their bodies do not hold are refused and the server serves the next request.

Usage: remote_structure_checks.py QZSERVER QZAPP EXAMPLES/shop
"""
import json
import os
import sqlite3
import struct
import subprocess
import sys
import tempfile
import time

from checklib import check, finish, make_users, stop_server, write_links

QZSERVER, QZAPP, SHOP = sys.argv[1], sys.argv[2], sys.argv[3]


with tempfile.TemporaryDirectory(prefix="remote-structure-checks-") as folder:
	subprocess.run([QZAPP, "build", SHOP, folder], check=True, stdout=subprocess.DEVNULL)
	app = os.path.join(folder, "Shop.qzbase", "Shop.QzB")
	users, passwords = make_users(folder, more_users=(("carl", "third"),))
	resources = os.path.join(folder, "Shop.qzbase", "Resources")
	for index in range(200):
		path = os.path.join(resources, ("Images", "Texts", "Sounds")[index % 3], f"file{index}.dat")
		os.makedirs(os.path.dirname(path), exist_ok=True)
		with open(path, "wb") as handle:
			handle.write(os.urandom(100 + index * 13))
	os.makedirs(os.path.join(resources, "Images", "Empty"))
	# A plug-in beside the structure, and a file of the folder copied file by file.
	plugins = os.path.join(folder, "Shop.qzbase", "Plugins")
	os.makedirs(os.path.join(plugins, "Sample.bundle", "Contents"))
	with open(os.path.join(plugins, "Sample.bundle", "Contents", "Info.plist"), "w") as handle:
		handle.write("<plist/>\n")
	os.makedirs(os.path.join(folder, "Shop.qzbase", "WinQzX"))
	with open(os.path.join(folder, "Shop.qzbase", "WinQzX", "tool.dll"), "wb") as handle:
		handle.write(os.urandom(300))
	log = open(os.path.join(folder, "server.log"), "w+")
	server = subprocess.Popen([QZSERVER, app, "--listen", "127.0.0.1:0", "--users", users], stdout=subprocess.PIPE, stderr=log, text=True)
	try:
		port = int(server.stdout.readline().strip().rsplit(":", 1)[1])
		pin = server.stdout.readline().split()[-1]
		address = f"127.0.0.1:{port}"
		links = write_links(folder, address, pin, ("ann", "bob"))

		def text(value):
			return struct.pack("<i", len(value)) + value.encode("utf-16-le")

		def remote(name, *args, wait=True):
			command = [QZAPP, "remote", links[name], "--password-file", passwords[name], *args]
			environment = dict(os.environ, XDG_CACHE_HOME=os.path.join(folder, "cache-" + name))
			if not wait:
				return subprocess.Popen(command, stdout=subprocess.PIPE, text=True, env=environment)
			run = subprocess.run(command, capture_output=True, text=True, timeout=60, env=environment)
			return run.returncode, json.loads(run.stdout.splitlines()[-1]) if run.stdout.strip() else {}

		code, first = remote("ann", "--sync-only")
		check(code == 0 and first.get("stamp", 0) > 0, f"ann's first opening: {first}")
		check(abs(first.get("server_time_difference_ms", 1 << 40)) < 5000, f"the server's time told at the opening: {first.get('server_time_difference_ms')}")
		cache = first.get("cache_folder", "")
		check(cache.startswith(os.path.join(folder, "cache-ann", "qz", "ClientLocal")), f"the cache folder under XDG_CACHE_HOME: {cache}")
		check(sorted(os.listdir(cache)) == ["Cache", "Components", "Extras", "Forms", "Plugins", "Qz", "Resources", "Shop.QzB", "WinQzX"], f"the structure copy, the folders, no data file: {os.listdir(cache)}")
		for name, excluded in (("Forms", ["-x", "Cache"]), ("Plugins", ["-x", "Cache"]), ("WinQzX", [])):
			difference = subprocess.run(["diff", "-r", *excluded, os.path.join(folder, "Shop.qzbase", name), os.path.join(cache, name)], capture_output=True, text=True)
			check(difference.returncode == 0 and difference.stdout == "", f"diff -r of the {name} folder: {difference.stdout[:300]}")
		check(sorted(first.get("folders", {}).get("Forms", {}).get("extracted", [])) == ["Customer.json", "Customers.json"],
			f"the form descriptions unpacked: {first.get('folders')}")
		difference = subprocess.run(["diff", "-r", "-x", "Cache", resources, first["resources_folder"]], capture_output=True, text=True)
		check(difference.returncode == 0 and difference.stdout == "", f"diff -r of the Resources folder: {difference.stdout[:300]}")
		check(os.path.isdir(os.path.join(first["resources_folder"], "Images", "Empty")), "the empty folder made again")
		time.sleep(0.05)
		with open(os.path.join(resources, "Texts", "file1.dat"), "wb") as handle:
			handle.write(b"changed")
		code, second = remote("ann", "--sync-only")
		check(second.get("downloaded") == ["Cache.xml", "Texts.qzarchive"] and second.get("extracted") == ["Texts"],
			f"a changed file brings its item's archive alone: {second.get('downloaded')} {second.get('extracted')}")
		difference = subprocess.run(["diff", "-r", "-x", "Cache", resources, second["resources_folder"]], capture_output=True, text=True)
		check(difference.returncode == 0, f"diff -r after the change: {difference.stdout[:300]}")
		copy = sqlite3.connect(first["structure_file"])
		check(copy.execute("PRAGMA integrity_check").fetchone()[0] == "ok", "the copy is sound")
		rows, filled = copy.execute("SELECT count(*), count(f3) FROM t1 WHERE f1 > 1").fetchone()
		check(rows > 10 and filled == 0, f"placeholders of every resource: {rows} rows, {filled} with bytes")
		copy.close()

		# A change of the designer's reaches the other running client.
		watcher = remote("bob", "--watch", "20", "--get", "MENQ:32001", wait=False)
		time.sleep(1.0)
		code, changed = remote("ann", "--set", "MENQ:32001", "--data-hex", "6e6577206d656e75", "--get", "MENQ:32001")
		check(code == 0 and changed.get("get", {}).get("MENQ:32001") == "6e6577206d656e75", f"ann's change: {changed}")
		out, _ = watcher.communicate(timeout=60)
		seen = json.loads(out.splitlines()[-1])
		check(seen.get("actions_applied") == 1 and seen.get("stamp") == changed.get("stamp"), f"bob's copy followed: {seen} vs {changed}")
		check(seen.get("get", {}).get("MENQ:32001") == "6e6577206d656e75", f"bob reads the new bytes: {seen}")

		# A file put into the server's Resources folder by ann reaches bob's running client: the
		# server tells every client (request 90) and bob's copy follows when it is idle.
		watcher = remote("bob", "--watch", "20", wait=False)
		time.sleep(1.0)
		uploaded = os.path.join(folder, "new-logo.png")
		with open(uploaded, "wb") as handle:
			handle.write(os.urandom(150000))
		code, put = remote("ann", "--upload", uploaded, "--as", "Images/new-logo.png")
		check(code == 0, f"ann's upload: {put}")
		out, _ = watcher.communicate(timeout=60)
		seen = json.loads(out.splitlines()[-1])
		copy_of_upload = os.path.join(seen.get("resources_folder", ""), "Images", "new-logo.png")
		check(seen.get("folder_updates") == 1 and seen.get("extracted") == ["Images"], f"bob's copy followed the folder: {seen}")
		check(os.path.exists(copy_of_upload) and open(copy_of_upload, "rb").read() == open(uploaded, "rb").read(), "the uploaded bytes in bob's copy")

		# Nobody but the designer changes the structure.
		code, refused = remote("bob", "--set", "MENQ:32001", "--data-hex", "00")
		check(code == 1 and refused == {"error": -9991}, f"bob's change refused: {refused}")
		code, again = remote("ann", "--get", "MENQ:32001")
		check(again.get("get", {}).get("MENQ:32001") == "6e6577206d656e75", f"the server kept ann's bytes: {again}")
		log.flush()
		log.seek(0)
		check("refused: user (bob) is not the designer" in log.read(), "the refusal is logged")

		# A second start asks only for the changes since its copy's stamp.
		def ask(code, body):
			run = subprocess.run([QZAPP, "connect", address, "--pin", pin, "--user", "ann", "--password-file", passwords["ann"],
				"--request", str(code), "--body-hex", body.hex()], capture_output=True, text=True, timeout=60)
			return json.loads(run.stdout.splitlines()[-1])
		changes = ask(8, struct.pack("<hiq", 1, again["stamp"] - 1, again["marker"]))
		whole = ask(8, struct.pack("<hiq", 1, 0, 0))
		print("request 8:", len(changes["body_hex"]) // 2, "bytes of changes,", len(whole["body_hex"]) // 2, "for a new copy")
		check(changes["status"] == 0 and len(changes["body_hex"]) // 2 < 200, f"the changes alone: {len(changes['body_hex']) // 2} bytes")
		check(whole["status"] == 0 and len(whole["body_hex"]) // 2 > 10 * len(changes["body_hex"]) // 2, f"a new copy's list: {len(whole['body_hex']) // 2} bytes")

		# Files of the Resources folder (kind 40) by name: written and read whole, and every path
		# that would leave the folder, or go through a link in it, refused with 650.
		kind = struct.pack("<i", 40)
		written = ask(43, text("notes/a.txt") + kind + struct.pack("<i", 5) + b"hello")
		read = ask(42, text("notes/a.txt") + kind)
		check(written["status"] == 0 and read["status"] == 0 and bytes.fromhex(read["body_hex"]) == struct.pack("<i", 5) + b"hello",
			f"43 then 42: {written} {read}")
		outside = os.path.join(folder, "outside")
		os.makedirs(outside)
		with open(os.path.join(outside, "victim"), "w") as handle:
			handle.write("safe")
		os.symlink(outside, os.path.join(resources, "link"))
		for what, code, body in (("a way up", 56, kind + text("../../outside/victim")),
				("an absolute path", 56, kind + text(os.path.join(outside, "victim"))),
				("a link to a folder outside", 56, kind + text("link/victim")),
				("a write through the link", 43, text("link/victim") + kind + struct.pack("<i", 1) + b"x"),
				("a new name with a separator", 61, kind + text("notes/a.txt") + text("a/b")),
				("a move through the link", 63, kind + text("notes/a.txt") + text("link") + struct.pack("<h", 1))):
			answer = ask(code, body)
			check(answer.get("error_component") == "ulmo" and answer.get("error_number") == 650, f"{what}: 650, {answer}")
		with open(os.path.join(outside, "victim")) as handle:
			check(handle.read() == "safe" and os.listdir(outside) == ["victim"], "nothing outside touched")
		check(os.path.exists(os.path.join(resources, "notes", "a.txt")), "the file that was to be renamed or moved stays")

		# The next journal file: an administrator's to name (ann and bob, users 1 and 2; carl is
		# none), answered by 51 to anyone; a
		# path that names no file or lies in no folder is refused with its error.
		def ask_as(user, code, body):
			run = subprocess.run([QZAPP, "connect", address, "--pin", pin, "--user", user, "--password-file", passwords[user],
				"--request", str(code), "--body-hex", body.hex()], capture_output=True, text=True, timeout=60)
			return json.loads(run.stdout.splitlines()[-1])
		journal = os.path.join(folder, "next.journal")
		named = ask_as("ann", 46, text(journal))
		check(named["status"] == 0 and struct.unpack("<q", bytes.fromhex(named["body_hex"]))[0] == 0, f"46 from an administrator: {named}")
		answered = ask_as("bob", 51, b"")
		check(answered["status"] == 0 and bytes.fromhex(answered["body_hex"]) == text(journal), f"51 answers it: {answered}")
		refused = ask_as("carl", 46, text(os.path.join(folder, "other.journal")))
		check(refused["status"] == -9991 and ask_as("ann", 51, b"")["body_hex"] == answered["body_hex"], f"46 from another user: {refused}")
		for what, path, number in (("a relative name", "relative.journal", 614), ("a missing folder", os.path.join(folder, "none", "x.journal"), 607)):
			answer = ask_as("ann", 46, text(path))
			result = struct.unpack("<q", bytes.fromhex(answer["body_hex"]))[0]
			check(result >> 32 == struct.unpack(">I", b"ulmo")[0] and result & 0xFFFFFFFF == number, f"46 with {what}: {number}, {answer}")

		# The server's status: its users, its processes by count and by name, its time.
		users_now = ask(40, b"")
		check(users_now["status"] == 0 and struct.unpack("<i", bytes.fromhex(users_now["body_hex"]))[0] == 1, f"40: one user, {users_now}")
		processes = ask(41, b"")
		check(processes["status"] == 0 and struct.unpack("<h", bytes.fromhex(processes["body_hex"]))[0] >= 1, f"41: the application process, {processes}")
		named = ask(67, text("Application process"))
		unknown = ask(67, text("no such process"))
		check(struct.unpack("<h", bytes.fromhex(named["body_hex"]))[0] == 1 and struct.unpack("<h", bytes.fromhex(unknown["body_hex"]))[0] == 0,
			f"67: process 1 by its name, 0 for another: {named} {unknown}")
		first_time, second_time = ask(73, b""), ask(73, b"")
		stamp1, offset = struct.unpack("<qi", bytes.fromhex(first_time["body_hex"]))
		stamp2, _ = struct.unpack("<qi", bytes.fromhex(second_time["body_hex"]))
		check(0 <= stamp2 - stamp1 < 60000 and offset == time.localtime().tm_gmtoff, f"73: the server's time and offset, {first_time} {second_time}")

		# Sizes the bodies do not hold: refused, and the next request served.
		test = struct.unpack(">I", b"TEST")[0]
		for what, code, body in (("an add past its body", 2, struct.pack("<hIi", 1, test, 5) + b"\0\0\0\0" + b"\0" * 8 + struct.pack("<i", 1 << 30) + b"x"),
				("a fetch without id", 1, struct.pack("<hI", 1, test)),
				("a synchronisation without marker", 8, struct.pack("<hi", 1, 3))):
			check(ask(code, body)["status"] != 0, f"{what} refused")
			check(ask(52, b"")["status"] == 0, f"served after {what}")
	finally:
		stop_server(server)

finish()
