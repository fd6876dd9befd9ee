#!/usr/bin/env python3
"""The related-record chooser "Select Record", in qz driven headless through its control
channel: 1,500 towns named Paris (their Zip differing) and a person of Paris, whose related
records a method loads twice. The first time the dialog lists the first 1,000 towns, counts
all 1,500 and warns of the limit; the list shows the first row chosen, the Down key twice
chooses the third, which OK takes, and the method logs that town's Zip, which sqlite3 finds
for the third Paris row. The second time the client cancels and no town is current.

  select_record_checks.py QZ QZAPP FIXTURE
"""
import os
import shutil
import sqlite3
import sys
import tempfile

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import qzcontrol  # noqa: E402

QZ, QZAPP, FIXTURE = (os.path.realpath(a) for a in sys.argv[1:4])
checks = qzcontrol.Checks()
check = checks.check

STARTUP = """// The chooser is asked in a process of its own
$p:=process_start("Choose";0;"Choose")
"""

CHOOSE = """// 1500 towns of one name, another town, and a person of the first
For ($i;1;1500)
record_create([Towns])
[Towns]Name:="Paris"
[Towns]Zip:="Z"+value_to_text($i*7)
record_save([Towns])
End for
record_create([Towns])
[Towns]Name:="Lyon"
[Towns]Zip:="69000"
record_save([Towns])
record_create([People])
[People]Name:="Ada"
[People]Town:="Paris"
record_save([People])
event_log_write(1;"ready")
related_records_load([People])
event_log_write(1;"chosen "+value_to_text(record_current_number([Towns]))+" "+[Towns]Zip)
related_records_load([People])
event_log_write(1;"cancelled "+value_to_text(record_current_number([Towns]))+" "+value_to_text(record_is_loaded([Towns])))
"""

CLIENT = r"""
import json, sys, time
import qzcontrol
path, out = sys.argv[1], sys.argv[2]
channel = qzcontrol.connect(path)
ask = channel.ask
seen = set()
def wait_dialog():
    for _ in range(600):
        found = [x for x in ask(do="windows")["windows"] if x["visible"] and x.get("kind_code") == "DLQz" and x["reference"] not in seen]
        if found:
            seen.add(found[0]["reference"])
            return found[0]
        time.sleep(0.05)
    raise AssertionError("no dialog")
def objects(d):
    answer = ask(do="objects", window=d["reference"])
    assert answer["ok"], answer
    return {o["name"]: o for o in answer["objects"]}
def click_at(x, y):
    assert ask(do="click", x=x, y=y)["ok"]
def click(o):
    r = o["rect"]
    click_at((r["left"] + r["right"]) / 2, (r["top"] + r["bottom"]) / 2)
report = {}
d = wait_dialog()
o = objects(d)
report["shown"] = {k: o[k]["value"] for k in ("vNbRecords", "tRecords")}
report["warning"] = bool(o["vWarning"]["value"])
report["bok"] = o["bok"]["enabled"]
# The first row is chosen as the dialog opens; Down twice chooses the third, which OK takes.
report["focused"] = [k for k, v in o.items() if v.get("focused")]
for _ in range(2):
    assert ask(do="key", key="Down")["ok"]
report["moved"] = objects(d)["tRecords"]["value"]
click(objects(d)["bok"])
qzcontrol.wait_line(out, "chosen ")
d = wait_dialog()
click(objects(d)["bCancel"])
qzcontrol.wait_line(out, "cancelled ")
print(json.dumps(report))
"""


def main():
	with tempfile.TemporaryDirectory() as work:
		src = os.path.join(work, "src")
		os.makedirs(os.path.join(src, "database"))
		os.makedirs(os.path.join(src, "methods"))
		shutil.copy(os.path.join(FIXTURE, "structure.xml"), src)
		with open(os.path.join(src, "database", "onStartup.qzm"), "w") as out:
			out.write(STARTUP)
		with open(os.path.join(src, "methods", "Choose.qzm"), "w") as out:
			out.write(CHOOSE)
		if not qzcontrol.build_app(QZAPP, src, os.path.join(work, "out")):
			return 1
		base = os.path.join(work, "out", "Dialogs.qzbase")
		report, log, errors = qzcontrol.run_with_client(checks, QZ, base, work, CLIENT, timeout=120)
		check(report.get("shown", {}).get("vNbRecords") == "1500", f"the count {report}")
		check(report.get("warning") is True and report.get("bok") is True, f"the warning and OK {report}")
		with sqlite3.connect(os.path.join(work, "out", "Dialogs.qzbase", "Dialogs.QzD")) as db:
			rows = db.execute("select rowid, f2 from t2 where f1 = 'Paris' order by rowid limit 3").fetchall()
		chosen = [l for l in log if l.startswith("chosen ")]
		check(report.get("focused") == ["tRecords"], f"the list has the focus {report}")
		check(len(rows) == 3 and report.get("shown", {}).get("tRecords", "").startswith("Paris"), f"the first row shown {report} {rows}")
		check(len(rows) == 3 and chosen == [f"chosen {rows[2][0]} {rows[2][1]}"], f"the chosen town {chosen} against {rows} {report} {errors}")
		check("cancelled -1 False" in log, f"the cancelled choice {log} {errors}")
	return checks.report("select_record_checks")


if __name__ == "__main__":
	sys.exit(main())
