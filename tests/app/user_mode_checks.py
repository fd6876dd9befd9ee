#!/usr/bin/env python3
"""User mode from outside: qz beside a QzDEBUG.INI with DESIGN=1 opens the application, driven
headless through its control channel, over 10 000 customers written into the data file with
sqlite3; the Mode menu of the application's bar leads to user mode. The application window lists [Customers] through its output form, titled
"Customers: 10 000 of 10 000"; the recently used tables menu lists the tables stored for the
run's user, in order; the commands user mode does not run are disabled. The application menu's About item shows the
About box. New Record opens the
input form over the list, and a name typed and saved with Enter is a row sqlite3 reads. The
query by form takes criteria typed into the input form ("<=10", "<10", "=Nice", a check box in
its third state or checked) and finds what sqlite3 counts, its first record opened (its Cancel leaves it); Apply
Formula changes the records found and Query by Formula finds what sqlite3 counts; the query
editor finds the customers of Lyon that sqlite3 counts; Order By opens the sort editor
("bOK" disabled until a line is added), and City, then Balance flipped to descending, sort the
list: its first row is the record sqlite3 orders first. That row highlighted, Show Subset makes
it the selection, and Modify Record opens it. A record opened by a double
click on its row and modified is left by choosing [Orders] in the recent tables: the save
dialog's Cancel keeps the record open, Don't Save leaves the row as it was and shows [Orders]
(no forms, no list: "NO_LAYOUT" in the application window names it, and [Customers] chosen while
it shows lists in its place; its OK ends it). Execute Method lists the project methods and a double click runs one in a
new process "P_1". The list stored at the end has [Orders]
first.

  user_mode_checks.py QZ QZAPP FIXTURE
"""
import os
import struct
import subprocess
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from user_mode_run import run_script  # noqa: E402

