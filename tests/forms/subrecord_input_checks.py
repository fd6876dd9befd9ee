#!/usr/bin/env python3
"""An input form of [Invoices] whose subform lists the subrecords of its subtable field Lines,
in qz driven headless through its control channel, over five inputs of one invoice. First,
the "addSubrecord" button adds a line entered in Forms/Line.json in the same window, each
accepted new line opens another new one (three entered, the fourth cancelled); they reach
sqlite3 with the invoice's save only. Second, a click on a row highlights it (the list's
onSelectionChange), a double-click opens its subrecord, and a changed Item undone by a button
whose method runs transaction_cancel takes its state back: the accepted invoice leaves
sqlite3's lines unchanged. Third, a click and the Down key highlight the row that the
"editSubrecord" button opens, the change is accepted (nothing written before the invoice's
save), a highlighted line is deleted by the "deleteSubrecord" button (its question's dialog accepted), and the
accepted invoice leaves sqlite3 with the changed line and the last. Fourth, the line form's
"nextRecord" button goes from the first line to the second, whose accept opens nothing more.
Fifth, with the table read-only, the subform shows no list. The buttons beside OK take no
focus, so Enter accepts the form they were clicked in (a focused button takes Enter itself).

  subrecord_input_checks.py QZ QZAPP FIXTURE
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
check, failures = checks.check, checks.failures


CLIENT = r"""
import json, sqlite3, sys, time
import qzcontrol
path, out, data = sys.argv[1], sys.argv[2], sys.argv[3]
channel = qzcontrol.connect(path)
ask = channel.ask
window = channel.window
def lines():
    return qzcontrol.log_lines(out)
def wait_count(prefix, count):
    qzcontrol.wait_count(out, prefix, count)
def click(x, y):
    r = ask(do="click", x=c["left"] + x, y=c["top"] + y, modifiers=[])
    assert r["ok"], r
def key(k):
    assert ask(do="key", key=k)["ok"]
def stored():
    with sqlite3.connect("file:" + data + "?mode=ro", uri=True) as db:
        return [r[0] for r in db.execute("select f2 from t2 order by rowid")]
def row(r):
    # The subform at 10, 10; its header 20 high, rows of 20.
    return 10 + 20 + 20 * r + 10
report = {}
w = window("Invoice")
c = w["content"]
# The first input: "addSubrecord" adds a line, entered in the line's form; each accepted new
# line opens another new one, and the fourth is cancelled.
click(45, 232)
for i in range(1, 4):
    wait_count("line load ", i)
    assert ask(do="text", text="line " + str(i))["ok"]
    key(3)
wait_count("line load ", 4)
key(27)
wait_count("line 3 line 3", 1)
report["before first save"] = stored()
key(3)
wait_count("first input ", 1)
report["after first save"] = stored()
# The second: a click highlights row 2, a double-click opens its subrecord, whose change is
# undone by transaction_cancel.
wait_count("line 3 line 3", 2)
click(60, row(1))
wait_count("selection change", 1)
time.sleep(0.6)
click(60, row(1))
click(60, row(1))
wait_count("double click", 1)
wait_count("line load line 2", 1)
for _ in range(6):
    key(8)
assert ask(do="text", text="changed")["ok"]
drawn = sum(1 for l in lines() if l.startswith("line 2 line 2"))
click(145, 92)
wait_count("undone", 1)
wait_count("line 2 line 2", drawn + 1)
key(3)
wait_count("second input ", 1)
report["after cancel"] = stored()
# The third: row 1 clicked, Down highlights row 2, which "editSubrecord" opens; the change
# is accepted, then row 1 deleted.
wait_count("line 3 line 3", 3)
time.sleep(0.6)
changes = sum(1 for l in lines() if l.startswith("selection change"))
click(60, row(0))
wait_count("selection change", changes + 1)
key(0x10103)
wait_count("selection change", changes + 2)
click(200, 232)
wait_count("line load line 2", 2)
for _ in range(6):
    key(8)
