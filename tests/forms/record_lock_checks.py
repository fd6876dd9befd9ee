#!/usr/bin/env python3
"""Record navigation onto a record another process holds, in qz driven headless through its
control channel: record_modify on Ada, her name changed, then "nextRecord" while a second
process holds Brian for writing: Ada is saved, the record-in-use dialog (kind code "DLQz")
opens, and the input ends accepted without showing Brian (OK 1, Brian current, read-only:
sqlite3 finds him unchanged). Once the holder is gone, the same move shows Brian in the input.

  record_lock_checks.py QZ QZAPP FIXTURE
"""
import json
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
check, failures = checks.check, checks.failures


BROWSE_FORM = {
	"windowTitle": "Browse",
	"width": 300,
	"height": 120,
	"method": "On_browse_form",
	"events": ["onLoad"],
	"pages": [
		{"objects": {
			"Name": {"type": "input", "dataSource": "[Customers]Name", "left": 80, "top": 20, "width": 180, "height": 20},
			"Next": {"type": "button", "text": ">", "action": "nextRecord", "left": 20, "top": 50, "width": 40, "height": 20},
			"OK": {"type": "button", "text": "OK", "action": "accept", "left": 120, "top": 80, "width": 70, "height": 24}
		}}
	]
}

ON_BROWSE_FORM = """// The browse form's method: its onLoad logged with the record's name
If (form_current_event_code=1)
	event_log_write(1;"browse load "+[Customers]Name)
End if
"""

STARTUP = """// A holder of the second customer, and the input
<>vMade:=0
<>vHeld:=0
<>vGone:=0
$h:=process_start("Hold_record";0;"Holder")
$p:=process_start("Browse_records";0;"Browse")
"""

HOLD_RECORD = """// Holds the second customer for writing until the first input ends
While (<>vMade=0)
	process_delay(process_current;2)
End while
selection_all_records([Customers])
selection_first([Customers])
selection_next([Customers])
<>vHeld:=1
While (<>vHeld=1)
	process_delay(process_current;5)
End while
<>vGone:=1
"""

BROWSE_RECORDS = """// Modifies Ada and moves to Brian, whom the other process holds; then again, unheld
Add_customer("Ada")
Add_customer("Brian")
Add_customer("Chloe")
<>vMade:=1
While (<>vHeld=0)
	process_delay(process_current;2)
End while
selection_all_records([Customers])
table_input_form_set([Customers];"Forms/Browse.json")
$w:=form_window_open([Customers];"Forms/Browse.json";8;800;100)
record_modify([Customers])
event_log_write(1;"held "+value_to_text(OK)+" "+[Customers]Name)
<>vHeld:=0
While (<>vGone=0)
	process_delay(process_current;2)
End while
process_delay(process_current;10)
selection_all_records([Customers])
record_modify([Customers])
event_log_write(1;"free "+value_to_text(OK)+" "+[Customers]Name)
"""

CLIENT = r"""
import json, sys, time
import qzcontrol
path, out = sys.argv[1], sys.argv[2]
channel = qzcontrol.connect(path)
ask = channel.ask
def wait_count(prefix, count):
    qzcontrol.wait_count(out, prefix, count)
def window(title):
    return channel.window(title)["content"]
def click(content, x, y):
    r = ask(do="click", x=content["left"] + x, y=content["top"] + y)
    assert r["ok"], r
def key(k):
    assert ask(do="key", key=k)["ok"]
c = window("Browse")
wait_count("browse load Ada", 1)
click(c, 250, 30)
for _ in range(3):
    key(8)
assert ask(do="text", text="Ada Byron")["ok"]
click(c, 40, 60)
dialogs = []
for _ in range(200):
    dialogs = [x for x in ask(do="windows")["windows"] if x["visible"] and x.get("kind_code") == "DLQz"]
    if dialogs:
        break
    time.sleep(0.05)
report = {"dialogs": [d["title"] for d in dialogs]}
if dialogs:
    click(dialogs[0]["content"], 325, 122)
wait_count("held ", 1)
# The holder gone, the same move shows Brian in the input; OK there.
wait_count("browse load Ada", 2)
c = window("Browse")
click(c, 40, 60)
wait_count("browse load Brian", 1)
report["after"] = [x["title"] for x in ask(do="windows")["windows"] if x["visible"] and x.get("kind_code") == "DLQz"]
click(c, 155, 92)
wait_count("free ", 1)
print(json.dumps(report))
"""


def main():
	with tempfile.TemporaryDirectory() as work:
		src = os.path.join(work, "src")
		shutil.copytree(FIXTURE, src)
		with open(os.path.join(src, "Forms", "Browse.json"), "w") as out:
			json.dump(BROWSE_FORM, out, indent="\t")
		for name, text in (("On_browse_form", ON_BROWSE_FORM), ("Hold_record", HOLD_RECORD), ("Browse_records", BROWSE_RECORDS)):
			with open(os.path.join(src, "methods", name + ".qzm"), "w") as out:
				out.write(text)
		with open(os.path.join(src, "database", "onStartup.qzm"), "w") as out:
			out.write(STARTUP)
		if not qzcontrol.build_app(QZAPP, src, os.path.join(work, "out")):
			return 1
		sock = os.path.join(work, "c.sock")
		env = qzcontrol.run_env(work, sock)
		qzcontrol.write_mdi_bounds(env)
		run_out = os.path.join(work, "run.out")
		report = {}
		with open(run_out, "w") as out, open(os.path.join(work, "run.err"), "w") as err:
			qz = subprocess.Popen([QZ, os.path.join(work, "out", "Lists.qzbase")], stdout=out, stderr=err, env=env)
			try:
				client = qzcontrol.run_client(CLIENT, sock, run_out, timeout=60)
				check(client.returncode == 0, f"the client failed: {client.stderr}")
				if client.returncode == 0:
					report = json.loads(client.stdout.strip().split("\n")[-1])
			except subprocess.TimeoutExpired:
				check(False, "the client did not finish")
			qzcontrol.stop(qz)
		log = open(run_out).read().split("\n")
		errors = open(os.path.join(work, "run.err")).read()
		check("AddressSanitizer" not in errors and "runtime error" not in errors, f"sanitizer reports {errors}")
		check(report.get("dialogs") == ["Record in use"], f"record-in-use dialog {report} {errors}")
		check(report.get("after") == [], f"a dialog on the free move {report}")
		loads = [l for l in log if l.startswith("browse load ")]
		# The held move ends the input: Brian is not shown then.
		check(loads == ["browse load Ada", "browse load Ada Byron", "browse load Brian"], f"loads {loads}")
		check("held 1 Brian" in log, f"the held move's end {log} {errors}")
		check("free 1 Brian" in log, f"the free move's end {log} {errors}")
		data = os.path.join(work, "out", "Lists.qzbase", "Lists.QzD")
		with sqlite3.connect(data) as db:
			rows = db.execute("select f2 from t1 order by f1").fetchall()
		check(rows == [("Ada Byron",), ("Brian",), ("Chloe",)], f"rows {rows}")
	return checks.report("record lock")


if __name__ == "__main__":
	sys.exit(main())
