#!/usr/bin/env python3
"""ODBC results into an array list box, from the methods of a dialog form (the Results
fixture) as qzform run --dialog runs them, against the DSN "shop" of a temporary ODBC
configuration on the SQLite ODBC driver. A statement whose one target is the process variable
the list box shows fills the list box: one column more than the form's made for a third result
column, the headers titled by the result, the cells what sqlite3 prints for the same query; rows
loaded in two steps follow one another; a statement without result columns gives one column
titled "Rows count" holding the count of changed rows; a local variable or a process variable
no list box shows takes the value and leaves the list box alone. A Begin SQL block on the
application's own data and the local SQL login's statement fill the list box the same way.

  odbc_listbox_checks.py QZAPP QZFORM FIXTURE      (exit 77: no SQLite ODBC driver)
"""
import glob
import json
import os
import sqlite3
import subprocess
import sys
import tempfile

QZAPP, QZFORM, FIXTURE = sys.argv[1], sys.argv[2], sys.argv[3]
failures = []

drivers = glob.glob("/usr/lib/*/odbc/libsqlite3odbc.so") + glob.glob("/usr/lib/odbc/libsqlite3odbc.so")
if not drivers:
	print("no SQLite ODBC driver is installed (libsqliteodbc): skipped")
	sys.exit(77)


def check(label, actual, expected):
	if actual != expected:
		failures.append(f"{label}: {actual!r}, expected {expected!r}")


def run_button(work, app, button):
	script = os.path.join(work, "script.json")
	with open(script, "w") as out:
		json.dump([{"click": button}], out)
	result = subprocess.run([QZFORM, "run", "--app", app, "--dialog", "Forms/Results.json", script], capture_output=True, text=True)
	check(f"{button}: exit", result.returncode, 0)
	lines = [json.loads(line) for line in result.stdout.splitlines() if line.startswith("{")]
	report = lines[-1] if lines else {}
	listbox = report.get("listboxes", {}).get("lb", {})
	return report.get("values", {}).get("Log"), listbox.get("columns"), listbox.get("titles")


def sqlite_columns(database, query):
	"""The query's result as sqlite3 prints it, column by column."""
	out = subprocess.run(["sqlite3", "-batch", "-separator", "\t", database, query], capture_output=True, text=True, check=True).stdout
	rows = [line.split("\t") for line in out.splitlines()]
	return [list(column) for column in zip(*rows)] if rows else []


