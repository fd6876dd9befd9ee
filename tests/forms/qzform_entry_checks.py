#!/usr/bin/env python3
"""qzform run --app as a user runs it, on the fixture application built by qzapp: record input
of a new customer (typed, Tab, OK) dispatches the form events in order and saves the row
(checked with sqlite3); Cancel saves nothing; a page request waits for the end of the method
and onPageChange comes once; "gotoPage?0" and a previous page from page 1 change nothing; a
method's entry_form_accept ends
the entry accepted, the event tests telling the phases apart; a form timer of 30 ticks gives 8 to 10 onTimer runs in 300 ticks, each more than 30 apart.
A mandatory field left empty refuses OK with its alert, and so does a rejection in onValidate; a
method's field focus request and
object_focus_goto move the focus once the click is over; onBeforeKeystroke's keystroke text,
replaced, is what the input takes, and focused_object_variable points to the focused input's
variable (nil before any object has the focus). The shop example, whose start-up method leaves a process of
its own running, takes the same input and the run ends cleanly.

  qzform_entry_checks.py QZAPP QZFORM FIXTURE [SHOP]
"""
import json
import os
import sqlite3
import subprocess
import sys
import tempfile

QZAPP, QZFORM, FIXTURE = sys.argv[1], sys.argv[2], sys.argv[3]
SHOP = sys.argv[4] if len(sys.argv) > 4 else None
failures = []


def check(condition, message):
	if not condition:
		failures.append(message)


def run(work, app, mode, form, steps, table="Customers"):
	script = os.path.join(work, "script.json")
	with open(script, "w") as out:
		json.dump(steps, out)
	args = [QZFORM, "run", "--app", app, f"--{mode}", form, script]
	if mode != "dialog":
		args[4:4] = ["--table", table]
	result = subprocess.run(args, capture_output=True, text=True)
	check(result.returncode == 0, f"run exited {result.returncode}: {result.stderr}")
	# The shop's methods print lines of their own between the JSON lines.
	lines = [json.loads(line) for line in result.stdout.splitlines() if line.startswith("{")]
	return [l for l in lines if "code" in l], (lines[-1] if lines else {})


def names(events):
	return [f"{e['object'] or 'form'} {e['event']}" for e in events]


