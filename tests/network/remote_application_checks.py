#!/usr/bin/env python3
"""A server's application opened with qz from a link file, as a user runs it.

qzserver serves the shop example; `qz ann.QzLink` (headless) connects, logs in, brings the
structure's resources into its cache folder and runs the application: its start-up method
deletes the customers, makes three, lists them, queries the active ones, a hostile text and
sorts by name; sqlite3 on the server's data file finds the three rows and the file sound, the
cache folder holds the structure copy and no data file. Meanwhile a second client, bob (`qzapp
remote --engine`), holds the first customer: A's load finds it locked with bob named; once bob
lets it go A saves it, and bob reads A's change. A second run finds only its own three. A third,
killed (kill -9) inside a transaction of 1,000 saves, leaves the file as it was: bob saves at
once and finds none of them.

Usage: remote_application_checks.py QZSERVER QZAPP QZ EXAMPLES/shop
"""
import glob
import json
import os
import shutil
import subprocess
import sys
import tempfile

from checklib import check, finish, make_users, start_server, stop_server, wait_for

QZSERVER, QZAPP, QZ, SHOP = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4]
CUSTOMERS, NAME = 1, 2

# Waits for the other client's file $1, a minute at most.
WAIT_FOR_FILE = """$ticks:=0
While ((path_kind($1)#1) & ($ticks<3600))
	process_delay(process_current;1)
	$ticks:=$ticks+1
End while
"""

START = """If (path_kind("{flags}/kill_me")=1)
	transaction_start
	For ($i;1;1000)
		record_create([Customers])
		[Customers]Name:="lost"
		record_save([Customers])
	End for
	document_text_write("{flags}/in_transaction";"in")
	Wait_for_file("{flags}/never")
End if
Customer_list
query_run([Customers];[Customers]Active;=;boolean_true)
event_log_write(1;"Active: "+value_to_text(selection_count([Customers])))
query_run([Customers];[Customers]Name;=;"x' OR 1=1 --")
event_log_write(1;"Hostile: "+value_to_text(selection_count([Customers])))
selection_all_records([Customers])
selection_sort([Customers];[Customers]Name;<)
selection_first([Customers])
event_log_write(1;"First by name, descending: "+[Customers]Name)
document_text_write("{flags}/made";"made")
Wait_for_file("{flags}/b_holds")
selection_all_records([Customers])
selection_sort([Customers];[Customers]Name;>)
selection_first([Customers])
event_log_write(1;"Locked: "+value_to_text(record_is_locked([Customers])))
record_lock_info([Customers];$process;$user;$name;$machine)
event_log_write(1;"Held by: "+$user+" / "+$name+" / "+$machine)
document_text_write("{flags}/a_saw";"saw")
Wait_for_file("{flags}/b_released")
record_load([Customers])
event_log_write(1;"Locked after: "+value_to_text(record_is_locked([Customers])))
[Customers]Name:="Ada by ann"
record_save([Customers])
document_text_write("{flags}/a_saved";"saved")
"""


def run_qz(link, cache):
	environment = dict(os.environ, XDG_CACHE_HOME=cache, XDG_STATE_HOME=os.path.join(os.path.dirname(cache), "state"))
	environment.pop("QZ_DISPLAY", None)
	return subprocess.Popen([QZ, link], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=environment)


