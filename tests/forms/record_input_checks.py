#!/usr/bin/env python3
"""Record input and form dialogs run by a method, in qz driven headless through its control
channel: record_add without a window raises -9909; in a form window, "Dupont", Tab, an email
and a click on OK dispatch the form events in order, leave OK at 1 and save the row (read
with sqlite3); a second input saves "Ann"; Cancel leaves OK at 0 and saves nothing; form_dialog_show of a project form writes the
typed text into the form data object; record_modify saves a changed name and "previousRecord" shows the selection's previous record
in the same window, the form getting onOutsideCall from another process and a dialog run in the
input's own window suspending it; a
dialog runs nested in an input from a button's method, and the window that method opened for
it and left closes once the click is over; a dialog's form timer of 30 ticks gives
an onTimer every 30 ticks or more; "deleteRecord"
asks first in a dialog the client answers: Cancel goes on, OK deletes the record
(Dupont, current after the move).
SIGTERM during an input ends it as a cancel; the exit method runs and the data file is sound;
the menu bar's control+Q does the same through the application's quit. The other process keeps running meanwhile. (The form windows open right of the
application window, which the window server keeps in front of document windows.)

  record_input_checks.py QZ QZAPP FIXTURE
"""
import json
import os
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import qzcontrol  # noqa: E402

QZ, QZAPP, FIXTURE = (os.path.realpath(a) for a in sys.argv[1:4])
checks = qzcontrol.Checks()
check, failures = checks.check, checks.failures


METHOD = r"""// Record inputs and a dialog, each logged with its success flag and the events
error_method_set("Catch_print")
record_add([Customers])
// Outside a record-entry form: 38 raises 1004, the keystroke text is empty.
field_focus_request
event_log_write(1;"stroke outside ["+keystroke_text_get+"]")
// A floating window of the open-window command comes forward by itself; a reference of no
// window of the stack is refused with 69; the front window closes.
$pw:=window_open(900;500;1100;600;-2;"Palette")
event_log_write(1;"palette "+value_to_text($pw#0)+" "+value_to_text(window_open=$pw))
window_close($pw+1000)
window_close
event_log_write(1;"closed "+value_to_text(window_open))
error_method_set("")
table_input_form_set([Customers];"Forms/Customer.json")
$w:=form_window_open([Customers];"Forms/Customer.json";8;800;100)
vLog:=""
$t0:=<>vTicks
record_add([Customers])
event_log_write(1;"ticks "+value_to_text(<>vTicks-$t0))
event_log_write(1;"first "+value_to_text(OK)+" "+vLog)
// The run that SIGTERM ends stops here.
If (OK=1)
	vLog:=""
	record_add([Customers])
	event_log_write(1;"second "+value_to_text(OK)+" "+vLog)
	vLog:=""
	record_add([Customers])
	event_log_write(1;"third "+value_to_text(OK)+" "+vLog)
	$d:=form_window_open("Forms/Ask.json";8;800;400)
	$data:=object_create("name";"")
	form_dialog_show("Forms/Ask.json";$data)
	event_log_write(1;"dialog "+value_to_text(OK)+" "+$data.name)
	form_dialog_show("Forms/Ask.json";$data)
	event_log_write(1;"dialog2 "+value_to_text(OK)+" "+$data.name)
	// A button's window_close ends the dialog as a cancel and closes its window.
	$k:=form_window_open("Forms/Keys.json";8;800;400)
	form_dialog_show("Forms/Keys.json")
	event_log_write(1;"keys "+value_to_text(OK)+" "+value_to_text(window_open=$k)+" "+value_to_text(window_open=$d))
	table_input_form_set([Customers];"Forms/Edit.json")
	$e:=form_window_open([Customers];"Forms/Edit.json";8;800;600)
	selection_all_records([Customers])
	selection_last([Customers])
	vLog:=""
	<>vInput:=process_current
	record_modify([Customers])
	event_log_write(1;"modify "+value_to_text(OK)+" "+[Customers]Name+" "+vLog+" ["+form_name_current+"]"+value_to_text(pointer_is_nil(form_table_current)))
	vLog:=""
	record_modify([Customers])
	event_log_write(1;"delete "+value_to_text(OK)+" "+value_to_text(table_record_count([Customers]))+" "+vLog)
	// The window the More button's method opened and left closed with the click: the input's
	// window is in front again, and closing the other raises 69.
	$front:=window_open
	error_method_set("Catch_left")
	window_close(<>vMore)
	error_method_set("")
	event_log_write(1;"left "+value_to_text(<>vMore#0)+" "+value_to_text($front=$e))
	$tw:=form_window_open("Forms/Timer.json";8;1100;100)
	form_dialog_show("Forms/Timer.json")
	event_log_write(1;"timer "+vLog)
	// Modeless: the command returns at once; a window showing a form takes no second one.
	// The form takes the process's events once the method is over.
	$lw:=form_window_open("Forms/Later.json";8;1100;400)
	$later:=object_create("name";"")
	form_dialog_show("Forms/Later.json";$later;*)
	event_log_write(1;"modeless "+value_to_text(OK))
	form_dialog_show("Forms/Later.json";$later;*)
	event_log_write(1;"modeless2 "+value_to_text(OK))
End if
"""

