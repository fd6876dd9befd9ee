#!/usr/bin/env python3
"""An order form whose Customer field relates automatically to the customers' Name, in qz
driven headless through its control channel, over four orders entered in one window. "jon"
typed relates as "jon@" to Jones, whose value replaces the text (its City is loaded); "sm"
finds Smith and Smythe, which "Select Record" lists (no warning for two), and its first,
Smith, is taken; "zed" finds nothing, its
wildcard goes again and the question to create the customer opens (a "DLQz" window): yes
enters a new customer in the same window with "zed" in its Name, and the order keeps "zed";
"quux" answered no creates nothing and the cancelled order saves nothing. sqlite3 reads the
stored rows.

  related_entry_checks.py QZ QZAPP FIXTURE
"""
import json
import os
import sqlite3
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import qzcontrol  # noqa: E402

QZ, QZAPP, FIXTURE = (os.path.realpath(a) for a in sys.argv[1:4])
checks = qzcontrol.Checks()
check = checks.check


CLIENT = r"""
import json, sys, time
import qzcontrol
path, out = sys.argv[1], sys.argv[2]
channel = qzcontrol.connect(path)
ask = channel.ask
def wait_count(prefix, count):
    qzcontrol.wait_count(out, prefix, count)
def key(k):
    assert ask(do="key", key=k)["ok"]
def text(t):
    assert ask(do="text", text=t)["ok"]
def dialogs():
    return [x for x in ask(do="windows")["windows"] if x["visible"] and x.get("kind_code") == "DLQz"]
def wait_dialog():
    for _ in range(400):
        found = dialogs()
        if found:
            return found[0]
        time.sleep(0.05)
    raise AssertionError("no dialog")
def click(content, x, y):
    r = ask(do="click", x=content["left"] + x, y=content["top"] + y)
    assert r["ok"], r
report = {}
channel.window("Order")
# A part of a name relates as a pattern; the one customer found gives its whole name.
wait_count("order load", 1)
text("jon")
key(9)
wait_count("related ", 1)
key(3)
wait_count("first order ", 1)
# Two customers match: "Select Record" lists them, its first row chosen; Return takes it.
wait_count("order load", 2)
text("sm")
key(9)
d = wait_dialog()
chooser = {o["name"]: o for o in ask(do="objects", window=d["reference"])["objects"]}
report["chooser"] = {"title": d["title"], "count": chooser["vNbRecords"]["value"], "warning": chooser["vWarning"]["value"]}
key(13)
wait_count("related ", 2)
key(3)
wait_count("second order ", 1)
# None matches: yes to the question enters the new customer, its name already there.
wait_count("order load", 3)
text("zed")
key(9)
d = wait_dialog()
report["question"] = d["title"]
click(d["content"], 325, 92)
wait_count("customer load ", 1)
key(9)
text("Oslo")
key(3)
wait_count("related ", 3)
report["after yes"] = [x["title"] for x in dialogs()]
key(3)
wait_count("third order ", 1)
# None matches and no is answered: nothing is created; the order is cancelled.
wait_count("order load", 4)
text("quux")
key(9)
d = wait_dialog()
click(d["content"], 245, 92)
for _ in range(100):
    if not dialogs():
        break
    time.sleep(0.05)
report["after no"] = [x["title"] for x in dialogs()]
key(27)
wait_count("fourth order ", 1)
print(json.dumps(report))
"""


def main():
	with tempfile.TemporaryDirectory() as work:
		if not qzcontrol.build_app(QZAPP, FIXTURE, os.path.join(work, "out")):
			return 1
		env = qzcontrol.run_env(work, os.path.join(work, "c.sock"))
		qzcontrol.write_mdi_bounds(env)
		run_out = os.path.join(work, "run.out")
		data = os.path.join(work, "out", "Related.qzbase", "Related.QzD")
		report = {}
		with open(run_out, "w") as out, open(os.path.join(work, "run.err"), "w") as err:
			qz = subprocess.Popen([QZ, os.path.join(work, "out", "Related.qzbase")], stdout=out, stderr=err, env=env)
			try:
				client = qzcontrol.run_client(CLIENT, env["QZ_CONTROL"], run_out, timeout=90)
				check(client.returncode == 0, f"the client failed: {client.stderr}")
				if client.returncode == 0:
					report = json.loads(client.stdout.strip().split("\n")[-1])
			except subprocess.TimeoutExpired:
				check(False, "the client did not finish")
			qzcontrol.stop(qz)
		log = open(run_out).read().split("\n")
		errors = open(os.path.join(work, "run.err")).read()
		check("AddressSanitizer" not in errors and "runtime error" not in errors, f"sanitizer reports {errors}")
		changes = [l for l in log if l.startswith("related ")]
		check(changes[:1] == ["related Jones city Rome"], f"the pattern's relation {changes}")
		check(report.get("chooser") == {"title": "Select Record", "count": "2", "warning": ""}, f"the chooser {report}")
		check(changes[1:2] == ["related Smith city London"], f"the chooser's first {changes}")
		check("customer load zed" in log, f"the new customer's input {log}")
		check(changes[2:3] == ["related zed city Oslo"], f"the created customer related {changes}")
		check(len(changes) == 4 and changes[3].startswith("related quux city"), f"the refused creation {changes}")
		check(report.get("after yes") == [] and report.get("after no") == [], f"dialogs left {report}")
		check("question" in report, f"the question {report}")
		for line in ("first order 1", "second order 1", "third order 1", "fourth order 0"):
			check(line in log, f"{line}: {log} {errors}")
		with sqlite3.connect(data) as db:
			customers = db.execute("select f2, f3 from t1 order by rowid").fetchall()
			orders = [r[0] for r in db.execute("select f2 from t2 order by rowid")]
		check(customers == [("Jones", "Rome"), ("Smith", "London"), ("Smythe", "Paris"), ("zed", "Oslo")], f"customers {customers}")
		check(orders == ["Jones", "Smith", "zed"], f"orders {orders}")
	return checks.report("related_entry_checks")


if __name__ == "__main__":
	sys.exit(main())
