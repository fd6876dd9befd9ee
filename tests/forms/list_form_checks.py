#!/usr/bin/env python3
"""A table's selection shown as a list form by selection_modify, in qz driven headless through
its control channel. The list shows its scroll bars: the footer's buttons are clicked where the
form's markers put them above the horizontal bar (without the bar each click misses its
button). onDisplayDetail logs the three customers in selection order with their
list positions; a click on row 2 and a shift-click on row 3 leave the highlight colour in rows
2 and 3 only (pixel probes) and log onSelectionChange twice; "Delete" asks with item 10 of
list 27 and "2" in a dialog: cancelled, nothing is deleted; accepted, sqlite3 finds Ada alone. Up with
nothing highlighted highlights the last row, Up on the first row changes nothing; typed keys
highlight the row whose name starts with them. A double-click whose method runs
click_deferred_action_cancel opens nothing; the next double-click opens the row's record in the input form in the same window; Escape
comes back to the list. selection_display over one record opens the input form directly; with the selection mode 3 it
raises error 48 and opens nothing. A
process holding a customer for writing while the list double-clicks her row: the record-in-use
dialog (kind code "DLQz") opens, then the record read-only, and nothing is saved; deleting her
shows the alert of a record in use and keeps her and her highlight.

  list_form_checks.py QZ QZAPP FIXTURE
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


CLIENT = r"""
import json, sys, time
import qzcontrol
path, out, work = sys.argv[1], sys.argv[2], sys.argv[3]
channel = qzcontrol.connect(path)
ask = channel.ask
window = channel.window
def lines():
    return qzcontrol.log_lines(out)
def wait_count(prefix, count):
    qzcontrol.wait_count(out, prefix, count)
def click(content, x, y, modifiers=()):
    r = ask(do="click", x=content["left"] + x, y=content["top"] + y, modifiers=list(modifiers))
    assert r["ok"], r
def key(k):
    assert ask(do="key", key=k)["ok"]
seen = set()
def answer_dialog(button):
    # The next dialog's message, once its button is clicked and it is gone.
    o = channel.objects(channel.new_dialog(seen))
    channel.click_object(o[button])
    for _ in range(200):
        if not [x for x in ask(do="windows")["windows"] if x["visible"] and x.get("kind_code") == "DLQz"]:
            break
        time.sleep(0.05)
    return o["mess0"]["value"]
# The list form's layout: rows start at the header marker, each as high as the detail band;
# the footer band sits at the bottom of the form area, above the list's horizontal bar.
LAYOUT = json.load(open(work + "/src/Forms/Customers.json"))
BAR = 15
ROW_TOP = LAYOUT["markerHeader"]
ROW_HEIGHT = LAYOUT["markerBody"] - LAYOUT["markerHeader"]
FOOTER_HEIGHT = LAYOUT["markerFooter"] - LAYOUT["markerBreak"]
def row_y(r):
    return ROW_TOP + ROW_HEIGHT * r + ROW_HEIGHT // 2
