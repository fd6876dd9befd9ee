#!/usr/bin/env python3
"""An input form of [Invoices] whose subform lists the invoice's lines (Invoice_lines, table
reference -3) with rows enterable in place, in qz driven headless through its control channel:
a click highlights the second line (the first, the table's current record, is highlighted
when the list opens), a second click on it, once no double-click can follow, begins its editing
in place (the list's onLoadRecord); the keys reach the line's Item in the parent's window,
nothing is written while the row is edited, the first line still shows its own Item meanwhile
(its pixels differ from the edited line's), a click on the first line ends the editing and
saves the line (sqlite3 has it before the invoice is accepted), and the list draws the new
value. Then the first line, edited the same way, is saved by the invoice's accept (Enter)
while its row is still edited.

  subform_row_editing_checks.py QZ QZAPP FIXTURE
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
path, out, data, work = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4]
channel = qzcontrol.connect(path)
ask = channel.ask
def wait_count(prefix, count):
    qzcontrol.wait_count(out, prefix, count)
def click(x, y):
    r = ask(do="click", x=c["left"] + x, y=c["top"] + y, modifiers=[])
    assert r["ok"], r
def key(k):
    assert ask(do="key", key=k)["ok"]
def stored():
    with sqlite3.connect("file:" + data + "?mode=ro", uri=True) as db:
        return [r[0] for r in db.execute("select f3 from t3 order by rec")]
def row(r):
    # The subform at 10, 40; its header 20 high, rows of 20.
    return 40 + 20 + 20 * r + 10
report = {}
w = channel.window("Invoice")
c = w["content"]
wait_count("invoice load ", 1)
wait_count("line 2 ", 1)
click(60, row(1))
wait_count("selection change", 1)
time.sleep(0.6)
click(60, row(1))
wait_count("editing 1-2", 1)
for _ in range(6):
    key(8)
assert ask(do="text", text="pen")["ok"]
time.sleep(0.3)
report["while editing"] = stored()
png = work + "/editing.png"
assert ask(do="capture", path=png, handle=w["handle"])["ok"]
report["capture"] = png
report["dx"] = c["left"] - w["frame"]["left"]
report["dy"] = c["top"] - w["frame"]["top"]
click(60, row(0))
wait_count("line 2 pen", 1)
report["after the row"] = stored()
report["editings"] = sum(1 for l in qzcontrol.log_lines(out) if l.startswith("editing "))
time.sleep(0.6)
click(60, row(0))
wait_count("editing 1-1", 1)
for _ in range(6):
    key(8)
assert ask(do="text", text="cap")["ok"]
time.sleep(0.3)
key(3)
wait_count("modify ", 1)
print(json.dumps(report))
"""


def main():
	with tempfile.TemporaryDirectory() as work:
		if not qzcontrol.build_app(QZAPP, FIXTURE, os.path.join(work, "out")):
			return 1
		env = qzcontrol.run_env(work, os.path.join(work, "c.sock"))
		qzcontrol.write_mdi_bounds(env)
		run_out = os.path.join(work, "run.out")
		data = os.path.join(work, "out", "Subforms.qzbase", "Subforms.QzD")
		report = {}
		with open(run_out, "w") as out, open(os.path.join(work, "run.err"), "w") as err:
			qz = subprocess.Popen([QZ, os.path.join(work, "out", "Subforms.qzbase")], stdout=out, stderr=err, env=env)
			try:
				client = qzcontrol.run_client(CLIENT, env["QZ_CONTROL"], run_out, data, work, timeout=60)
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
			check(report["while editing"] == ["1-1", "1-2"], f"a line written while its row is edited {report['while editing']}")
			check(report["after the row"] == ["1-1", "pen"], f"the line after its row's editing {report['after the row']}")
			# Row 1 (y 60 to 80 of the content) keeps its own text beside the edited row 2.
			dx, dy = report["dx"], report["dy"]
			first = [qzcontrol.pixel(report["capture"], dx + x, dy + y) for x in range(18, 40, 2) for y in range(64, 76, 2)]
			second = [qzcontrol.pixel(report["capture"], dx + x, dy + y) for x in range(18, 40, 2) for y in range(84, 96, 2)]
			check(len(set(first)) > 1 and first != second, f"the rows while one is edited {set(first)} {set(second)}")
			# The click on the first line only highlights it: one row was edited.
			check(report["editings"] == 1, f"rows edited {report['editings']} {log}")
		check("modify 1" in log, f"the input's end {log} {errors}")
		with sqlite3.connect(data) as db:
			final = [r[0] for r in db.execute("select f3 from t3 order by rec")]
		check(final == ["cap", "pen"], f"the lines after the accept {final}")
	for failure in failures:
		print("FAIL:", failure)
	return 1 if failures else 0


if __name__ == "__main__":
	sys.exit(main())