with tempfile.TemporaryDirectory() as work:
	database = os.path.join(work, "shop.db")
	cities = ["Lyon", "Nantes", "Lille", "Brest", ""]
	with sqlite3.connect(database) as db:
		db.execute("CREATE TABLE customers (name varchar(40), city varchar(40), total integer)")
		db.executemany("INSERT INTO customers VALUES (?, ?, ?)", [(f"Cüstomer {k:02d}", cities[k % 5], (k * 37) % 50) for k in range(1, 31)])
	with open(os.path.join(work, "odbcinst.ini"), "w") as out:
		out.write(f"[SQLite3]\nDriver={drivers[0]}\n")
	with open(os.path.join(work, "odbc.ini"), "w") as out:
		out.write(f"[shop]\nDriver=SQLite3\nDatabase={database}\n")
	os.environ["ODBCSYSINI"] = work
	# The SQLite ODBC driver keeps blocks of each connection it never frees: the runs that use
	# it are not checked for leaks.
	os.environ["ASAN_OPTIONS"] = os.environ.get("ASAN_OPTIONS", "") + ":detect_leaks=0"
	os.environ["ODBCINI"] = os.path.join(work, "odbc.ini")

	built = subprocess.run([QZAPP, "build", FIXTURE, os.path.join(work, "app")], capture_output=True, text=True)
	if built.returncode != 0:
		print(built.stderr)
		sys.exit(1)
	app = os.path.join(work, "app", "Results.qzbase", "Results.QzB")

	# The whole result: three columns (the third one added), titled by the result.
	log, columns, titles = run_button(work, app, "Load")
	check("Load: log", log, "1 1 3 30 True;")
	check("Load: titles", titles, ["name", "city", "total"])
	check("Load: cells against sqlite3", columns, sqlite_columns(database, "SELECT name, city, total FROM customers ORDER BY name"))

	# Two rows, then the rest after them.
	query = "SELECT name, city FROM customers WHERE total > 10 ORDER BY total DESC"
	expected = sqlite_columns(database, query)
	log, columns, titles = run_button(work, app, "Steps")
	check("Steps: titles", titles, ["name", "city"])
	check("Steps: log", log, f"2 {expected[0][1]} False {len(expected[0])} True;")
	check("Steps: cells against sqlite3", columns, expected)

	# An UPDATE: "Rows count", one row, the count of the customers of Lyon; the change is on
	# the file.
	lyon = int(sqlite_columns(database, "SELECT count(*) FROM customers WHERE city = 'Lyon'")[0][0])
	totals = sqlite_columns(database, "SELECT total FROM customers WHERE city = 'Lyon' ORDER BY name")[0]
	log, columns, titles = run_button(work, app, "Update")
	check("Update: log", log, "1 1;")
	check("Update: title", titles[:1] if titles else None, ["Rows count"])
	check("Update: the count", columns[0] if columns else None, [str(lyon)])
	check("Update: the rows changed", sqlite_columns(database, "SELECT total FROM customers WHERE city = 'Lyon' ORDER BY name")[0], [str(int(t) + 1) for t in totals])

	# Variables no list box shows take the values; the list box keeps its own rows.
	maximum = sqlite_columns(database, "SELECT max(total) FROM customers")[0][0]
	log, columns, titles = run_button(work, app, "Others")
	check("Others: titles", titles, ["First", "Second"])
	check("Others: log", log, f"30 {maximum} 2 before1;")
	check("Others: the list box", columns, [["before1", "before2"], ["x", "y"]])

	# SQL on the application's own data: a Begin SQL block, then the local login's statement,
	# whose one target is lbRows; the cells what sqlite3 reads in the data file (Notes is t1,
	# ID f1, Label f2).
	data_files = glob.glob(os.path.join(work, "app", "**", "*.QzD"), recursive=True)
	collations = glob.glob(os.path.join(os.path.dirname(os.path.dirname(QZAPP)), "**", "libqzcollation.so"), recursive=True)

	def data_columns(query):
		if len(data_files) != 1 or not collations:
			return f"no data file {data_files} or collation extension {collations}"
		out = subprocess.run(["sqlite3", "-batch", "-readonly", "-separator", "\t", "-cmd", ".load " + collations[0], data_files[0], query], capture_output=True, text=True).stdout
		rows = [line.split("\t") for line in out.splitlines()]
		return [list(column) for column in zip(*rows)] if rows else []

	log, columns, titles = run_button(work, app, "Block")
	data_files = glob.glob(os.path.join(work, "app", "**", "*.QzD"), recursive=True)
	check("Block: log", log, "1 2;")
	check("Block: titles", titles, ["ID", "Label"])
	expected = data_columns("SELECT f1, f2 FROM t1 WHERE f1 > 4 ORDER BY f1 DESC")
	check("Block: cells against sqlite3", columns, expected)
	check("Block: rows", len(expected[0]) if isinstance(expected, list) and expected else None, 8)

	log, columns, titles = run_button(work, app, "Login")
	check("Login: log", log, "1 1 2 True;")
	check("Login: titles", titles, ["Label", "ID"])
	check("Login: cells against sqlite3", columns, data_columns("SELECT f2, f1 FROM t1 ORDER BY f1"))

if failures:
	for failure in failures:
		print("FAIL", failure)
	sys.exit(1)
print("odbc_listbox_checks: all passed")
