#!/usr/bin/env python3
"""qzform run --app on inputs bound to fields of the table's current record: typed date, number
and text are stored in the row (checked with sqlite3) and shown through their display formats,
a check box on a boolean field stores True; a drop-down bound to an array the form method fills
lists its elements and chooses the current element; a code another order holds in the unique
Code field is refused with its alert and not stored.

  qzform_fields_checks.py QZAPP QZFORM FIXTURE
"""
import json
import os
import sqlite3
import subprocess
import sys
import tempfile

QZAPP, QZFORM, FIXTURE = sys.argv[1], sys.argv[2], sys.argv[3]
failures = []


def check(condition, message):
	if not condition:
		failures.append(message)


with tempfile.TemporaryDirectory() as work:
	built = subprocess.run([QZAPP, "build", FIXTURE, work], capture_output=True, text=True)
	if built.returncode != 0:
		print(built.stderr)
		sys.exit(1)
	app = os.path.join(work, "Fields.qzbase", "Fields.QzB")
	data = os.path.join(work, "Fields.qzbase", "Fields.QzD")
	steps = [{"text": "2024-12-31T00:00:00"}, {"key": "Tab"}, {"text": "-1234.5"}, {"key": "Tab"}, {"text": "AB123"}, {"key": "Tab"},
		{"click": "Shipped"}, {"click": "OK"}]
	script = os.path.join(work, "script.json")
	with open(script, "w") as out:
		json.dump(steps, out)
	result = subprocess.run([QZFORM, "run", "--app", app, "--table", "Orders", "--add", "Forms/Order.json", script], capture_output=True, text=True)
	check(result.returncode == 0, f"run exited {result.returncode}: {result.stderr}")
	lines = [json.loads(line) for line in result.stdout.splitlines() if line.strip()]
	end = lines[-1] if lines else {}
	changes = [l["object"] for l in lines if l.get("event") == "onDataChange"]
	check(changes == ["Placed", "Amount", "Code"], f"data changes {changes}")
	check(end.get("saved") is True, f"end {end}")
	texts = end.get("texts", {})
	check(texts.get("Placed") == "December 31, 2024", f"date shown as {texts.get('Placed')!r}")
	check(texts.get("Amount") == "(1,234.50)", f"number shown as {texts.get('Amount')!r}")
	check(texts.get("Code") == "AB-123", f"text shown as {texts.get('Code')!r}")
	with sqlite3.connect(data) as db:
		rows = db.execute("select f2, f3, f4, f5 from t1").fetchall()
	check(len(rows) == 1, f"rows {rows}")
	if rows:
		placed, amount, shipped, code = rows[0]
		check(str(placed).startswith("2024-12-31"), f"stored date {placed!r}")
		check(amount == -1234.5, f"stored amount {amount!r}")
		check(shipped == 1, f"stored shipped {shipped!r}")
		check(code == "AB123", f"stored code {code!r}")

	# The drop-down on the array: a click opens the list, row 3 chooses "blue".
	with open(script, "w") as out:
		json.dump([{"click": "Colors"}, {"choose": 3}], out)
	result = subprocess.run([QZFORM, "run", "--app", app, "--table", "Orders", "--add", "Forms/Order.json", script], capture_output=True, text=True)
	check(result.returncode == 0, f"run exited {result.returncode}: {result.stderr}")
	lines = [json.loads(line) for line in result.stdout.splitlines() if line.strip()]
	end = lines[-1] if lines else {}
	changes = [l["object"] for l in lines if l.get("event") == "onDataChange"]
	check(changes == ["Colors"], f"drop-down changes {changes}")
	check(end.get("values", {}).get("Colors") == 3, f"drop-down value {end.get('values')}")

	# Code is unique: another order typing the code the first one holds gets the alert once,
	# its Code is not written (no onDataChange) and the focus stays there; another code then
	# goes in and the order saves.
	with open(script, "w") as out:
		json.dump([{"key": "Tab"}, {"key": "Tab"}, {"text": "AB123"}, {"key": "Tab"},
			{"select": [0, 5]}, {"text": "CD456"}, {"key": "Tab"}, {"click": "OK"}], out)
	result = subprocess.run([QZFORM, "run", "--app", app, "--table", "Orders", "--add", "Forms/Order.json", script], capture_output=True, text=True)
	check(result.returncode == 0, f"run exited {result.returncode}: {result.stderr}")
	alert = "The value of the field Code is already used by another record."
	check(result.stderr.count(alert) == 1, f"the unique field's alert: {result.stderr}")
	lines = [json.loads(line) for line in result.stdout.splitlines() if line.strip()]
	end = lines[-1] if lines else {}
	changes = [l["object"] for l in lines if l.get("event") == "onDataChange"]
	check(changes == ["Code"], f"data changes of the refused and the new code {changes}")
	check(end.get("saved") is True and end.get("values", {}).get("Code") == "CD456", f"end {end}")
	with sqlite3.connect(data) as db:
		codes = [r[0] for r in db.execute("select f5 from t1 order by rec")]
	check(codes == ["AB123", "CD456"], f"stored codes {codes}")

if failures:
	print("\n".join(failures))
	sys.exit(1)
print("qzform fields checks passed")