CLIENT = r"""
import json, sys, time
import qzcontrol
path, out = sys.argv[1], sys.argv[2]
channel = qzcontrol.connect(path)
ask = channel.ask
def wait_line(prefix):
    qzcontrol.wait_line(out, prefix)
def window(title, count=1):
    for _ in range(1200):
        found = [w for w in ask(do="windows")["windows"] if w["title"] == title and w["visible"]]
        if len(found) >= count:
            return max((w["content"] for w in found), key=lambda c: c["top"])
        time.sleep(0.05)
    raise AssertionError("no window " + title)
def click(content, x, y):
    r = ask(do="click", x=content["left"] + x, y=content["top"] + y)
    assert r["ok"], r
def text(t):
    assert ask(do="text", text=t)["ok"]
def key(k):
    assert ask(do="key", key=k)["ok"]
def answer_question(button):
    # The question's dialog answered by a click on its button; its message.
    o = channel.objects(channel.window("Confirmation"))
    channel.click_object(o[button])
    for _ in range(200):
        if not channel.visible("Confirmation"):
            break
        time.sleep(0.05)
    return o["mess0"]["value"]
c = window("Customer")
text("Dupont"); key(9); text("dupont@example.com"); click(c, 215, 162)
wait_line("first ")
click(c, 150, 30); text("Ann"); click(c, 215, 162)
wait_line("second ")
text("Half"); click(c, 295, 162)
wait_line("third ")
d = window("Ask")
click(d, 150, 30); text("Zoe"); click(d, 155, 92)
wait_line("dialog ")
click(d, 150, 30); text("Yan"); click(d, 235, 92)
wait_line("dialog2 ")
k = window("Keys")
click(k, 250, 92)
wait_line("keys ")
e = window("Edit")
# The deletion's question cancelled: the input goes on; then the name changed and saved.
click(e, 235, 92)
questions = [answer_question("bCancel")]
time.sleep(0.3)
# A dialog in the input's own window, then the input again.
click(e, 40, 30)
time.sleep(0.3)
click(e, 150, 30); text("Sam"); click(e, 155, 92)
time.sleep(0.3)
click(e, 150, 30); key(8); key(8); key(8); text("Bea")
# The previous record: "Bea" saved, Dupont shown in the same window; OK there.
click(e, 40, 60)
time.sleep(0.3)
click(e, 155, 92)
wait_line("modify ")
# A dialog nested in the input, from a button's method; then the input goes on.
click(e, 55, 92)
inner = window("Ask", 2)
click(inner, 150, 30); text("Ida"); click(inner, 155, 92)
time.sleep(0.3)
click(e, 235, 92)
questions.append(answer_question("bOK"))
wait_line("delete ")
# The timer's form: 5 seconds, then Escape.
window("Timer")
time.sleep(5)
key(27)
wait_line("timer ")
l = window("Later")
wait_line("modeless2 ")
click(l, 150, 30); text("Mia"); click(l, 155, 92)
wait_line("later ")
print(json.dumps({"questions": questions}))
frame = [w for w in ask(do="windows")["windows"] if w["frame_window"]][0]
ask(do="close", handle=frame["handle"])
"""

# Half a name typed, then the caller sends SIGTERM.
TERM_CLIENT = CLIENT[:CLIENT.index("c = window")] + """
c = window("Customer")
text("Half")
time.sleep(0.3)
"""

# Half a name typed, then the menu bar's Quit shortcut (control+Q) reaches the application
# while the input runs.
QUIT_CLIENT = CLIENT[:CLIENT.index("c = window")] + """
c = window("Customer")
text("Half")
assert ask(do="key", key=ord("q"), modifiers=["control"])["ok"]
"""