def footer_click(content, name):
    o = LAYOUT["pages"][1]["objects"][name]
    y = content["height"] - BAR - FOOTER_HEIGHT + o["top"] - LAYOUT["markerBreak"] + o["height"] // 2
    click(content, o["left"] + o["width"] // 2, y)
def probes(w, name):
    png = work + "/" + name + ".png"
    assert ask(do="capture", path=png, handle=w["handle"])["ok"]
    # The left of each row band; x 5 is left of every object. The capture holds the window's
    # frame.
    dx = w["content"]["left"] - w["frame"]["left"]
    dy = w["content"]["top"] - w["frame"]["top"]
    return [qzcontrol.pixel(png, dx + 5, dy + row_y(r)) for r in range(3)]
w = window("Customers")
c = w["content"]
wait_count("detail ", 3)
report = {"before": probes(w, "before")}
# Type-ahead: the third key makes the text a prefix; a pause of a second starts a new text.
for k in "chl":
    key(ord(k))
time.sleep(0.3)
report["chl"] = probes(w, "chl")
time.sleep(1.0)
for k in "bri":
    key(ord(k))
time.sleep(0.3)
report["bri"] = probes(w, "bri")
# Up from Brian's row highlights Ada's; Up on the first row changes nothing.
key(0x10102)
key(0x10102)
time.sleep(0.3)
report["first"] = probes(w, "first")
click(c, 100, row_y(1))
time.sleep(0.4)
click(c, 100, row_y(2), ["shift"])
time.sleep(0.3)
report["highlight"] = probes(w, "highlight")
wait_count("selection change", 2)
# The footer's objects as the channel gives them: where they are drawn, above the bar.
def footer_rect(name):
    o = LAYOUT["pages"][1]["objects"][name]
    top = c["top"] + c["height"] - BAR - FOOTER_HEIGHT + o["top"] - LAYOUT["markerBreak"]
    return {"left": c["left"] + o["left"], "top": top, "right": c["left"] + o["left"] + o["width"], "bottom": top + o["height"]}
described = channel.objects(w)
report["footer rects"] = [[described[n]["rect"], footer_rect(n)] for n in ("Delete", "Done")]
# The footer's Delete button: its question cancelled, then accepted.
footer_click(c, "Delete")
report["questions"] = [answer_dialog("bCancel")]
footer_click(c, "Delete")
report["questions"].append(answer_dialog("bOK"))
time.sleep(0.3)
report["deleted"] = probes(w, "deleted")
# Nothing highlighted: Up highlights the last (and only) row.
key(0x10102)
time.sleep(0.3)
report["up"] = probes(w, "up")
# The first double-click's method cancels its default: no input form opens.
time.sleep(0.6)
click(c, 100, row_y(0))
click(c, 100, row_y(0))
wait_count("double click cancelled", 1)
time.sleep(0.6)
report["loads after the cancelled double-click"] = sum(1 for l in lines() if l.startswith("input load "))
# A double-click on row 1 opens Ada in the input form; Escape comes back.
click(c, 100, row_y(0))
click(c, 100, row_y(0))
wait_count("input load ", 1)
report["windows"] = len([x for x in ask(do="windows")["windows"] if x["visible"]])
for _ in range(3):
    key(8)
assert ask(do="text", text="Ada Lovelace")["ok"]
key(3)
wait_count("detail 1 Ada Lovelace", 1)
# "Done" accepts the list.
footer_click(c, "Done")
wait_count("list ", 1)
wait_count("input load ", 2)
key(27)
wait_count("one ", 1)
wait_count("mode three ", 1)
print(json.dumps(report))
"""


# A process holds Ada for writing while the list's process double-clicks her row.
LOCKED_STARTUP = """// A holder of the first customer, and the list
<>vMade:=0
<>vHeld:=0
$h:=process_start("Hold_record";0;"Holder")
$p:=process_start("Show_locked";0;"List")
"""
HOLD_RECORD = """// Holds the first customer for writing until the list ends
While (<>vMade=0)
	process_delay(process_current;2)
End while
selection_all_records([Customers])
selection_first([Customers])
<>vHeld:=1
While (<>vHeld=1)
	process_delay(process_current;5)
End while
"""
SHOW_LOCKED = """// The list over customers one of which another process holds
<>vCancelDouble:=0
Add_customer("Ada")
Add_customer("Brian")
Add_customer("Chloe")
<>vMade:=1
While (<>vHeld=0)
	process_delay(process_current;2)
End while
selection_all_records([Customers])
table_output_form_set([Customers];"Forms/Customers.json")
table_input_form_set([Customers];"Forms/Customer.json")
$w:=form_window_open([Customers];"Forms/Customers.json";8;800;100)
selection_modify([Customers])
event_log_write(1;"locked list "+value_to_text(OK))
selection_all_records([Customers])
selection_modify([Customers];1)
event_log_write(1;"mode one "+value_to_text(OK))
<>vHeld:=0
"""

LOCKED_CLIENT = CLIENT[:CLIENT.index("w = window")] + r"""
w = window("Customers")
c = w["content"]
wait_count("detail ", 2)
click(c, 100, row_y(0))
click(c, 100, row_y(0))
for _ in range(200):
    dialogs = [x for x in ask(do="windows")["windows"] if x["visible"] and x.get("kind_code") == "DLQz"]
    if dialogs:
        break
    time.sleep(0.05)
report = {"dialogs": len(dialogs)}
if dialogs:
    d = dialogs[0]["content"]
    click(d, 325, 122)
wait_count("input load ", 1)
for _ in range(3):
    key(8)
assert ask(do="text", text="Changed")["ok"]
key(3)
time.sleep(0.5)
# A method highlights the others and narrows the selection to Ada: no highlighted record is
# in the selection, so Down highlights the first row.
footer_click(c, "Narrow")
wait_count("narrowed 1", 1)
time.sleep(0.3)
key(0x10103)
time.sleep(0.3)
report["down"] = probes(w, "down")
key(27)
wait_count("locked list ", 1)
# One highlighted row (mode 1): Ada, whom the other process holds, is not deleted.
wait_count("detail ", 12)
click(c, 100, row_y(0))
time.sleep(0.6)
footer_click(c, "Delete")
answer_dialog("bOK")
report["alert"] = answer_dialog("bOK")
time.sleep(0.3)
report["kept"] = probes(w, "kept")
key(27)
wait_count("mode one ", 1)
print(json.dumps(report))
"""


# A New button (addSubrecord) in the footer of a list with one highlighted row: the record
# entered shows in the list at once, highlighted; the close box of the list's window then ends the list as a cancel, from
# the channel and from the window itself.
SHOW_NEW = """// The list with a New button, closed by its close box twice
selection_all_records([Customers])
selection_delete([Customers])
Add_customer("Ada")
Add_customer("Brian")
Add_customer("Chloe")
selection_all_records([Customers])
table_output_form_set([Customers];"Forms/Customers.json")
table_input_form_set([Customers];"Forms/Customer.json")
$w:=form_window_open([Customers];"Forms/Customers.json";8;800;100)
selection_modify([Customers];1)
event_log_write(1;"new list "+value_to_text(OK)+" "+value_to_text(selection_count([Customers])))
selection_all_records([Customers])
selection_modify([Customers])
event_log_write(1;"closed list "+value_to_text(OK))
"""
NEW_BUTTON = {"type": "button", "text": "New", "action": "addSubrecord", "left": 200, "top": 55, "width": 80, "height": 22}

NEW_CLIENT = CLIENT[:CLIENT.index("w = window")] + r"""
w = window("Customers")
c = w["content"]
wait_count("detail ", 3)
footer_click(c, "New")
wait_count("input load", 1)
assert ask(do="text", text="Dora")["ok"]
key(3)
# The list draws again with the new record as its fourth row, without a reopen; with one
# highlighted row it is the one highlighted.
wait_count("detail 4 Dora", 1)
time.sleep(0.3)
report = {"rows": [l for l in lines() if l.startswith("detail ")][-4:]}
png = work + "/new.png"
assert ask(do="capture", path=png, handle=w["handle"])["ok"]
dx = w["content"]["left"] - w["frame"]["left"]
dy = w["content"]["top"] - w["frame"]["top"]
report["new"] = [qzcontrol.pixel(png, dx + 5, dy + row_y(r)) for r in range(4)]
# The channel's close: the list ends as cancelled.
assert ask(do="close", window=w["reference"])["ok"]
wait_count("new list ", 1)
# The second list: the close box clicked in the window's title bar.
wait_count("detail ", 8)
w = window("Customers")
assert ask(do="close", handle=w["handle"])["ok"]
wait_count("closed list ", 1)
print(json.dumps(report))
"""


def run_qz(work, env, client_text, name):
	run_out = os.path.join(work, name + ".out")
	report = {}
	with open(run_out, "w") as out, open(os.path.join(work, name + ".err"), "w") as err:
		qz = subprocess.Popen([QZ, os.path.join(work, "out", "Lists.qzbase")], stdout=out, stderr=err, env=env)
		try:
			client = qzcontrol.run_client(client_text, env["QZ_CONTROL"], run_out, work, timeout=60)
			check(client.returncode == 0, f"the {name} client failed: {client.stderr}")
			if client.returncode == 0:
				report = json.loads(client.stdout.strip().split("\n")[-1])
		except subprocess.TimeoutExpired:
			check(False, f"the {name} client did not finish")
		qzcontrol.stop(qz)
	return report, open(run_out).read().split("\n"), open(os.path.join(work, name + ".err")).read()


def main():
	with tempfile.TemporaryDirectory() as work:
		src = os.path.join(work, "src")
		shutil.copytree(FIXTURE, src)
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
				client = qzcontrol.run_client(CLIENT, sock, run_out, work, timeout=60)
				check(client.returncode == 0, f"the client failed: {client.stderr}")
				if client.returncode == 0:
					report = json.loads(client.stdout.strip().split("\n")[-1])
			except subprocess.TimeoutExpired:
				check(False, "the client did not finish")
			qzcontrol.stop(qz)
		log = open(run_out).read().split("\n")
		errors = open(os.path.join(work, "run.err")).read()
		check("AddressSanitizer" not in errors and "runtime error" not in errors, f"sanitizer reports {errors}")
		details = [l for l in log if l.startswith("detail ")]
		check(details[:3] == ["detail 1 Ada", "detail 2 Brian", "detail 3 Chloe"], f"display events {details[:3]}")
		blue = "srgba(56,117,215,1)"
		check(report.get("before") and blue not in report["before"], f"before {report.get('before')}")
		check(report.get("highlight") and report["highlight"][0] != blue and report["highlight"][1:] == [blue, blue], f"highlight {report.get('highlight')}")
		check(sum(1 for l in log if l == "selection change") >= 2, f"selection changes {log}")
		check(report.get("questions") == ["Do you really want to delete these 2 records?"] * 2, f"questions {report}")
		rects = report.get("footer rects") or [[None, 0]]
		check(all(given == drawn for given, drawn in rects), f"the footer's objects given at {rects}")
		check(report.get("up") and report["up"][0] == blue, f"up {report.get('up')}")
		check(report.get("first") and report["first"][0] == blue and blue not in report["first"][1:], f"up to the first row {report.get('first')}")
		check(report.get("chl") and report["chl"][2] == blue and blue not in report["chl"][:2], f"typed chl {report.get('chl')}")
		check(report.get("bri") and report["bri"][1] == blue and report["bri"][0] != blue and report["bri"][2] != blue, f"typed bri {report.get('bri')}")
		check(report.get("loads after the cancelled double-click") == 0, f"a cancelled double-click opened the record {report}")
		loads = [l for l in log if l.startswith("input load ")]
		check(loads[:2] == ["input load Ada", "input load Ada Lovelace"], f"input loads {loads}")
		# A selection mode past 2 is refused (48) and opens nothing.
		check(log[-3:-1] == ["error 48", "mode three 0"], f"mode 3 {log[-4:]}")
		check("list 1" in log and "one 0" in log, f"ends {log} ERR {errors!r}")
		data = os.path.join(work, "out", "Lists.qzbase", "Lists.QzD")
		with sqlite3.connect(data) as db:
			rows = db.execute("select f2 from t1 order by f1").fetchall()
		check(rows == [("Ada Lovelace",)], f"rows {rows}")
		# The record-in-use dialog, then the record read-only: nothing saved.
		shutil.rmtree(os.path.join(work, "out"))
		with open(os.path.join(src, "database", "onStartup.qzm"), "w") as out:
			out.write(LOCKED_STARTUP)
		with open(os.path.join(src, "methods", "Hold_record.qzm"), "w") as out:
			out.write(HOLD_RECORD)
		with open(os.path.join(src, "methods", "Show_locked.qzm"), "w") as out:
			out.write(SHOW_LOCKED)
		built = subprocess.run([QZAPP, "build", src, os.path.join(work, "out")], capture_output=True, text=True)
		check(built.returncode == 0, f"qzapp build: {built.stdout} {built.stderr}")
		report, log, errors = run_qz(work, env, LOCKED_CLIENT, "locked")
		check("AddressSanitizer" not in errors and "runtime error" not in errors, f"sanitizer reports {errors}")
		check(report.get("dialogs") == 1, f"record-in-use dialog {report} {errors}")
		check("input load Ada" in log and "locked list 0" in log, f"locked run {log} {errors}")
		with sqlite3.connect(data) as db:
			rows = db.execute("select f2 from t1 order by f1").fetchall()
		check(rows == [("Ada",), ("Brian",), ("Chloe",)], f"rows after the read-only input {rows}")
		# The locked record's deletion: its alert, the record and its highlight kept.
		check(report.get("alert") == "The record could not be deleted: another process is using it.", f"the locked record's alert {report}")
		check(report.get("kept") and report["kept"][0] == blue, f"highlight after the refused deletion {report.get('kept')}")
		check(report.get("down") and report["down"][0] == blue, f"down with no highlighted record in the selection {report.get('down')}")
		# The New button's record listed at once; the close box ends the list.
		shutil.rmtree(os.path.join(work, "out"))
		with open(os.path.join(src, "database", "onStartup.qzm"), "w") as out:
			out.write('$p:=process_start("Show_new";0;"List")\n')
		with open(os.path.join(src, "methods", "Show_new.qzm"), "w") as out:
			out.write(SHOW_NEW)
		layout_path = os.path.join(src, "Forms", "Customers.json")
		layout = json.load(open(layout_path))
		layout["pages"][1]["objects"]["New"] = NEW_BUTTON
		with open(layout_path, "w") as out:
			json.dump(layout, out)
		built = subprocess.run([QZAPP, "build", src, os.path.join(work, "out")], capture_output=True, text=True)
		check(built.returncode == 0, f"qzapp build: {built.stdout} {built.stderr}")
		report, log, errors = run_qz(work, env, NEW_CLIENT, "new")
		check("AddressSanitizer" not in errors and "runtime error" not in errors, f"sanitizer reports {errors}")
		check(report.get("rows") == ["detail 1 Ada", "detail 2 Brian", "detail 3 Chloe", "detail 4 Dora"], f"rows after New {report} {log}")
		check(report.get("new") and report["new"][3] == blue and blue not in report["new"][:3], f"the new row's highlight {report.get('new')}")
		check("new list 0 4" in log, f"the channel's close of the list {log}")
		check("closed list 0" in log, f"the close box of the list {log}")
		with sqlite3.connect(data) as db:
			rows = db.execute("select f2 from t1 order by f1").fetchall()
		check(rows == [("Ada",), ("Brian",), ("Chloe",), ("Dora",)], f"rows after New {rows}")
	for failure in failures:
		print("FAIL:", failure)
	return 1 if failures else 0


if __name__ == "__main__":
	sys.exit(main())
