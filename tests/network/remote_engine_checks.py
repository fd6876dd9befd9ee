#!/usr/bin/env python3
"""Two clients' records on a server, checked from outside as a user runs them.

qzserver serves the shop example; two `qzapp remote --engine` clients, ann (A) and bob (B),
work on its Customers (1 ID, unique; 2 Name): A makes 1,000 customers in one transaction,
queries, sorts and walks them, and sqlite3 on the server's data file counts them and finds the
file sound, while A's cache folder holds the structure copy and no data file; A's remote database
(`--tables`) copies the server's catalog into that folder and counts each table's records as
sqlite3 does. A record A holds
for writing is B's to read only, naming ann; once A releases it B saves it; B's duplicate ID is
refused; a query for "x' OR 1=1 --" finds nothing. A killed (kill -9) inside a transaction of
1,000 saves leaves the server's count as it was, and B then saves at once. A foreign client's
hostile bodies after its login (a batch of 2^31-1 records, a selection of 10^9 numbers in 40
bytes, a text past the body) are each refused with -9991 and its next request is served. The server killed
while B saves one record after another gives B's next saves the closed connection's error at once; after a
restart sqlite3 finds the file sound with every save B was told succeeded.

Usage: remote_engine_checks.py QZSERVER QZAPP EXAMPLES/shop
"""
import glob
import json
import os
import signal
import struct
import subprocess
import sys
import tempfile
import uuid

from checklib import Client, check, finish, make_users, start_server, stop_server, wait_for, write_links

QZSERVER, QZAPP, SHOP = sys.argv[1], sys.argv[2], sys.argv[3]
CUSTOMERS, ID, NAME = 1, 1, 2
AND, EQUAL, GREATER = 1, 1, 15
DUPLICATE_KEY, RECORD_LOCKED = 1115, 1066


