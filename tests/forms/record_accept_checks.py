#!/usr/bin/env python3
"""The accept of a record input, in qz driven headless through its control channel: a new record
with a name typed gets onValidate and is saved; the same record entered again and accepted
without a change gets no onValidate and is not written (its row stays as it was); entered once
more with its name changed, onValidate comes and the new name is saved.

  record_accept_checks.py QZ QZAPP FIXTURE
"""
import os
import shutil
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


METHOD = r"""// A new record, then the same record accepted as it is, then changed
table_input_form_set([Customers];"Forms/Customer.json")
$w:=form_window_open([Customers];"Forms/Customer.json";8;800;100)
vLog:=""
record_add([Customers])
event_log_write(1;"added "+value_to_text(OK)+" "+vLog)
selection_all_records([Customers])
vLog:=""
record_modify([Customers])
event_log_write(1;"unchanged "+value_to_text(OK)+" "+vLog)
vLog:=""
record_modify([Customers])
event_log_write(1;"changed "+value_to_text(OK)+" "+vLog)
event_log_write(1;"name "+[Customers]Name)
"""

CLIENT = r"""
import sys, time
import qzcontrol
path, out = sys.argv[1], sys.argv[2]
channel = qzcontrol.connect(path)
ask = channel.ask
def window(title):
    for _ in range(1200):
        found = [w for w in ask(do="windows")["windows"] if w["title"] == title and w["visible"]]
        if found:
            return found[0]["content"]
        time.sleep(0.05)
    raise AssertionError("no window " + title)
def click(content, x, y):
    assert ask(do="click", x=content["left"] + x, y=content["top"] + y)["ok"]
c = window("Customer")
assert ask(do="text", text="Dupont")["ok"]
click(c, 215, 162)
qzcontrol.wait_line(out, "added ")
# Accepted as it was loaded.
c = window("Customer")
click(c, 215, 162)
qzcontrol.wait_line(out, "unchanged ")
# The name changed (Name has the focus as the form starts), then accepted.
c = window("Customer")
assert ask(do="text", text="son")["ok"]
click(c, 215, 162)
qzcontrol.wait_line(out, "name ")
"""


def main():
	with tempfile.TemporaryDirectory() as work:
		src = os.path.join(work, "src")
		shutil.copytree(FIXTURE, src)
		with open(os.path.join(src, "methods", "Accept_records.qzm"), "w") as out:
			out.write(METHOD)
		with open(os.path.join(src, "database", "onStartup.qzm"), "w") as out:
			out.write('// The inputs run in a process of their own\n$p:=process_start("Accept_records";0;"Input")\n')
		if not qzcontrol.build_app(QZAPP, src, os.path.join(work, "out")):
			return 1
		sock = os.path.join(work, "c.sock")
		env = qzcontrol.run_env(work, sock)
		qzcontrol.write_mdi_bounds(env)
		run_out = os.path.join(work, "run.out")
		data = os.path.join(work, "out", "Input.qzbase", "Input.QzD")
		with open(run_out, "w") as out, open(os.path.join(work, "run.err"), "w") as err:
			qz = subprocess.Popen([QZ, os.path.join(work, "out", "Input.qzbase")], stdout=out, stderr=err, env=env)
			try:
				client = qzcontrol.run_client(CLIENT, sock, run_out)
				check(client.returncode == 0, f"the client failed: {client.stderr}")
			except subprocess.TimeoutExpired:
				check(False, "the client did not finish")
			qzcontrol.stop(qz)
		log = open(run_out).read().split("\n")
		errors = open(os.path.join(work, "run.err")).read()

		def line(prefix):
			found = [l for l in log if l.startswith(prefix)]
			return found[0][len(prefix):] if found else ""

		# onValidate (3) goes to Name and the form just before a changed record is saved.
		added = line("added ")
		check(added.startswith("1 ") and added.endswith("object 3;form 3;form 24;"), f"the new record: {added} {errors}")
		# No change: accepted (OK 1) without onValidate, and nothing is written.
		unchanged = line("unchanged ")
		check(unchanged.startswith("1 ") and unchanged.endswith("form 24;") and "object 3;" not in unchanged and "form 3;" not in unchanged, f"the unchanged record: {unchanged}")
		changed = line("changed ")
		check(changed.startswith("1 ") and changed.endswith("object 3;form 3;form 24;"), f"the changed record: {changed}")
		name = line("name ")
		check("son" in name and name != "Dupont", f"the name after the change: {name}")
		with sqlite3.connect(data) as db:
			rows = db.execute("select f2 from t1 order by f1").fetchall()
		check(rows == [(name,)], f"rows {rows}")
	return checks.report("record accept")


if __name__ == "__main__":
	sys.exit(main())