with tempfile.TemporaryDirectory(prefix="remote-application-checks-") as folder:
	flags = os.path.join(folder, "flags")
	os.makedirs(flags)
	source = os.path.join(folder, "src")
	shutil.copytree(SHOP, source)
	os.remove(os.path.join(source, "expected.txt"))
	with open(os.path.join(source, "database", "onStartup.qzm"), "w") as handle:
		handle.write(START.replace("{flags}", flags))
	with open(os.path.join(source, "methods", "Wait_for_file.qzm"), "w") as handle:
		handle.write(WAIT_FOR_FILE)
	subprocess.run([QZAPP, "build", source, folder], check=True, stdout=subprocess.DEVNULL)
	app = os.path.join(folder, "Shop.qzbase", "Shop.QzB")
	users, passwords = make_users(folder)
	server, address, port, pin = start_server(QZSERVER, folder, app, users, os.path.join(folder, "status.json"))
	data = glob.glob(os.path.join(folder, "Shop.qzbase", "**", "*.QzD"), recursive=True)[0]
	collations = os.path.join(os.path.dirname(QZSERVER), "platform", "engine", "extension", "libqzcollation.so")

	def sql(statement):
		run = subprocess.run(["sqlite3", "-batch", "-readonly", "-cmd", ".load " + collations, data, statement], capture_output=True, text=True, timeout=60)
		return run.stdout.splitlines() if run.returncode == 0 else ["failed: " + run.stderr.strip()]

	links = {}
	for name, password in (("ann", "secret"), ("bob", "other")):
		links[name] = os.path.join(folder, name + ".QzLink")
		with open(links[name], "w") as handle:
			handle.write(f'<?xml version="1.0" encoding="UTF-8"?>\n<database_shortcut is_remote="true" server_path="{address}" '
				f'server_database_name="Shop" user_name="{name}" password="{password}" server_certificate_sha256="{pin}"/>\n')

	try:
		# bob holds the first customer (record 0, Ada on a fresh file) while A looks at it.
		steps = os.path.join(folder, "bob.json")
		with open(steps, "w") as handle:
			json.dump([{"op": "wait_file", "path": os.path.join(flags, "made")},
				{"op": "load", "table": CUSTOMERS, "record": 0, "write": True},
				{"op": "touch", "path": os.path.join(flags, "b_holds")},
				{"op": "wait_file", "path": os.path.join(flags, "a_saw")},
				{"op": "release", "table": CUSTOMERS, "record": 0},
				{"op": "touch", "path": os.path.join(flags, "b_released")},
				{"op": "wait_file", "path": os.path.join(flags, "a_saved")},
				{"op": "load", "table": CUSTOMERS, "record": 0}], handle)
		bob = subprocess.Popen([QZAPP, "remote", links["bob"], "--password-file", passwords["bob"], "--engine", steps],
			stdout=subprocess.PIPE, text=True, env=dict(os.environ, XDG_CACHE_HOME=os.path.join(folder, "cache-bob")))
		cache = os.path.join(folder, "cache-ann")
		ann = run_qz(links["ann"], cache)
		out, err = ann.communicate(timeout=240)
		check(ann.returncode == 0, f"qz ended with {ann.returncode}: {err}")
		lines = out.splitlines()
		expected = ["Customers: 3", "Ada <ada@example.com>", "Brian <brian@example.com> (inactive)", "Chloe <chloe@example.com>",
			"Active: 2", "Hostile: 0", "First by name, descending: Chloe", "Locked: True", "Locked after: False"]
		for line in expected:
			check(line in lines, f"{line!r} in the client's output: {lines}")
		held = [line for line in lines if line.startswith("Held by: ")]
		check(held and held[0].startswith("Held by: bob / qzapp engine steps / ") and not held[0].endswith("/ "), f"the holder, its task and machine named: {held}")
		bob_out, _ = bob.communicate(timeout=240)
		rows = [json.loads(line) for line in bob_out.splitlines() if line.strip()][1:]
		loads = [row for row in rows if row.get("op") == "load"]
		check(len(loads) == 2 and loads[0].get("error") == 0 and loads[0].get("state") == 1, f"bob held the record: {loads[:1]}")
		check(len(loads) == 2 and str(loads[1].get("values", {}).get(str(NAME))) == "Ada by ann", f"bob reads A's save: {loads[1:]}")

		check(sql("SELECT group_concat(f2, ',') FROM (SELECT f2 FROM t1 ORDER BY rowid); PRAGMA integrity_check;") == ["Ada by ann,Brian,Chloe", "ok"],
			f"the server's file: {sql('SELECT rowid, f2 FROM t1;')}")
		copies = [os.path.relpath(path, cache) for path in glob.glob(os.path.join(cache, "**", "*"), recursive=True) if os.path.isfile(path)]
		check(any(path.endswith("Shop.QzB") for path in copies) and any(path.endswith(".QzCatalog") for path in copies), f"the cache's copies: {copies}")
		check(not any(path.endswith(".QzD") for path in copies), f"no data file in the cache: {copies}")

		# A second run deletes the first's customers and makes its own three; no one holds
		# a record now.
		for name in ("b_holds", "b_released"):
			open(os.path.join(flags, name), "w").close()
		again = run_qz(links["ann"], cache)
		out, err = again.communicate(timeout=240)
		check(again.returncode == 0 and "Customers: 3" in out.splitlines() and "Locked: False" in out.splitlines(), f"the second run: {again.returncode} {out} {err}")
		check(sql("SELECT count(*), min(rowid) >= 3 FROM t1;") == ["3|1"], f"the second run's rows: {sql('SELECT rowid, f2 FROM t1;')}")

		# A killed (kill -9) inside a transaction of 1,000 saves: its twin cancels it when the
		# connection drops, and bob saves at once beside none of A's.
		open(os.path.join(flags, "kill_me"), "w").close()
		killed = run_qz(links["ann"], cache)
		check(wait_for(lambda: os.path.exists(os.path.join(flags, "in_transaction")), 240), "A reaches the end of its saves")
		killed.kill()
		killed.wait(timeout=30)
		with open(steps, "w") as handle:
			json.dump([{"op": "save", "table": CUSTOMERS, "values": {"1": 90000, str(NAME): "after"}},
				{"op": "query", "table": CUSTOMERS, "criteria": [[1, NAME, 1, "lost"]]}], handle)
		after = subprocess.run([QZAPP, "remote", links["bob"], "--password-file", passwords["bob"], "--engine", steps],
			capture_output=True, text=True, timeout=240, env=dict(os.environ, XDG_CACHE_HOME=os.path.join(folder, "cache-bob")))
		rows = [json.loads(line) for line in after.stdout.splitlines() if line.strip()][2:]
		check(len(rows) == 2 and rows[0].get("error") == 0 and rows[1].get("count") == 0, f"bob saves at once and finds none of A's: {rows}")
		check(sql("SELECT count(*), sum(f2 = 'lost') FROM t1; PRAGMA integrity_check;") == ["4|0", "ok"], f"the file after the kill: {sql('SELECT count(*) FROM t1;')}")
	finally:
		stop_server(server)

finish()