with tempfile.TemporaryDirectory() as work:
	built = subprocess.run([QZAPP, "build", FIXTURE, work], capture_output=True, text=True)
	if built.returncode != 0:
		print(built.stderr)
		sys.exit(1)
	app = os.path.join(work, "Input.qzbase", "Input.QzB")
	data = os.path.join(work, "Input.qzbase", "Input.QzD")

	def rows():
		with sqlite3.connect(data) as db:
			return db.execute("select f2, f3 from t1 order by f1").fetchall()

	events, end = run(work, app, "add", "Forms/Customer.json", [{"text": "Dupont"}, {"key": "Tab"}, {"text": "dupont@example.com"}, {"click": "OK"}])
	check(names(events) == ["Name onLoad", "Email onLoad", "form onLoad", "Name onGettingFocus", "Name onDataChange", "Name onLosingFocus", "Email onGettingFocus",
		"Email onDataChange", "Email onLosingFocus", "OK onClick", "Name onValidate", "form onValidate", "form onUnload"], f"events {names(events)}")
	check(all(e["method"] and e["serial"] == 1 for e in events), f"methods did not run: {events}")
	check(end.get("endFlags") == 1 and end.get("endingAction") == "accept" and end.get("saved"), f"end {end}")
	check(rows() == [("Dupont", "dupont@example.com")], f"rows {rows()}")

	events, end = run(work, app, "add", "Forms/Customer.json", [{"text": "Half"}, {"click": "Cancel"}])
	check(end.get("endFlags") == 257 and end.get("endingAction") == "cancel" and not end.get("saved"), f"cancel {end}")
	check(names(events)[-1] == "form onUnload", f"cancel events {names(events)}")
	check(rows() == [("Dupont", "dupont@example.com")], f"rows after the cancel {rows()}")

	# Name is mandatory: OK with it empty shows the alert naming the field and its table and
	# keeps the form open; "Ann" typed then is saved.
	events, end = run(work, app, "add", "Forms/Customer.json", [{"click": "OK"}])
	check(end.get("endFlags") == 0 and not end.get("saved") and end.get("alerts") == ['The field "Name" of the table [Customers] is mandatory.'], f"mandatory {end}")
	check("form onValidate" not in names(events), f"validated with the field empty: {names(events)}")
	check(rows() == [("Dupont", "dupont@example.com")], f"rows after the refused accept {rows()}")
	events, end = run(work, app, "add", "Forms/Customer.json", [{"click": "OK"}, {"click": "Name"}, {"text": "Ann"}, {"click": "OK"}])
	check(end.get("endFlags") == 1 and end.get("saved") and len(end.get("alerts", [])) == 1, f"mandatory then typed {end}")
	check(rows() == [("Dupont", "dupont@example.com"), ("Ann", None)], f"rows after Ann {rows()}")

	# Several scripts are as many record inputs in one run: each a new record, its own events and
	# report, the second's cancel saving nothing while the first and third are saved.
	scripts = []
	for i, steps in enumerate([[{"text": "Bea"}, {"click": "OK"}], [{"text": "Half"}, {"click": "Cancel"}], [{"text": "Cyd"}, {"key": "Tab"}, {"text": "c@x.org"}, {"click": "OK"}]]):
		scripts.append(os.path.join(work, f"multi{i}.json"))
		with open(scripts[-1], "w") as out:
			json.dump(steps, out)
	result = subprocess.run([QZFORM, "run", "--app", app, "--table", "Customers", "--add", "Forms/Customer.json"] + scripts, capture_output=True, text=True)
	check(result.returncode == 0, f"several scripts exited {result.returncode}: {result.stderr}")
	lines = [json.loads(line) for line in result.stdout.splitlines() if line.strip()]
	reports = [l for l in lines if "endFlags" in l]
	check([(r["endingAction"], r["saved"]) for r in reports] == [("accept", True), ("cancel", False), ("accept", True)], f"several scripts {reports}")
	check(sum(1 for l in lines if l.get("event") == "onLoad" and l.get("object") is None) == 3, f"form loads {lines}")
	check(rows()[-2:] == [("Bea", None), ("Cyd", "c@x.org")], f"rows after several scripts {rows()}")

	# A form method that rejects the entry in onValidate (field_focus_request with the Email
	# field) keeps the record from being saved; with an email it is saved.
	events, end = run(work, app, "add", "Forms/Guarded.json", [{"text": "Rex"}, {"click": "OK"}])
	check(not end.get("saved"), f"rejected validation saved: {end}")
	events, end = run(work, app, "add", "Forms/Guarded.json", [{"text": "Rex"}, {"key": "Tab"}, {"text": "r@x"}, {"click": "OK"}])
	check(end.get("saved") and rows()[-1] == ("Rex", "r@x"), f"accepted validation: {end} {rows()}")

	# A field's focus request from a button's method: the Email object takes the focus.
	events, end = run(work, app, "add", "Forms/Customer.json", [{"click": "Mail"}, {"text": "m@x"}])
	check(end.get("texts", {}).get("Email") == "m@x" and "Email onGettingFocus" in names(events), f"field focus {end} {names(events)}")

	# onBeforeKeystroke sees each key's text; a replaced text goes on as its keys ("a" as "AA",
	# "x" dropped, "q" as the left arrow); the focus moves by name after the click, and back by
	# the variable.
	events, end = run(work, app, "dialog", "Forms/Keys.json", [{"click": "Code"}, {"text": "axcq!"}, {"click": "Jump"}, {"text": "o"}])
	check(end.get("values", {}).get("Code") == "AA!c" and end.get("values", {}).get("Keys") == "a;x;c;q;!;", f"keystrokes {end}")
	check(end.get("focus") == "Other" and end.get("texts", {}).get("Other") == "o", f"focus by name {end}")
	check(end.get("values", {}).get("Focus") == "none vCode", f"the focused object's variable {end.get('values')}")
	events, end = run(work, app, "dialog", "Forms/Keys.json", [{"click": "Other"}, {"click": "Back"}, {"key": "Home"}])
	check(end.get("focus") == "Code" and end.get("values", {}).get("Keys") == "\u0001;", f"focus by variable {end}")

	events, end = run(work, app, "dialog", "Forms/Pages.json", [{"click": "Go"}, {"click": "Zero"}])
	check(end.get("values", {}).get("Log") == "loaded 1;current 1;changed 3;", f"pages log {end.get('values')}")
	check(names(events).count("form onPageChange") == 1, f"page events {names(events)}")

	# A method accepts the entry; the event tests tell onLoad, onClick and onValidate apart.
	events, end = run(work, app, "dialog", "Forms/Accept.json", [{"click": "Done"}])
	check(end.get("endFlags") == 1 and end.get("endingAction") == "accept", f"accepted by a method: {end}")
	check(end.get("values", {}).get("Log") == "before;during;after;", f"event phases {end.get('values')}")

	events, end = run(work, app, "dialog", "Forms/Timer.json", [{"wait": 300}])
	ticks = [int(t) for t in end.get("values", {}).get("Log", "").split(";") if t]
	gaps = [b - a for a, b in zip(ticks, ticks[1:])]
	# The timer fires once more than 30 ticks have passed since it last fired; the method reads the
	# clock a little after that, a tick or two later on a loaded machine.
	check(8 <= len(ticks) <= 10 and all(g >= 28 for g in gaps), f"timer ticks {ticks}")

