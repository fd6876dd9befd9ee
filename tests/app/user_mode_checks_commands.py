#!/usr/bin/env python3
"""User mode's record commands and its window from outside (the run of user_mode_run.py): while a
record is open in the input form the application window is titled "Entry in Customers", the list's
counts again once it is left. New Record in Page over a modified record asks whether to save it:
Cancel keeps it open, Save saves it and opens a new one in its place; over the list it opens a new
record. Delete Records deletes the highlighted row once its question's dialog is accepted (cancelled
it deletes nothing). The application window's close box hides it, Show Current Table shows it again.

  user_mode_checks_commands.py QZ QZAPP FIXTURE
"""
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from user_mode_run import run_script  # noqa: E402

CLIENT = r"""
report = {}
wait_kind("CUST")
choose("Mode", "Design")
w = app_window("Customers: 10 000 of 10 000")
def shown():
    return next(x for x in ask(do="windows")["windows"] if x["reference"] == w["reference"])
def typed(name, text):
    click(wait_objects(w, name)[name])
    assert ask(do="text", text=text)["ok"]
def new_record_opened():
    # The input form over the list, its name still empty.
    def find():
        answer = ask(do="objects", window=w["reference"])
        named = {x["name"]: x for x in answer.get("objects", [])} if answer.get("ok") else {}
        return "VIP" in named and named["Name"]["value"] == "" and shown()["title"]
    return wait_for(find, "no new record")
# A new record: the window is titled for its entry while it is open.
choose("Records", "New Record")
report["entry title"] = new_record_opened()
typed("Name", "Ann First")
# New Record in Page over the modified record: the save dialog; Cancel keeps the record, Save
# saves it and a new record follows.
choose("Records", "New Record in Page")
d = wait_dialog()
click(objects(d)["bCancel"])
wait_no_dialog()
report["kept"] = wait_objects(w, "Name")["Name"]["value"]
choose("Records", "New Record in Page")
d = wait_dialog()
click(objects(d)["bSave"])
wait_no_dialog()
report["next title"] = new_record_opened()
typed("Name", "Bob Second")
assert ask(do="key", key=13)["ok"]
report["list title"] = app_window(" of 10 002")["title"]
# Over the list it opens a new record too; its Cancel leaves it unsaved.
choose("Records", "New Record in Page")
new_record_opened()
click(wait_objects(w, "Cancel")["Cancel"])
report["after cancel"] = app_window("Customers: ")["title"]
# Delete Records: the row clicked highlighted; the question's dialog answered Cancel, then OK.
c = w["content"]
assert ask(do="click", x=c["left"] + 60, y=c["top"] + 30 + 11)["ok"]
choose("Records", "Delete Records")
d = wait_dialog()
o = objects(d)
report["question"] = o["mess0"]["value"]
click(o["bCancel"])
wait_no_dialog()
report["answered no"] = shown()["title"]
choose("Records", "Delete Records")
click(objects(wait_dialog())["bOK"])
wait_no_dialog()
report["deleted"] = app_window(" of 10 001")["title"]
# The close box hides the application window; Current Table shows it again.
assert ask(do="close", window=w["reference"])["ok"]
report["closed"] = wait_for(lambda: not shown()["visible"], "the window stays visible")
choose("Records", "Show Current Table (Customers)")
report["shown again"] = wait_for(lambda: shown()["visible"], "the window stays hidden")
print(json.dumps(report))
"""


def verify(run, report, check):
	check(report.get("entry title") == "Entry in Customers", f"the title of a new record's entry {report}")
	check(report.get("kept") == "Ann First", f"cancel keeps the record open {report}")
	check(report.get("next title") == "Entry in Customers", f"the new record after the saved one {report}")
	check(report.get("list title") == "Customers: 10 002 of 10 002", f"the list's title after both {report}")
	check(report.get("after cancel") == "Customers: 10 002 of 10 002", f"a new record cancelled {report}")
	check("delete" in report.get("question", ""), f"the deletion's question {report}")
	check(report.get("answered no") == "Customers: 10 002 of 10 002", f"a deletion answered no {report}")
	check(report.get("deleted") == "Customers: 10 001 of 10 001", f"the deletion {report}")
	check(report.get("closed") is True and report.get("shown again") is True, f"the close box and Current Table {report}")
	for name in ("Ann First", "Bob Second"):
		check(run.sql(f"SELECT count(*) FROM t1 WHERE f1 = '{name}';") == "1", f"{name} is not in the data file")
	check(run.sql("SELECT count(*) FROM t1;") == "10001", f"the records {run.sql('SELECT count(*) FROM t1;')}")
	# The row clicked was one of the first customers' (the list shows where the new records went).
	check(run.sql("SELECT count(*) FROM t1 WHERE f1 LIKE 'C%';") == "9999", "not one of the customers is deleted")


if __name__ == "__main__":
	sys.exit(run_script("user_mode_checks_commands", CLIENT, verify))