def main():
	with tempfile.TemporaryDirectory() as work:
		src = os.path.join(work, "src")
		shutil.copytree(FIXTURE, src)
		with open(os.path.join(src, "methods", "Catch_print.qzm"), "w") as out:
			out.write('// Writes the error\'s number and lets the method go on\nevent_log_write(1;"error "+value_to_text(Error))\n')
		with open(os.path.join(src, "methods", "Catch_left.qzm"), "w") as out:
			out.write('// Writes the error of a window left by a method\nevent_log_write(1;"left error "+value_to_text(Error))\n')
		with open(os.path.join(src, "methods", "New_customer.qzm"), "w") as out:
			out.write(METHOD)
		with open(os.path.join(src, "methods", "Notify_input.qzm"), "w") as out:
			out.write('// Calls the forms of the input process from outside once it says which it is\nWhile (<>vInput=0)\n\tprocess_delay(process_current;2)\nEnd while\nprocess_delay(process_current;10)\nprocess_forms_notify(<>vInput)\n')
		# Another process counts ticks while the inputs wait.
		with open(os.path.join(src, "methods", "Count_ticks.qzm"), "w") as out:
			out.write('// Counts while the input runs\nWhile (<>vTicks<100000)\n\t<>vTicks:=<>vTicks+1\n\tprocess_delay(process_current;1)\nEnd while\n')
		with open(os.path.join(src, "database", "onExit.qzm"), "w") as out:
			out.write('// The exit method: its dialog, begun while quitting, runs to its end\n$w:=form_window_open("Forms/Bye.json";8;100;100)\nform_dialog_show("Forms/Bye.json")\nevent_log_write(1;"bye "+value_to_text(OK))\nevent_log_write(1;"onExit ran")\n')
		with open(os.path.join(src, "database", "onStartup.qzm"), "w") as out:
			out.write('// The inputs run in a process of their own\n<>vTicks:=0\n<>vInput:=0\n$n:=process_start("Notify_input";0;"Notify")\n$p:=process_start("New_customer";0;"Input")\n$q:=process_start("Count_ticks";0;"Ticks")\n')
		if not qzcontrol.build_app(QZAPP, src, os.path.join(work, "out")):
			return 1
		sock = os.path.join(work, "c.sock")
		env = qzcontrol.run_env(work, sock)
		qzcontrol.write_mdi_bounds(env)
		run_out = os.path.join(work, "run.out")
		report = {}
		with open(run_out, "w") as out, open(os.path.join(work, "run.err"), "w") as err:
			qz = subprocess.Popen([QZ, os.path.join(work, "out", "Input.qzbase")], stdout=out, stderr=err, env=env)
			try:
				client = qzcontrol.run_client(CLIENT, sock, run_out)
				check(client.returncode == 0, f"the client failed: {client.stderr}")
				if client.returncode == 0:
					report = json.loads(client.stdout.strip().split("\n")[-1])
			except subprocess.TimeoutExpired:
				check(False, "the client did not finish")
			status = qzcontrol.wait(qz)
		log = open(run_out).read().split("\n")
		errors = open(os.path.join(work, "run.err")).read()
		check(status == 0, f"qz ended with {status}: {errors} {log}")

		def line(prefix):
			found = [l for l in log if l.startswith(prefix)]
			return found[0][len(prefix):] if found else None

		check(line("error ") == "-9909", f"no window: {log}")
		check("error 1004" in log and line("stroke outside ") == "[]", f"38 and 390 outside a form: {log}")
		check(line("palette ") == "True True" and "error 69" in log and line("closed ") == "0", f"window_open and window_close: {log}")
		first = line("first ")
		# The objects' onLoad (Name, Email), the form's, Name's focus; Name changes and loses
		# the focus to Email; OK's click; onValidate of Name then the form; onUnload last.
		check(first == "1 object 1;object 1;form 1;object 15;object 20;object 14;object 15;object 20;object 14;object 4;object 3;form 3;form 24;", f"first {first}")
		second = line("second ")
		check(second is not None and second.startswith("1 ") and second.endswith("object 3;form 3;form 24;"), f"second {second}")
		third = line("third ")
		# Cancel: no onValidate, onUnload last, nothing saved.
		check(third is not None and third.startswith("0 ") and third.endswith("form 24;") and "form 3;" not in third, f"third {third}")
		# The input's source is a property of the form data object: what was typed is there,
		# accepted or not; only OK tells them apart.
		check(line("dialog ") == "1 Zoe", f"dialog {line('dialog ')}")
		# The second dialog shows "Zoe" again; the click puts the caret after it.
		check(line("dialog2 ") == "0 ZoeYan", f"dialog2 {line('dialog2 ')}")
		check(line("modeless ") == "1" and line("modeless2 ") == "0" and line("later ") == "Mia", f"modeless: {[l for l in log if l.startswith(('modeless', 'later'))]}")
		check(line("keys ") == "0 False True", f"window_close in a dialog: {line('keys ')}")
		# The form's name and table while its method runs; none outside a form.
		# Two records shown in turn (the outside call comes in one of them).
		modify = line("modify ") or ""
		check(modify.startswith("1 Dupont ") and modify.endswith(" []True") and modify.count("Edit False;") == 2 and modify.count("outside;") == 1 and "form 1;form 3;form 24;same 1 Sam;" in modify, f"modify {modify}")
		# The nested dialog's own form events (its method shares the log) come inside the input's.
		check(line("delete ") == "0 1 Edit False;form 1;form 3;form 24;inner 1 Ida;", f"delete {line('delete ')}")
		left = [l for l in log if l.startswith("left ")]
		check(left == ["left error 69", "left True True"], f"the window a button's method left: {left}")
		# A timer of 30 ticks in a dialog: onTimer every 30 ticks or more while it waits.
		timer = [int(t) for t in (line("timer ") or "").split(";") if t]
		check(8 <= len(timer) <= 11 and all(b - a >= 30 for a, b in zip(timer, timer[1:])), f"timer {timer}")
		check(report.get("questions") == ["Do you really want to delete 1 record(s)?"] * 2, f"the questions: {report}")
		ticks = line("ticks ")
		check(ticks is not None and int(ticks) > 0, f"the other process did not run: {ticks}")
		data = os.path.join(work, "out", "Input.qzbase", "Input.QzD")
		with sqlite3.connect(data) as db:
			rows = db.execute("select f2, f3 from t1 order by f1").fetchall()
		check(rows == [("Bea", None)], f"rows {rows}")

		# SIGTERM during an input: it ends as a cancel (onUnload logged), the exit method runs,
		# the run ends with 0 and the data file is sound, without the half-typed row.
		with open(run_out, "w") as out, open(os.path.join(work, "run.err"), "w") as err:
			qz = subprocess.Popen([QZ, os.path.join(work, "out", "Input.qzbase")], stdout=out, stderr=err, env=env)
			client = qzcontrol.run_client(TERM_CLIENT, sock, run_out)
			check(client.returncode == 0, f"the client failed: {client.stderr}")
			status = qzcontrol.stop(qz)
		log = open(run_out).read().split("\n")
		check(status == 0, f"qz ended with {status} after SIGTERM: {log} {open(os.path.join(work, 'run.err')).read()}")
		first = line("first ")
		check(first is not None and first.startswith("0 ") and first.endswith(";form 24;") and "form 3;" not in first, f"after SIGTERM {first}")
		check("onExit ran" in log, f"the exit method did not run: {log}")
		check(line("bye ") == "1", f"the exit method's dialog: {line('bye ')}")
		with sqlite3.connect(data) as db:
			check(db.execute("pragma integrity_check").fetchall() == [("ok",)], "integrity")
			rows = db.execute("select f2 from t1 order by f1").fetchall()
		check(rows == [("Bea",)], f"rows after SIGTERM {rows}")

		# Control+Q during an input: the quit ends it as a cancel (onUnload logged), the exit
		# method runs, nothing half-typed is saved.
		with open(run_out, "w") as out, open(os.path.join(work, "run.err"), "w") as err:
			qz = subprocess.Popen([QZ, os.path.join(work, "out", "Input.qzbase")], stdout=out, stderr=err, env=env)
			client = qzcontrol.run_client(QUIT_CLIENT, sock, run_out)
			check(client.returncode == 0, f"the quit client failed: {client.stderr}")
			status = qzcontrol.wait(qz)
		log = open(run_out).read().split("\n")
		check(status == 0, f"qz ended with {status} after control+Q: {log} {open(os.path.join(work, 'run.err')).read()}")
		first = line("first ")
		check(first is not None and first.startswith("0 ") and first.endswith(";form 24;") and "form 3;" not in first, f"after control+Q {first}")
		check("onExit ran" in log, f"the exit method did not run after control+Q: {log}")
		with sqlite3.connect(data) as db:
			rows = db.execute("select f2 from t1 order by f1").fetchall()
		check(rows == [("Bea",)], f"rows after control+Q {rows}")
	return checks.report("record input")


sys.exit(main())