# The shop: its start-up method starts the customer list in a process that still waits for its
# user when the input is over; the run ends it before the database closes (it crashed there).
if SHOP:
	with tempfile.TemporaryDirectory() as work:
		built = subprocess.run([QZAPP, "build", SHOP, work], capture_output=True, text=True)
		check(built.returncode == 0, f"shop build: {built.stderr}")
		app = os.path.join(work, "Shop.qzbase", "Shop.QzB")
		events, end = run(work, app, "add", "Forms/Customer.json", [{"text": "Dupont"}, {"key": "Tab"}, {"text": "dupont@example.com"}, {"click": "OK"}])
		check(names(events)[:4] == ["Name onLoad", "Email onLoad", "form onLoad", "Name onGettingFocus"] and names(events)[-1] == "form onUnload", f"shop events {names(events)}")
		check(end.get("endFlags") == 1 and end.get("endingAction") == "accept" and end.get("saved"), f"shop end {end}")
		with sqlite3.connect(os.path.join(work, "Shop.qzbase", "Shop.QzD")) as db:
			found = db.execute("select count(*) from t1 where f2 = 'Dupont' and f3 = 'dupont@example.com'").fetchone()[0]
		check(found == 1, f"shop rows with Dupont: {found}")

		# Each run's start-up makes the three customers afresh: what an input saved is read after it.
		def shop_names():
			with sqlite3.connect(os.path.join(work, "Shop.qzbase", "Shop.QzD")) as db:
				return [row[0] for row in db.execute("select f2 from t1 order by f1")]

		events, end = run(work, app, "add", "Forms/Customer.json", [{"click": "OK"}])
		check(end.get("endFlags") == 0 and not end.get("saved") and end.get("alerts") == ['The field "Name" of the table [Customers] is mandatory.'], f"shop mandatory {end}")
		check(shop_names() == ["Ada", "Brian", "Chloe"], f"the shop saved a customer without a name: {shop_names()}")
		events, end = run(work, app, "add", "Forms/Customer.json", [{"click": "OK"}, {"click": "Name"}, {"text": "Ann"}, {"click": "OK"}])
		check(end.get("endFlags") == 1 and end.get("saved") and shop_names() == ["Ada", "Brian", "Chloe", "Ann"], f"shop mandatory then typed {end} {shop_names()}")
		events, end = run(work, app, "add", "Forms/Customer.json", [{"text": "Half"}, {"click": "Cancel"}])
		check(end.get("endFlags") == 257 and end.get("endingAction") == "cancel" and shop_names() == ["Ada", "Brian", "Chloe"], f"shop cancel {end} {shop_names()}")

if failures:
	print("\n".join(failures))
	sys.exit(1)
print("qzform entry checks passed")
