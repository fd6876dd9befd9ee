#!/usr/bin/env python3
"""An input form of [Invoices] whose subform lists the lines of the invoice (Invoice_lines,
table reference -3), in qz driven headless through its control channel: over two invoices of 4
and 2 lines, record_modify on the first logs onDisplayDetail for its own lines alone (as many as
sqlite3 counts for it), each with list_position_in_form 1 to 4 in order, counted in the list's
own form data object (the input has none); the subform's footer
band is not drawn, a subform inside the list and a subform of a table that does not exist show
no list, and Enter accepts the input.

  subform_list_checks.py QZ QZAPP FIXTURE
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
import json, sys
from qzcontrol import connect, wait_line
path, out, work = sys.argv[1], sys.argv[2], sys.argv[3]
channel = connect(path)
ask = channel.ask
w = channel.window("Invoice")
wait_line(out, "line 4 ")
png = work + "/invoice.png"
assert ask(do="capture", path=png, handle=w["handle"])["ok"]
assert ask(do="key", key=3)["ok"]
wait_line(out, "modify ")
print(json.dumps({"capture": png, "dx": w["content"]["left"] - w["frame"]["left"], "dy": w["content"]["top"] - w["frame"]["top"]}))
"""


pixel = qzcontrol.pixel


def main():
	with tempfile.TemporaryDirectory() as work:
		if not qzcontrol.build_app(QZAPP, FIXTURE, os.path.join(work, "out")):
			return 1
		env = qzcontrol.run_env(work, os.path.join(work, "c.sock"))
		qzcontrol.write_mdi_bounds(env)
		run_out = os.path.join(work, "run.out")
		report = {}
		with open(run_out, "w") as out, open(os.path.join(work, "run.err"), "w") as err:
			qz = subprocess.Popen([QZ, os.path.join(work, "out", "Subforms.qzbase")], stdout=out, stderr=err, env=env)
			try:
				client = qzcontrol.run_client(CLIENT, env["QZ_CONTROL"], run_out, work, timeout=60)
				check(client.returncode == 0, f"the client failed: {client.stderr}")
				if client.returncode == 0:
					report = json.loads(client.stdout.strip().split("\n")[-1])
			except subprocess.TimeoutExpired:
				check(False, "the client did not finish")
			qzcontrol.stop(qz)
			if report:
				# The footer band of the lines' form (its text at the bottom of the subform,
				# content y 190 to 210) is not drawn in a subform: plain background there.
				dx, dy = report["dx"], report["dy"]
				footer = {pixel(report["capture"], dx + x, dy + y) for x in range(18, 60, 4) for y in range(193, 207, 3)}
				check(len(footer) == 1, f"the footer band drawn {footer}")
				# The first row's text is drawn.
				row = {pixel(report["capture"], dx + x, dy + y) for x in range(18, 40, 2) for y in range(64, 74, 2)}
				check(len(row) > 1, f"no text in the first row {row}")
		log = open(run_out).read().split("\n")
		errors = open(os.path.join(work, "run.err")).read()
		check("AddressSanitizer" not in errors and "runtime error" not in errors, f"sanitizer reports {errors}")
		data = os.path.join(work, "out", "Subforms.qzbase", "Subforms.QzD")
		with sqlite3.connect(data) as db:
			own = [r[0] for r in db.execute("select f3 from t3 where f2 = 1 order by rec")]
			every = db.execute("select count(*) from t3").fetchone()[0]
		check(len(own) == 4 and every == 6, f"lines in the data file {own} of {every}")
		lines = [l for l in log if l.startswith("line ")]
		# Each draw of the form runs the rows' display events once per row, in order.
		expected = [f"line {i + 1} {item}" for i, item in enumerate(own)]
		check(len(lines) >= len(expected) and lines[:len(expected)] == expected, f"display events {lines}")
		check(len(lines) % len(expected) == 0 and all(lines[i:i + len(expected)] == expected for i in range(0, len(lines), len(expected))), f"display events of other rows {lines}")
		check(not any(l.startswith("line ") and " 2-" in l for l in log), f"lines of the second invoice shown {lines}")
		# The list's methods count the rows in its own form data (the input's has none): 1, 2,
		# ... over every draw.
		shown = [l for l in log if l.startswith("shown ")]
		check(len(shown) == len(lines) and shown == [f"shown {i + 1}" for i in range(len(shown))], f"the list's form data {shown}")
		# A subform inside a subform list, and one of a table that does not exist, show nothing.
		check(not any(l.startswith("nested") for l in log), f"a list shown where none may be {log}")
		check("invoice load 1 4" in log, f"the invoice's onLoad {log}")
		check("modify 1" in log, f"the input's end {log} {errors}")
	for failure in failures:
		print("FAIL:", failure)
	return 1 if failures else 0


if __name__ == "__main__":
	sys.exit(main())