assert ask(do="text", text="changed")["ok"]
key(3)
wait_count("line 2 changed", 1)
report["before parent save"] = stored()
time.sleep(0.6)
click(60, row(0))
click(125, 232)
# The deletion's question, accepted by a click on its OK.
o = channel.objects(window("Confirmation"))
report["question"] = o["mess0"]["value"]
channel.click_object(o["bOK"])
wait_count("line 1 changed", 1)
key(3)
wait_count("third input ", 1)
# The fourth: row 1 opened, the line form's "nextRecord" saves it and opens row 2; its accept
# ends the subrecord inputs.
time.sleep(1.0)
click(60, row(0))
click(60, row(0))
wait_count("line load changed", 1)
click(55, 92)
wait_count("line load line 3", 1)
report["after next"] = sum(1 for l in lines() if l.startswith("line load "))
drawn = sum(1 for l in lines() if l.startswith("line 2 line 3"))
key(3)
wait_count("line 2 line 3", drawn + 1)
key(3)
wait_count("fourth input ", 1)
report["after the fourth"] = sum(1 for l in lines() if l.startswith("line load "))
# The fifth, with the table read-only: the subform shows no list.
time.sleep(0.6)
key(27)
wait_count("read-only input ", 1)
print(json.dumps(report))
"""


def main():
	with tempfile.TemporaryDirectory() as work:
		if not qzcontrol.build_app(QZAPP, FIXTURE, os.path.join(work, "out")):
			return 1
		env = qzcontrol.run_env(work, os.path.join(work, "c.sock"))
		qzcontrol.write_mdi_bounds(env)
		run_out = os.path.join(work, "run.out")
		data = os.path.join(work, "out", "Subrecords.qzbase", "Subrecords.QzD")
		report = {}
		with open(run_out, "w") as out, open(os.path.join(work, "run.err"), "w") as err:
			qz = subprocess.Popen([QZ, os.path.join(work, "out", "Subrecords.qzbase")], stdout=out, stderr=err, env=env)
			try:
				client = qzcontrol.run_client(CLIENT, env["QZ_CONTROL"], run_out, data, timeout=90)
				check(client.returncode == 0, f"the client failed: {client.stderr}")
				if client.returncode == 0:
					report = json.loads(client.stdout.strip().split("\n")[-1])
			except subprocess.TimeoutExpired:
				check(False, "the client did not finish")
			qzcontrol.stop(qz)
		log = open(run_out).read().split("\n")
		errors = open(os.path.join(work, "run.err")).read()
		check("AddressSanitizer" not in errors and "runtime error" not in errors, f"sanitizer reports {errors}")
		if report:
			check(report["before first save"] == [], f"lines written before the parent's save {report['before first save']}")
			check(report["after first save"] == ["line 1", "line 2", "line 3"], f"the added lines {report['after first save']}")
			check(report["after cancel"] == ["line 1", "line 2", "line 3"], f"lines after the cancelled subrecord {report['after cancel']}")
			check(report["before parent save"] == ["line 1", "line 2", "line 3"], f"lines written before the parent's save {report['before parent save']}")
			check(report["question"] == "Do you really want to delete 1 record(s)?", f"the deletion's question {report['question']}")
		# The transaction went with the subrecord's input.
		check("first input 1" in log, f"the first input's end {log} {errors}")
		check("second input 1 depth 0" in log, f"the second input's end {log} {errors}")
		check("third input 1" in log, f"the third input's end {log}")
		check("fourth input 1" in log, f"the fourth input's end {log}")
		# The last line's accept opened nothing more.
		check(report.get("after next") == report.get("after the fourth"), f"line forms opened after the last line's accept {report}")
		# A subtable of a read-only table shows no list: no line is shown in the fifth input.
		check("read-only input 0" in log and "fourth input 1" in log and not any(l.startswith("line ") for l in log[log.index("fourth input 1"):]), f"the read-only input {log}")
		with sqlite3.connect(data) as db:
			final = [r[0] for r in db.execute("select f2 from t2 order by rowid")]
		check(final == ["changed", "line 3"], f"lines at the end {final}")
	for failure in failures:
		print("FAIL:", failure)
	return 1 if failures else 0


if __name__ == "__main__":
	sys.exit(main())
