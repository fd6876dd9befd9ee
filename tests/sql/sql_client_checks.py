#!/usr/bin/env python3
"""SQL on a client of an application server: its SQL is the server's, whose SQL server offers
no service, so nothing runs on the client's side of the engine.

qzserver serves the shop; ann's headless `qz ann.QzLink` runs a Begin SQL block, Query by SQL,
a script file and a login to ";DBQz_SQL_LOCAL;" at its start. Each is refused with its error
(1009 'SQLS' for the block and the query, -10513 for the script, 1006 'SQCO' for the login)
and OK 0, and sqlite3 finds the server's file as it was.

Usage: sql_client_checks.py QZSERVER QZAPP QZ EXAMPLES/shop
"""
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "network"))
from checklib import check, finish, make_users, start_server, stop_server  # noqa: E402

QZSERVER, QZAPP, QZ, SHOP = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4]

START = """error_method_set("Catch")
sql_block_begin
INSERT INTO Customers (ID, Name) VALUES (9901, 'from the client')
sql_block_end
event_log_write(1;"Block: "+value_to_text(OK))
query_with_sql([Customers];"ID > 0")
event_log_write(1;"Query: "+value_to_text(OK))
sql_script_file_execute("{script}";0)
event_log_write(1;"Script: "+value_to_text(OK))
sql_data_source_login(";DBQz_SQL_LOCAL;";"";"")
event_log_write(1;"Login: "+value_to_text(OK))
"""

CATCH = """array_declare_long($codes;0)
array_declare_text($components;0)
array_declare_text($texts;0)
error_stack_to_arrays($codes;$components;$texts)
$t:=""
For ($i;1;array_size($codes))
	$t:=$t+value_to_text($codes{$i})+"/"+$components{$i}+" "
End for
event_log_write(1;"Error: "+$t)
"""

with tempfile.TemporaryDirectory(prefix="sql-client-checks-") as folder:
	source = os.path.join(folder, "src")
	shutil.copytree(SHOP, source)
	os.remove(os.path.join(source, "expected.txt"))
	script = os.path.join(folder, "fill.sql")
	with open(script, "w") as handle:
		handle.write("INSERT INTO Customers (ID, Name) VALUES (9902, 'script');\n")
	with open(os.path.join(source, "database", "onStartup.qzm"), "w") as handle:
		handle.write(START.replace("{script}", script))
	with open(os.path.join(source, "methods", "Catch.qzm"), "w") as handle:
		handle.write(CATCH)
	subprocess.run([QZAPP, "build", source, folder], check=True, stdout=subprocess.DEVNULL)
	app = os.path.join(folder, "Shop.qzbase", "Shop.QzB")
	users, passwords = make_users(folder)
	server, address, port, pin = start_server(QZSERVER, folder, app, users, os.path.join(folder, "status.json"))
	data = [os.path.join(root, name) for root, _, names in os.walk(os.path.join(folder, "Shop.qzbase")) for name in names if name.endswith(".QzD")][0]
	collations = os.path.join(os.path.dirname(QZSERVER), "platform", "engine", "extension", "libqzcollation.so")

	def sql(statement):
		run = subprocess.run(["sqlite3", "-batch", "-readonly", "-cmd", ".load " + collations, data, statement], capture_output=True, text=True, timeout=60)
		return run.stdout.splitlines() if run.returncode == 0 else ["failed: " + run.stderr.strip()]

	before = sql("SELECT count(*) FROM t1;")
	link = os.path.join(folder, "ann.QzLink")
	with open(link, "w") as handle:
		handle.write(f'<?xml version="1.0" encoding="UTF-8"?>\n<database_shortcut is_remote="true" server_path="{address}" '
			f'server_database_name="Shop" user_name="ann" password="secret" server_certificate_sha256="{pin}"/>\n')
	try:
		environment = dict(os.environ, XDG_CACHE_HOME=os.path.join(folder, "cache-ann"), XDG_STATE_HOME=os.path.join(folder, "state"))
		environment.pop("QZ_DISPLAY", None)
		ann = subprocess.run([QZ, link], capture_output=True, text=True, env=environment, timeout=240)
		check(ann.returncode == 0, f"qz ended with {ann.returncode}: {ann.stderr[-600:]}")
		said = [line for line in ann.stdout.splitlines() if line.startswith(("Error: ", "Block: ", "Query: ", "Script: ", "Login: "))]
		check(said == ["Error: 1009/SQLS ", "Error: 1009/SQLS ", "Block: 0", "Error: 1009/SQLS ", "Query: 0", "Error: -10513/QzRT ", "Script: 0",
			"Error: 1006/SQCO ", "Login: 0"], f"each is refused with its error: {said} {ann.stdout[-800:]}")
		check(sql("SELECT count(*) FROM t1 WHERE f1 > 9900; PRAGMA integrity_check;") == ["0", "ok"], "the server's file has no row of the client's")
		check(sql("SELECT count(*) FROM t1;") == before, "nor lost any")
	finally:
		stop_server(server)

finish()
