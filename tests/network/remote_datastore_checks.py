#!/usr/bin/env python3
"""A datastore another server serves, opened by "_Qz_Open datastore" of type "Qz Server".

qzserver serves a shop of its own. A headless `qz` opens another shop locally; its onStartup
opens the server's datastore by name (hostname, user, password, the certificate's pin): the
object names it, its model is the copy of the server's catalog in the client's cache folder
(sqlite3 finds the server's tables there), the datastore is listed by name and with the
cache figures of every base, and the server lists its user while it is open. Another pin, a
wrong password and an unknown server each give no datastore and an error, and open nothing.

Usage: remote_datastore_checks.py QZSERVER QZAPP QZ EXAMPLES/shop
"""
import json
import os
import shutil
import sqlite3
import subprocess
import sys
import tempfile

from checklib import check, finish, make_users, start_server, status_users, stop_server, wait_for

QZSERVER, QZAPP, QZ, SHOP = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4]

OPEN = """$nl:=text_from_character_code(10)
$c:=object_create("type";"Qz Server";"hostname";"{address}";"user";"ann";"password";"secret";"certificateSHA256";"{pin}")
$ds:=datastore_connect($c;"sales")
array_declare_text($names;0)
datastore_names_get($names)
$all:=cache_statistics_get(object_create("dbFilter";"all"))
$t:=object_property_get($ds;"name")+$nl+object_property_get($ds;"modelPath")+$nl+value_to_text(array_size($names))+" "+$names{1}+$nl+json_text_from_value($all)
document_text_write("{flags}/opened";$t)
$ticks:=0
While ((path_kind("{flags}/go")#1) & ($ticks<3600))
	process_delay(process_current;1)
	$ticks:=$ticks+1
End while
$t:=""
For ($i;1;3)
	Case of
		: ($i=1)
			$c:=object_create("type";"Qz Server";"hostname";"{address}";"user";"ann";"password";"secret";"certificateSHA256";"{otherpin}")
		: ($i=2)
			$c:=object_create("type";"Qz Server";"hostname";"{address}";"user";"ann";"password";"wrong";"certificateSHA256";"{pin}")
		: ($i=3)
			$c:=object_create("type";"Qz Server";"hostname";"127.0.0.1:1";"user";"ann";"password";"secret";"certificateSHA256";"{pin}")
	End case
	error_method_set("Note_error")
	$none:=datastore_connect($c;"refused"+value_to_text($i))
	error_method_set("")
	$t:=$t+json_text_from_value($none)+$nl
End for
document_text_write("{flags}/refused";$t)
"""

NOTE_ERROR = """document_text_write("{flags}/error_"+value_to_text(Error);"error")
"""


with tempfile.TemporaryDirectory(prefix="remote-datastore-checks-") as folder:
	flags = os.path.join(folder, "flags")
	os.makedirs(flags)
	subprocess.run([QZAPP, "build", SHOP, os.path.join(folder, "served")], check=True, stdout=subprocess.DEVNULL)
	served = os.path.join(folder, "served", "Shop.qzbase", "Shop.QzB")
	users, passwords = make_users(folder)
	status_file = os.path.join(folder, "status.json")
	server, address, port, pin = start_server(QZSERVER, folder, served, users, status_file)
	try:
		source = os.path.join(folder, "src")
		shutil.copytree(SHOP, source)
		os.remove(os.path.join(source, "expected.txt"))
		with open(os.path.join(source, "database", "onStartup.qzm"), "w") as handle:
			handle.write(OPEN.replace("{address}", address).replace("{otherpin}", ("ff" if pin[:2].lower() == "00" else "00") + pin[2:]).replace("{pin}", pin).replace("{flags}", flags))
		with open(os.path.join(source, "methods", "Note_error.qzm"), "w") as handle:
			handle.write(NOTE_ERROR.replace("{flags}", flags))
		subprocess.run([QZAPP, "build", source, os.path.join(folder, "local")], check=True, stdout=subprocess.DEVNULL)
		environment = dict(os.environ, XDG_CACHE_HOME=os.path.join(folder, "cache"), XDG_STATE_HOME=os.path.join(folder, "state"))
		environment.pop("QZ_DISPLAY", None)
		local = subprocess.Popen([QZ, os.path.join(folder, "local", "Shop.qzbase", "Shop.QzB")], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
			text=True, env=environment)
		opened = os.path.join(flags, "opened")
		check(wait_for(lambda: os.path.exists(opened), 120), "the method opened the datastore")
		with open(opened, encoding="utf-8-sig") as handle:
			lines = handle.read().split("\n")
		bases = [base.get("name") for base in json.loads(lines[3])["bases"]] if len(lines) == 4 else []
		check(len(lines) == 4 and lines[0] == "sales" and lines[2] == "1 sales" and bases == ["", "sales"], f"the datastore by its name, with the figures of both bases: {lines}")
		catalog = lines[1] if len(lines) > 1 else ""
		check(catalog.startswith(os.path.join(folder, "cache")) and os.path.isfile(catalog), f"the server's catalog copied into the cache folder: {catalog}")
		if os.path.isfile(catalog):
			with sqlite3.connect(f"file:{catalog}?mode=ro", uri=True) as copy:
				tables = sorted(row[0] for row in copy.execute("SELECT name FROM qz_tables"))
			check("Customers" in tables, f"the copy holds the server's tables: {tables}")
		check(wait_for(lambda: [user["name"] for user in status_users(status_file)] == ["ann"]), f"the server serves the datastore's user: {status_users(status_file)}")
		with open(os.path.join(flags, "go"), "w") as handle:
			handle.write("go")
		out, err = local.communicate(timeout=180)
		check(local.returncode == 0, f"the local application quits cleanly: {local.returncode} {err[-1500:]}")
		with open(os.path.join(flags, "refused"), encoding="utf-8-sig") as handle:
			refused = handle.read().split("\n")
		check(refused[:3] == ["null", "null", "null"], f"another pin, a wrong password, no server: no datastore: {refused}")
		check(len([name for name in os.listdir(flags) if name.startswith("error_")]) >= 1, f"the refusals raise errors: {os.listdir(flags)}")
		check(wait_for(lambda: status_users(status_file) == []), f"no user left on the server: {status_users(status_file)}")
	finally:
		stop_server(server)

finish()
