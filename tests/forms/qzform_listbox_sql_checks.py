#!/usr/bin/env python3
"""qzform listbox --sql: a query's result loaded into an array list box of two columns. Four
result columns add two columns named from "sql_column" and "sql_header" by position (a name the
form holds already taking the stem's next free number), titled from the result, their arrays equal to
what `sqlite3 -json` prints; a one-column result then hides the other columns and sizes every
array to its rows; a column mixing a text, a real and NULL keeps all three rows; a column whose
first value is a real becomes a real array; a PNG BLOB becomes a picture, other bytes stay a
BLOB; a query that does not run fails.

  qzform_listbox_sql_checks.py QZFORM FIXTURES
"""
import base64
import json
import os
import sqlite3
import subprocess
import sys
import tempfile

QZFORM, FIXTURES = sys.argv[1], sys.argv[2]
FORM = os.path.join(FIXTURES, "sql.json")
failures = 0

# A 1x1 PNG.
PNG = base64.b64decode("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==")


def check(label, actual, expected):
	global failures
	if actual != expected:
		print(f"FAIL {label}: {actual!r}, expected {expected!r}")
		failures += 1


def listbox(database, *queries, vars_path=None, expect_ok=True):
	args = [QZFORM, "listbox", FORM, "lb", "--elements"]
	for query in queries:
		args += ["--sql", database, query]
	if vars_path:
		args[4:4] = ["--vars", vars_path]
	run = subprocess.run(args, capture_output=True, text=True)
	if not expect_ok:
		return run
	if run.returncode != 0:
		print(f"FAIL qzform listbox --sql {queries}: exit {run.returncode}: {run.stderr.strip()}")
		sys.exit(1)
	return json.loads(run.stdout)


def sqlite_json(database, query):
	run = subprocess.run(["sqlite3", "-json", database, query], capture_output=True, text=True, check=True)
	return json.loads(run.stdout) if run.stdout.strip() else []


with tempfile.TemporaryDirectory() as work:
	database = os.path.join(work, "t.db")
	with sqlite3.connect(database) as db:
		db.execute("CREATE TABLE t (a TEXT, b INTEGER, c REAL, d TEXT)")
		db.executemany("INSERT INTO t VALUES (?, ?, ?, ?)", [("one", 1, 1.25, "x"), ("two", 22, -3.5, "y"), ("three", 333, 0.0, "z")])
		db.execute("CREATE TABLE mixed (v)")
		db.executemany("INSERT INTO mixed VALUES (?)", [("x",), (1.5,), (None,)])
		db.execute("CREATE TABLE reals (v)")
		db.executemany("INSERT INTO reals VALUES (?)", [(2.5,), ("7",), (None,)])
		db.execute("CREATE TABLE blobs (p BLOB, q BLOB)")
		db.execute("INSERT INTO blobs VALUES (?, ?)", (PNG, b"\x00\x01\x02"))
	vars_path = os.path.join(work, "vars.json")
	with open(vars_path, "w") as out:
		json.dump({"arrFirst": ["a", "b"], "arrSecond": ["c", "d"]}, out)

	query = "SELECT a, b, c, d FROM t"
	box = listbox(database, query, vars_path=vars_path)
	columns = box["columns"]
	check("four columns", len(columns), 4)
	check("all shown", [c["visible"] for c in columns], [True] * 4)
	check("column names", [c["name"] for c in columns], ["colFirst", "colSecond", "sql_column3", "sql_column4"])
	check("header names", [c["header"] for c in columns], ["hFirst", "hSecond", "sql_header3", "sql_header4"])
	check("footer names", [c["footer"][:10] for c in columns[2:]], ["sql_footer", "sql_footer"])
	check("rows", box["rows"], 3)
	expected = sqlite_json(database, query)
	keys = ["a", "b", "c", "d"]
	check("arrays against sqlite3 -json", [col["elements"] for col in box["elements"]], [[row[k] for row in expected] for k in keys])
	# The arrays' kinds: the first text array as the values file made it, 64-bit integers,
	# reals, and the new column's text array, which texts keep.
	check("array kinds", [col["kind"] for col in box["elements"]], [34, 26, 14, 18])
	check("titles", box["titles"], keys)

	# Then six columns: two more, at 5 and 6; "sql_header6" is the name of a text object of the
	# form, so that header takes the stem's first free number from the form's counter.
	box = listbox(database, query, "SELECT a, b, c, d, a || d, b * 2 FROM t", vars_path=vars_path)
	check("six columns: names", [c["name"] for c in box["columns"]][4:], ["sql_column5", "sql_column6"])
	check("six columns: headers", [c["header"] for c in box["columns"]][4:], ["sql_header5", "sql_header1"])
	check("six columns: the last array", box["elements"][5]["elements"], [2, 44, 666])

	# The same list box then given one column: four columns, three hidden; every array sized
	# to the second result's rows.
	box = listbox(database, query, "SELECT a FROM t WHERE b > 1", vars_path=vars_path)
	check("then one column: columns kept", len(box["columns"]), 4)
	check("then one column: hidden", [c["visible"] for c in box["columns"]], [True, False, False, False])
	check("then one column: rows", box["rows"], 2)
	check("then one column: first array", box["elements"][0]["elements"], ["two", "three"])
	check("then one column: every array sized", [c["array"]["size"] for c in box["columns"]], [2, 2, 2, 2])

	box = listbox(database, "SELECT v FROM mixed")
	check("mixed: rows", box["rows"], 3)
	check("mixed: every row kept", box["elements"][0]["elements"], ["x", "1.5", ""])
	check("mixed: hidden", [c["visible"] for c in box["columns"]], [True, False])
	check("mixed: every array sized", [col["array"]["size"] for col in box["columns"]], [3, 3])
	box = listbox(database, "SELECT v FROM reals")
	check("reals: a real array", box["elements"][0]["kind"], 14)
	check("reals: the text converts", box["elements"][0]["elements"], [2.5, 7.0, 0.0])

	box = listbox(database, "SELECT p, q FROM blobs")
	check("picture", box["elements"][0], {"kind": 19, "elements": [{"picture": len(PNG)}]})
	check("other bytes", box["elements"][1]["kind"], 31)

	run = listbox(database, "SELECT nothing FROM nowhere", expect_ok=False)
	check("a failing query", run.returncode, 1)

print(f"{0 if failures else 1} passed, {failures} failed")
sys.exit(1 if failures else 0)
