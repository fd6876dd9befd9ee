#!/usr/bin/env python3
"""An input form of [Invoices] whose subform lists the lines of the invoice (Invoice_lines,
table reference -3), in qz driven headless through its control channel: over two invoices of 4
and 2 lines, record_modify on the first logs onDisplayDetail for its own lines alone (as many as
sqlite3 counts for it), each with list_position_in_form 1 to 4 in order; the subform's footer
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

QZ, QZAPP, FIXTURE = (os.path.realpath(a) for a in sys.argv[1:4])
failures = []


def check(condition, message):
	if not condition:
		failures.append(message)


CLIENT = r"""
import json, socket, sys, time
path, out, work = sys.argv[1], sys.argv[2], sys.argv[3]
for _ in range(1200):
    try:
        s = socket.socket(socket.AF_UNIX); s.connect(path); break
    except OSError:
        time.sleep(0.05)
f = s.makefile("rw")
def ask(**command):
    f.write(json.dumps(command) + "\n"); f.flush()
    return json.loads(f.readline())
def wait_line(prefix):
    for _ in range(1200):
        if any(l.startswith(prefix) for l in open(out).read().split("\n")):
            return
        time.sleep(0.05)
    raise AssertionError("no line " + prefix + ": " + open(out).read())
for _ in range(1200):
    found = [w for w in ask(do="windows")["windows"] if w["title"] == "Invoice" and w["visible"]]
    if found:
        break
    time.sleep(0.05)
w = found[0]
wait_line("line 4 ")
png = work + "/invoice.png"
assert ask(do="capture", path=png, handle=w["handle"])["ok"]
assert ask(do="key", key=3)["ok"]
wait_line("modify ")
print(json.dumps({"capture": png, "dx": w["content"]["left"] - w["frame"]["left"], "dy": w["content"]["top"] - w["frame"]["top"]}))
"""


def pixel(png, x, y):
	return subprocess.run(["convert", png, "-format", "%[pixel:p{" + str(x) + "," + str(y) + "}]", "info:"], capture_output=True, text=True).stdout.strip()


def main():
	with tempfile.TemporaryDirectory() as work:
		built = subprocess.run([QZAPP, "build", FIXTURE, os.path.join(work, "out")], capture_output=True, text=True)
		if built.returncode != 0:
			print("FAIL: qzapp build:", built.stdout, built.stderr)
			return 1
		env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(work, "config"), XDG_STATE_HOME=os.path.join(work, "state"), XDG_DATA_HOME=os.path.join(work, "data"))
		bounds = os.path.join(env["XDG_CONFIG_HOME"], "qz", "Qz Window Bounds v17")
		os.makedirs(bounds)
		with open(os.path.join(bounds, "MDI.json"), "w") as out:
			out.write('{"bounds":{"left":10,"top":20,"width":1500,"height":900}}\n')
		env["QZ_CONTROL"] = os.path.join(work, "c.sock")
		run_out = os.path.join(work, "run.out")
		report = {}
		with open(run_out, "w") as out, open(os.path.join(work, "run.err"), "w") as err:
			qz = subprocess.Popen([QZ, os.path.join(work, "out", "Subforms.qzbase")], stdout=out, stderr=err, env=env)
			try:
				client = subprocess.run([sys.executable, "-c", CLIENT, env["QZ_CONTROL"], run_out, work], capture_output=True, text=True, timeout=60)
				check(client.returncode == 0, f"the client failed: {client.stderr}")
				if client.returncode == 0:
					report = json.loads(client.stdout.strip().split("\n")[-1])
			except subprocess.TimeoutExpired:
				check(False, "the client did not finish")
			qz.terminate()
			try:
				qz.wait(timeout=30)
			except subprocess.TimeoutExpired:
				qz.kill()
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
		# A subform inside a subform list, and one of a table that does not exist, show nothing.
		check(not any(l.startswith("nested") for l in log), f"a list shown where none may be {log}")
		check("invoice load 1 4" in log, f"the invoice's onLoad {log}")
		check("modify 1" in log, f"the input's end {log} {errors}")
	for failure in failures:
		print("FAIL:", failure)
	return 1 if failures else 0


if __name__ == "__main__":
	sys.exit(main())