with tempfile.TemporaryDirectory(prefix="remote-engine-checks-") as folder:
	subprocess.run([QZAPP, "build", SHOP, folder], check=True, stdout=subprocess.DEVNULL)
	app = os.path.join(folder, "Shop.qzbase", "Shop.QzB")
	users, passwords = make_users(folder)
	server, address, port, pin = start_server(QZSERVER, folder, app, users, os.path.join(folder, "status.json"))
	data_files = glob.glob(os.path.join(folder, "Shop.qzbase", "**", "*.QzD"), recursive=True)
	check(len(data_files) == 1, f"the served data file: {data_files}")
	data = data_files[0]

	# The sqlite3 tool with the engine's collations, which its text indexes need.
	collations = os.path.join(os.path.dirname(QZSERVER), "platform", "engine", "extension", "libqzcollation.so")

	def sql(statement):
		run = subprocess.run(["sqlite3", "-batch", "-readonly", "-cmd", ".load " + collations, data, statement], capture_output=True, text=True, timeout=60)
		return run.stdout.splitlines() if run.returncode == 0 else ["failed: " + run.stderr.strip()]

	def customers():
		count, integrity = (sql("SELECT count(*) FROM t1; PRAGMA integrity_check;") + ["", ""])[:2]
		return int(count) if count.isdigit() else count, integrity

	links = write_links(folder, address, pin, ("ann", "bob"))

	def client(name, steps, tag):
		path = os.path.join(folder, f"{tag}.json")
		with open(path, "w") as handle:
			json.dump(steps, handle)
		environment = dict(os.environ, XDG_CACHE_HOME=os.path.join(folder, "cache-" + name))
		return subprocess.Popen([QZAPP, "remote", links[name], "--password-file", passwords[name], "--engine", path],
			stdout=subprocess.PIPE, text=True, env=environment)

	def lines(process):
		out, _ = process.communicate(timeout=240)
		check(process.returncode == 0, f"exit status {process.returncode}")
		rows = [json.loads(line) for line in out.splitlines() if line.strip()]
		check(len(rows) > 1 and rows[1] == {"op": "open", "error": 0}, f"the remote base opens: {rows[1:2]}")
		return (rows[0] if rows else {}), rows[2:]

	def flag(name):
		return os.path.join(folder, name)

	try:
		rows_before, _ = customers()
		saves = [{"op": "save", "table": CUSTOMERS, "values": {str(ID): 1000 + i, str(NAME): f"customer {i % 10}"}} for i in range(1000)]
		opening, steps = lines(client("ann", [{"op": "begin"}, *saves, {"op": "commit"}, {"op": "count", "table": CUSTOMERS},
			{"op": "query", "table": CUSTOMERS, "criteria": [[AND, NAME, EQUAL, "x' OR 1=1 --"]]},
			{"op": "query", "table": CUSTOMERS, "criteria": [[AND, NAME, EQUAL, "customer 7"], [AND, ID, GREATER, 1990]]},
			{"op": "query", "table": CUSTOMERS, "criteria": [[AND, ID, GREATER, 999]]},
			{"op": "sort", "table": CUSTOMERS, "keys": [[ID, False]]},
			{"op": "walk", "table": CUSTOMERS, "field": ID}], "create"))
		check(steps[0] == {"op": "begin", "error": 0, "level": 1}, f"the transaction starts: {steps[0]}")
		failed = [(i, s) for i, s in enumerate(steps[1:1001]) if s["error"] != 0]
		check(not failed, f"1,000 saves: {failed[:3]}")
		check(steps[1001] == {"op": "commit", "error": 0, "level": 0}, f"the commit: {steps[1001]}")
		check(steps[1002]["count"] == rows_before + 1000, f"the count after: {steps[1002]} ({rows_before} before)")
		check(steps[1003]["count"] == 0, f"the quoted text finds nothing: {steps[1003]}")
		check(steps[1004]["count"] == 1, f"customer 7 above 1990: {steps[1004]}")
		check(steps[1005]["count"] == 1000, f"the 1,000 made: {steps[1005]}")
		check(steps[1006]["count"] == 1000, f"the sort: {steps[1006]}")
		check((steps[1007]["first"], steps[1007]["last"], steps[1007]["requests"]) == (1999, 1000, 8), f"the walk, 128 a request: {steps[1007]}")
		count, integrity = customers()
		check((count, integrity) == (rows_before + 1000, "ok"), f"sqlite3 on the server's data file: {count} rows, {integrity}")
		cache = opening.get("cache_folder", "")
		check(os.path.isfile(opening.get("structure_file", "")) and not glob.glob(os.path.join(cache, "**", "*.QzD"), recursive=True),
			f"A's cache holds the structure copy and no data file: {os.listdir(cache) if cache else cache}")

		# A's remote database: the server's catalog copied into A's cache, its records the server's.
		run = subprocess.run([QZAPP, "remote", links["ann"], "--password-file", passwords["ann"], "--tables"], capture_output=True, text=True,
			timeout=120, env=dict(os.environ, XDG_CACHE_HOME=os.path.join(folder, "cache-ann")))
		opened = json.loads(run.stdout.splitlines()[0]) if run.returncode == 0 and run.stdout.strip() else {}
		check(run.returncode == 0 and "tables" in opened, f"the remote database opens: {run.returncode} {run.stdout[:300]} {run.stderr[:300]}")
		stored = sorted(int(name[1:]) for name in sql("SELECT name FROM sqlite_master WHERE type = 'table' AND name GLOB 't[0-9]*';"))
		listed = {table["number"]: table for table in opened.get("tables", [])}
		check(sorted(listed) == stored, f"the catalog's tables are the data file's: {sorted(listed)} vs {stored}")
		check(listed.get(CUSTOMERS, {}).get("name") == "Customers" and listed[CUSTOMERS].get("records") == rows_before + 1000,
			f"Customers counted on the server: {listed.get(CUSTOMERS)}")
		for number, table in listed.items():
			counted = sql(f"SELECT count(*) FROM t{number};")
			check([str(table.get("records"))] == counted, f"table {number}'s count: {table} vs {counted}")
		catalog = opened.get("catalog_file", "")
		check(os.path.dirname(catalog) == cache and os.path.isfile(catalog) and not glob.glob(os.path.join(cache, "**", "*.QzD"), recursive=True),
			f"the catalog copy is in A's cache, with no data file: {catalog} {os.listdir(cache) if cache else cache}")

		# Locks between the two clients, met through flag files.
		record = steps[1004]["records"][0]
		a = client("ann", [{"op": "load", "table": CUSTOMERS, "record": record, "write": True}, {"op": "touch", "path": flag("a-holds")},
			{"op": "wait_file", "path": flag("b-refused")}, {"op": "release", "table": CUSTOMERS, "record": record},
			{"op": "touch", "path": flag("a-released")}], "a-locks")
		b = client("bob", [{"op": "wait_file", "path": flag("a-holds")}, {"op": "load", "table": CUSTOMERS, "record": record, "write": True},
			{"op": "save", "table": CUSTOMERS, "record": record, "values": {str(NAME): "by bob"}}, {"op": "touch", "path": flag("b-refused")},
			{"op": "wait_file", "path": flag("a-released")}, {"op": "save", "table": CUSTOMERS, "record": record, "values": {str(NAME): "by bob"}},
			{"op": "save", "table": CUSTOMERS, "values": {str(ID): 1500, str(NAME): "twice"}}], "b-locks")
		_, a_steps = lines(a)
		_, b_steps = lines(b)
		check(a_steps[0].get("state") == 1, f"A holds the record: {a_steps[0]}")
		check(b_steps[1].get("state") == 2 and b_steps[1].get("locker", {}).get("user") == "ann" and b_steps[1]["locker"].get("machine"),
			f"B reads it locked by ann's machine: {b_steps[1]}")
		check(b_steps[2]["error"] == RECORD_LOCKED, f"B's save while A holds it: {b_steps[2]}")
		check(b_steps[5] == {"op": "save", "error": 0, "record": record}, f"B's save once released: {b_steps[5]}")
		check(b_steps[6]["error"] == DUPLICATE_KEY, f"B's duplicate ID: {b_steps[6]}")
		named = sql(f"SELECT f2 FROM t1 WHERE rowid = {int(record)}; SELECT count(*) FROM t1 WHERE f2 = 'twice';")
		check(named == ["by bob", "0"], f"the file holds B's save and no duplicate: {named}")

		# A killed inside a transaction: its twin cancels it when the connection drops.
		count_before, _ = customers()
		killed = client("ann", [{"op": "begin"}, *[{"op": "save", "table": CUSTOMERS, "values": {str(ID): 5000 + i, str(NAME): "lost"}} for i in range(1000)],
			{"op": "touch", "path": flag("a-in-transaction")}, {"op": "wait_file", "path": flag("never")}], "killed")
		check(wait_for(lambda: os.path.exists(flag("a-in-transaction")), 240), "A reaches the end of its saves")
		killed.send_signal(signal.SIGKILL)
		killed.wait(timeout=30)
		_, after = lines(client("bob", [{"op": "save", "table": CUSTOMERS, "values": {str(ID): 9000, str(NAME): "after"}},
			{"op": "query", "table": CUSTOMERS, "criteria": [[AND, NAME, EQUAL, "lost"]]}], "after-kill"))
		check(after[0]["error"] == 0 and after[1]["count"] == 0, f"B saves at once and finds none of A's: {after}")
		count, integrity = customers()
		check((count, integrity) == (count_before + 1, "ok"), f"the count as before A, with B's one: {count} vs {count_before}, {integrity}")

		# Hostile engine bodies from a client of our own after its login.
		raw = Client(QZAPP, address, pin, "bob", passwords["bob"])
		twin = uuid.uuid4().bytes

		def ask(code, body):
			return raw.tell(f"request {code} {(twin + body).hex()}")

		opened = ask(10001, struct.pack("<i", 7) + b"hostile")
		check(opened.get("status") == 0, f"the foreign client's twin opens: {opened}")
		hostile = {
			"a batch of 2^31-1 records": (10012, struct.pack("<ii", CUSTOMERS, 0x7FFFFFFF)),
			"a selection of 10^9 numbers in 40 bytes": (10022, struct.pack("<ii", CUSTOMERS, 10**9) + bytes(32)),
			"a text past the body": (10013, struct.pack("<iiii", CUSTOMERS, -3, 1, NAME) + struct.pack("<HBi", 10, 0, 0x7FFFFFFF) + b"x"),
		}
		for what, (code, body) in hostile.items():
			refused = ask(code, body)
			counted = ask(10010, struct.pack("<i", CUSTOMERS))
			check(refused.get("status") == -9991, f"{what} refused: {refused}")
			check(counted.get("status") == 0 and len(counted.get("body_hex", "")) == 16, f"the next request after {what} served: {counted}")
		raw.close()

		# The server killed under B's saves.
		looping = client("bob", [*[{"op": "save", "table": CUSTOMERS, "values": {str(ID): 20000 + i, str(NAME): "loop"}} for i in range(50)],
			{"op": "touch", "path": flag("b-saving")},
			*[{"op": "save", "table": CUSTOMERS, "values": {str(ID): 20050 + i, str(NAME): "loop"}} for i in range(3000)]], "b-loop")
		check(wait_for(lambda: os.path.exists(flag("b-saving")), 240), "B saves")
		server.send_signal(signal.SIGKILL)
		server.wait(timeout=30)
		out, _ = looping.communicate(timeout=240)
		saves = [json.loads(line) for line in out.splitlines()[2:] if '"save"' in line]
		told = sum(1 for s in saves if s["error"] == 0)
		errors = sorted({s["error"] for s in saves if s["error"] != 0})
		# -10001: the connection closed; every save after the first failure fails at once.
		check(told >= 50 and errors == [-10001] and len(saves) == 3050, f"B's saves after the kill fail with the closed connection's error: {told} saved, errors {errors}")
		server, address, port, pin = start_server(QZSERVER, folder, app, users, os.path.join(folder, "status.json"))
		rows = sql("PRAGMA integrity_check; SELECT count(*) FROM t1 WHERE f2 = 'loop';")
		check(rows[0] == "ok" and told <= int(rows[1]) <= told + 1, f"after the restart: {rows}, {told} saves told done")
	finally:
		stop_server(server)

finish()