CLIENT = r"""
report = {}
# The application's own bar first (the build gives it one); its Mode menu leads to user mode.
for _ in range(1200):
    if any(x.get("kind_code") == "CUST" for x in ask(do="windows")["windows"]):
        break
    time.sleep(0.05)
choose("Mode", "Design")
w = app_window("Customers")
report["title"] = w["title"]
records = menu("Records")
items = open_menu(records)
recent = next(i for i in items if i["text"] == "Recently Used Tables")
report["recent"] = [s["text"] for s in recent.get("subitems", [])]
report["enabled"] = {i["text"]: i["enabled"] for i in items if i["text"] in ("New Record", "Show All", "Order By...", "Delete Records", "Table List")}
assert ask(do="key", key=27)["ok"]
# The application menu's About item: the About box, its product and version shown.
items = open_menu(0)
about = next(i for i in items if i["text"].startswith("About"))
assert ask(do="click", x=about["rect"]["left"] + 5, y=about["rect"]["top"] + 5)["ok"]
for _ in range(1200):
    boxes = [x for x in ask(do="windows")["windows"] if x["visible"] and x.get("kind_code") == "ABOU"]
    if boxes:
        break
    time.sleep(0.05)
else:
    raise AssertionError("no About box: " + json.dumps(ask(do="windows")))
o = wait_objects(boxes[0], "vVersion")
report["about"] = {"title": boxes[0]["title"], "product": bool(o["vProduct"]["value"]), "version": bool(o["vVersion"]["value"])}
click(o["bOK"])
for _ in range(1200):
    if not [x for x in ask(do="windows")["windows"] if x["visible"] and x.get("kind_code") == "ABOU"]:
        break
    time.sleep(0.05)
else:
    raise AssertionError("the About box stays")
# A new record: its name typed, Enter saves it.
choose("Records", "New Record")
o = wait_objects(w, "VIP")
click(o["Name"])
assert ask(do="text", text="Zoe Newcomer")["ok"]
assert ask(do="key", key=13)["ok"]
report["after new"] = app_window("10 001 of")["title"]
# Query by form: the input form takes criteria, a comparison typed before a value. The records
# found are the selection, the first one opened in the input form.
def query_in_form(entries, vip_clicks):
    choose("Records", "Query", "Query and Modify...")
    app_window("Query in Customers")
    o = wait_objects(w, "VIP")
    for name, text in entries:
        click(o[name])
        assert ask(do="text", text=text)["ok"]
    for _ in range(vip_clicks):
        click(o["VIP"])
    assert ask(do="key", key=13)["ok"]
    # The first record found open in the input form, the window titled for its entry.
    app_window("Entry in Customers")
    o = wait_for(lambda: (lambda named: named if named["Name"]["value"] else None)(wait_objects(w, "VIP")), "no record found")
    click(o["Cancel"])
    found = app_window(" of 10 001")["title"]
    return [found, o["Name"]["value"]]
report["query in form"] = query_in_form([("Balance", "<=10")], 2)
# Apply Formula on the records found, then Query by Formula: the formula editor each time.
def formula(item, text):
    choose("Records", *item)
    d = wait_dialog()
    click(objects(d)["vFormula"])
    assert ask(do="text", text=text)["ok"]
    click(objects(d)["bOK"])
    wait_no_dialog()
formula(("Apply Formula...",), '[Customers]Name:=[Customers]Name+"*"')
report["query in form 2"] = query_in_form([("Balance", "<10"), ("City", "=Nice")], 0)
formula(("Query", "Query by Formula..."), "[Customers]Balance>9990")
report["by formula"] = app_window(" of 10 001")["title"]
# The query editor: the customers of Lyon.
choose("Records", "Query", "Query...")
d = wait_dialog()
o = objects(d)
click(o["C_QueryString"])
assert ask(do="text", text='[Customers]City = "Lyon"')["ok"]
click(objects(d)["bOK"])
wait_no_dialog()
report["queried"] = app_window(": 100 of")["title"]
# The sort editor: City, then Balance descending.
click_row = channel.click_row
wait_row = lambda d, rect, row: channel.wait_row(d, rect, row, work_file("rows.png"))
choose("Records", "Order By...")
d = wait_dialog()
o = objects(d)
report["order opened"] = {n: o[n]["enabled"] for n in ("bOK", "bRemoveAll")}
fields, sorted_ = o["tFields"]["rect"], o["tSortedFields"]["rect"]
click_row(fields, 2)
click(o["bOne"])
click_row(fields, 3)
click(o["bOne"])
wait_row(d, sorted_, 2)
click_row(sorted_, 2, sorted_["right"] - 6)
click(objects(d)["bOK"])
wait_no_dialog()
# The first row highlighted by a click: Show Subset makes it the selection; highlighted again,
# Modify Record opens it in the input form.
c = w["content"]
y = c["top"] + 30 + 11
assert ask(do="click", x=c["left"] + 60, y=y)["ok"]
choose("Records", "Show Subset")
report["subset"] = app_window(": 1 of")["title"]
assert ask(do="click", x=c["left"] + 60, y=y)["ok"]
choose("Records", "Modify Record")
o = wait_objects(w, "VIP")
report["modify"] = o["Name"]["value"]
click(o["Cancel"])
for _ in range(1200):
    if "VIP" not in {x["name"] for x in ask(do="objects", window=w["reference"]).get("objects", [])}:
        break
    time.sleep(0.05)
# The first row's record opened by a double click and modified.
for _ in range(2):
    assert ask(do="click", x=c["left"] + 60, y=y)["ok"]
o = wait_objects(w, "VIP")
report["first sorted"] = o["Name"]["value"]
click(o["City"])
assert ask(do="text", text="Moved")["ok"]
choose("Records", "Recently Used Tables", "Orders")
d = wait_dialog()
report["dialog"] = sorted(n for n in objects(d) if n.startswith("b"))
click(objects(d)["bCancel"])
wait_no_dialog()
report["kept open"] = "VIP" in wait_objects(w, "VIP")
choose("Records", "Recently Used Tables", "Orders")
d = wait_dialog()
click(objects(d)["bDontSave"])
# [Orders] has no output form to list: "NO_LAYOUT" in the application window names it, and the
# menus stay usable while it shows: [Customers] chosen meanwhile lists in its place.
w = app_window("Orders")
report["no layout"] = wait_objects(w, "C_tableName")["C_tableName"]["value"]
# No window of its own: the save dialog goes and none stays.
wait_no_dialog()
report["dialog windows"] = len(dialogs())
choose("Records", "Recently Used Tables", "Customers")
w = app_window("Customers")
wait_no_object(w, "C_tableName")
report["listed meanwhile"] = "hName" in wait_objects(w, "hName")
# Its OK ends it, the window staying.
choose("Records", "Recently Used Tables", "Orders")
w = app_window("Orders")
click(wait_objects(w, "bOK")["bOK"])
wait_no_object(w, "C_tableName")
report["orders"] = app_window("Orders")["title"]
# Execute Method: the project methods listed; a double click runs the first.
choose("Run", "Execute Method...")
d = wait_dialog()
o = objects(d)
report["exec"] = {"title": d["title"], "bex": o["bex"]["enabled"], "new process": o["cbnewprocess"]["value"]}
for _ in range(2):
    click_row(o["listeProc"]["rect"], 1)
wait_no_dialog()
report["greeted"] = qzcontrol.wait_line(out, "greeted ")
print(json.dumps(report))
"""


