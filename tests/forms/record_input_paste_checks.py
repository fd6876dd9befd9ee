#!/usr/bin/env python3
"""Edit-menu shortcuts and window closes in record input, in qz driven headless through its
control channel: "annie" typed in Name, control+A and control+C, Email clicked, control+V
and "@example.com" typed, Tab: Email shows and saves "annie@example.com" (read with
sqlite3), what was typed after the paste included; what is typed after a control+X is
stored too. The channel's close of a record input's window, then of a dialog's, cancels each as
its close box does (OK 0, onUnload last, "Half" not saved).

  record_input_paste_checks.py QZ QZAPP FIXTURE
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
check, failures = checks.check, checks.failures

METHOD = r"""// Record inputs ended by OK, then by the channel's close; a dialog closed the same way
vLog:=""
table_input_form_set([Customers];"Forms/Customer.json")
$w:=form_window_open([Customers];"Forms/Customer.json";8;800;100)
record_add([Customers])
event_log_write(1;"pasted "+value_to_text(OK))
vLog:=""
record_add([Customers])
event_log_write(1;"closed "+value_to_text(OK)+" "+vLog)
window_close
$d:=form_window_open("Forms/Ask.json";8;800;400)
$data:=object_create("name";"")
form_dialog_show("Forms/Ask.json";$data)
event_log_write(1;"dialog "+value_to_text(OK))
window_close
event_log_write(1;"done")
"""

CLIENT = r"""
import sys, time
import qzcontrol
path, out = sys.argv[1], sys.argv[2]
channel = qzcontrol.connect(path)
ask = channel.ask
def wait_line(prefix):
    qzcontrol.wait_line(out, prefix)
def window(title):
    for _ in range(1200):
        found = [w for w in ask(do="windows")["windows"] if w["title"] == title and w["visible"]]
        if found:
            return found[0]
        time.sleep(0.05)
    raise AssertionError("no window " + title)
def click(content, x, y):
    # No modifier held from the shortcuts before.
    r = ask(do="click", x=content["left"] + x, y=content["top"] + y, modifiers=[])
    assert r["ok"], r
def text(t):
    assert ask(do="text", text=t)["ok"]
def key(k, *modifiers):
    assert ask(do="key", key=k, modifiers=list(modifiers))["ok"]
w = window("Customer")
c = w["content"]
click(c, 150, 30); text("annie")
key(ord("a"), "control"); key(ord("c"), "control")
click(c, 150, 60); key(ord("v"), "control"); text("@example.com"); key(9)
# Name: cut whole by control+X, then "Ann" typed.
click(c, 150, 30); key(ord("a"), "control"); key(ord("x"), "control"); text("Ann"); key(9)
time.sleep(0.3)
click(c, 215, 162)
wait_line("pasted ")
w = window("Customer")
click(w["content"], 150, 30); text("Half")
assert ask(do="close", handle=w["handle"])["ok"]
wait_line("closed ")
d = window("Ask")
click(d["content"], 150, 30); text("Zoe")
assert ask(do="close", handle=d["handle"])["ok"]
wait_line("done")
frame = [w for w in ask(do="windows")["windows"] if w["frame_window"]][0]
ask(do="close", handle=frame["handle"])
"""


def main():
	with tempfile.TemporaryDirectory() as work:
		src = os.path.join(work, "src")
		shutil.copytree(FIXTURE, src)
		with open(os.path.join(src, "methods", "Paste_inputs.qzm"), "w") as out:
			out.write(METHOD)
		with open(os.path.join(src, "database", "onStartup.qzm"), "w") as out:
			out.write('// The inputs run in a process of their own\n<>vGrow:=0\n$p:=process_start("Paste_inputs";0;"Input")\n')
		if not qzcontrol.build_app(QZAPP, src, os.path.join(work, "out")):
			return 1
		sock = os.path.join(work, "c.sock")
		env = qzcontrol.run_env(work, sock)
		qzcontrol.write_mdi_bounds(env)
		run_out = os.path.join(work, "run.out")
		with open(run_out, "w") as out, open(os.path.join(work, "run.err"), "w") as err:
			qz = subprocess.Popen([QZ, os.path.join(work, "out", "Input.qzbase")], stdout=out, stderr=err, env=env)
			try:
				client = qzcontrol.run_client(CLIENT, sock, run_out)
				check(client.returncode == 0, f"the client failed: {client.stdout} {client.stderr}")
			except subprocess.TimeoutExpired as e:
				check(False, f"the client did not finish: {e.stderr}")
			status = qzcontrol.wait(qz)
		log = open(run_out).read().split("\n")
		errors = open(os.path.join(work, "run.err")).read()
		check(status == 0, f"qz ended with {status}: {log} {errors[-2000:]}")

		def line(prefix):
			found = [l for l in log if l.startswith(prefix)]
			return found[0][len(prefix):] if found else None

		check(line("pasted ") == "1", f"pasted {line('pasted ')}")
		# The close: the close box's cancel (the current object validated first), onUnload last.
		closed = line("closed ")
		check(closed is not None and closed.startswith("0 ") and closed.endswith("form 24;"), f"closed {closed}")
		check(line("dialog ") == "0", f"dialog {line('dialog ')}")
		data = os.path.join(work, "out", "Input.qzbase", "Input.QzD")
		with sqlite3.connect(data) as db:
			rows = db.execute("select f2, f3 from t1 order by f1").fetchall()
		check(rows == [("Ann", "annie@example.com")], f"rows {rows}")
	if failures:
		print("\n".join(failures))
		return 1
	print("record input paste checks passed")
	return 0


if __name__ == "__main__":
	sys.exit(main())
