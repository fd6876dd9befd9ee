#!/usr/bin/env python3
"""The runtime error dialog of qz in a real run, on the control channel (headless): a process
started by the start-up divides a text by 2; the "Error" window opens while the process runs,
its objects give the error's text in "Mess1" and the method and line in "MESS_Location", "bTrace"
and "bEdit" disabled, "bDebug" hidden. "bContinue" lets the method go on to its next line; in
the next process the same error's "bAbort" ends the method (its next line never logs). The
start-up goes on once the processes ended, and the quit ends the run with status 1, as for any
run whose errors reached the error dialog.

  error_dialog_checks.py QZ QZAPP EXAMPLES
"""
import os
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import qzcontrol  # noqa: E402

QZ, QZAPP, EXAMPLES = (os.path.realpath(a) for a in sys.argv[1:4])
checks = qzcontrol.Checks()
check = checks.check

ON_STARTUP = """event_log_write(1;"start")
$p:=process_start("Worker";0;"w")
While (process_state_get($p)>=0)
	process_delay(process_current;1)
End while
$p:=process_start("Stopped";0;"s")
While (process_state_get($p)>=0)
	process_delay(process_current;1)
End while
event_log_write(1;"after")
"""
WORKER = """$text:="x"
$n:=$text/2
event_log_write(1;"continued")
"""
STOPPED = """$text:="y"
// the error one line lower
$n:=$text/2
event_log_write(1;"not reached")
"""


def error_dialog(channel, location):
	"""The objects of the error window once it shows the error at the location."""
	for _ in range(1200):
		for window in channel.visible("Error"):
			answer = channel.ask(do="objects", window=window["reference"])
			objects = {o["name"]: o for o in answer.get("objects", [])}
			if objects.get("MESS_Location", {}).get("value") == location:
				return objects
		qzcontrol.time.sleep(0.05)
	raise AssertionError("no error window at " + location)


def click(channel, button):
	rect = button["rect"]
	assert channel.ask(do="click", x=(rect["left"] + rect["right"]) // 2, y=(rect["top"] + rect["bottom"]) // 2)["ok"]


with tempfile.TemporaryDirectory() as work:
	src = os.path.join(work, "src")
	shutil.copytree(os.path.join(EXAMPLES, "shop"), src)
	os.remove(os.path.join(src, "expected.txt"))
	with open(os.path.join(src, "database", "onStartup.qzm"), "w") as out:
		out.write(ON_STARTUP)
	for name, code in (("Worker", WORKER), ("Stopped", STOPPED)):
		with open(os.path.join(src, "methods", name + ".qzm"), "w") as out:
			out.write(code)
	if not qzcontrol.build_app(QZAPP, src, os.path.join(work, "out")):
		sys.exit(1)
	socket_path = os.path.join(work, "c.sock")
	env = qzcontrol.run_env(work, socket_path)
	env.pop("QZ_DISPLAY", None)
	log = os.path.join(work, "run.out")
	with open(log, "w") as out, open(os.path.join(work, "run.err"), "w") as err:
		proc = subprocess.Popen([QZ, os.path.join(work, "out", "Shop.qzbase")], stdout=out, stderr=err, env=env)
	try:
		channel = qzcontrol.connect(socket_path)
		objects = error_dialog(channel, "Worker, line 2")
		check("cannot be converted" in objects["Mess1"]["value"], f"Mess1: {objects['Mess1']}")
		check(not objects["bTrace"]["enabled"] and not objects["bEdit"]["enabled"], "bTrace or bEdit enabled")
		check(objects["bAbort"]["enabled"] and objects["bContinue"]["enabled"], "bAbort or bContinue disabled")
		check(not objects["bDebug"]["visible"], "bDebug shown")
		check("continued" not in qzcontrol.log_lines(log), "the method went on while the dialog was up")
		click(channel, objects["bContinue"])
		qzcontrol.wait_line(log, "continued")
		objects = error_dialog(channel, "Stopped, line 3")
		click(channel, objects["bAbort"])
		qzcontrol.wait_line(log, "after")
		check("not reached" not in qzcontrol.log_lines(log), "the aborted method went on")
		channel.ask(do="quit")
		status = qzcontrol.wait(proc, 60)
		check(status == 1, f"qz ended with status {status}, not the failure of a run whose errors reached the dialog")
	except (AssertionError, OSError, ValueError, KeyError, subprocess.TimeoutExpired) as error:
		checks.failures.append(f"{error!r}: {qzcontrol.log_lines(log)} {open(os.path.join(work, 'run.err')).read()}")
	finally:
		if proc.poll() is None:
			proc.kill()
			proc.wait()

sys.exit(checks.report("error_dialog_checks"))