def verify(run, report, check):
	check(report.get("title") == "Customers: 10 000 of 10 000", f"the title {report.get('title')!r}")
	check(report.get("recent") == ["Customers", "Orders"], f"the recent tables {report}")
	# The commands user mode does not run yet are disabled, not answered by nothing.
	check(report.get("enabled") == {"New Record": True, "Show All": True, "Order By...": True, "Delete Records": True, "Table List": False}, f"the Records menu's states {report}")
	check(report.get("after new") == "Customers: 10 001 of 10 001", f"the title after the new record {report}")
	check(report.get("about") == {"title": "About", "product": True, "version": True}, f"the About box {report.get('about')}")
	# The criteria of the input form as sqlite3 counts them: a check box's third state adds none.
	for key, where in (("query in form", "f3 <= 10 AND f4 = 1"), ("query in form 2", "f3 < 10 AND f2 = 'Nice'")):
		found = run.sql(f"SELECT count(*) FROM t1 WHERE {where};")
		first = run.sql(f"SELECT replace(f1, '*', '') FROM t1 WHERE {where} ORDER BY rec LIMIT 1;")
		check(report.get(key) == [f"Customers: {found} of 10 001", first], f"{key}: {report.get(key)}, sqlite3 counts {found}, first {first}")
	check(run.sql("SELECT count(*) FROM t1 WHERE f1 LIKE '%*';") == run.sql("SELECT count(*) FROM t1 WHERE f3 <= 10 AND f4 = 1;"), "the formula applied to the records found")
	check(report.get("by formula") == f"Customers: {run.sql('SELECT count(*) FROM t1 WHERE f3 > 9990;')} of 10 001", f"the query by formula {report}")
	lyon = run.sql("SELECT count(*) FROM t1 WHERE f2 = 'Lyon';")
	check(report.get("queried") == f"Customers: {lyon} of 10 001", f"the query found {report.get('queried')!r}, sqlite3 counts {lyon}")
	check(report.get("order opened") == {"bOK": False, "bRemoveAll": False}, f"the sort editor opened {report}")
	first = run.sql("SELECT f1 FROM t1 WHERE f2 = 'Lyon' ORDER BY f2, f3 DESC LIMIT 1;")
	check(report.get("first sorted") == first, f"the first sorted row {report.get('first sorted')!r}, sqlite3's {first!r}")
	check(report.get("subset") == "Customers: 1 of 10 001" and report.get("modify") == first, f"the highlighted row as the selection, then opened {report}")
	check(report.get("dialog") == ["bCancel", "bDontSave", "bSave"], f"the save dialog {report}")
	check(report.get("kept open") is True, f"cancel keeps the record open {report}")
	check(report.get("orders") == "Orders", f"the title once [Orders] is shown {report}")
	check(report.get("no layout") == "Orders", f"the dialog of a table without forms {report}")
	check(report.get("dialog windows") == 0 and report.get("listed meanwhile") is True, f"NO_LAYOUT shows in the application window and lets the user go on {report}")
	check(report.get("exec") == {"title": "Execute Method", "bex": True, "new process": "1"}, f"the execute-method dialog {report}")
	check(report.get("greeted") == "greeted P_1", f"the method run {report}")
	stored = subprocess.run([run.qzapp, "res", "get", run.structure, "MUTt", "-1"], capture_output=True)
	check(stored.stdout == struct.pack("<ii", 2, 1), f"the recent tables stored {stored.stdout!r}")
	check(run.sql("SELECT count(*) FROM t1 WHERE f1 = 'Zoe Newcomer';") == "1", "the new record is not in the data file")
	check(run.sql("SELECT count(*) FROM t1;") == "10001", f"the records {run.sql('SELECT count(*) FROM t1;')}")
	check(run.sql("SELECT count(*) FROM t1 WHERE f2 LIKE '%Moved%';") == "0", "don't save changed the record")


if __name__ == "__main__":
	sys.exit(run_script("user_mode_checks", CLIENT, verify))
