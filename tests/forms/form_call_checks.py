#!/usr/bin/env python3
"""window_form_call from another process reaching a running modal form, in qz driven headless
through its control channel: the call waits on the window's form record, the form's idle pass
runs it as code of the form (its form data is the form's), and its entry_form_accept ends the
form, which the showing method then reports.

  form_call_checks.py QZ QZAPP FIXTURE
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

QZ, QZAPP, FIXTURE = (os.path.realpath(a) for a in sys.argv[1:4])
failures = []


def check(condition, message):
	if not condition:
		failures.append(message)


STARTUP = """// A modal form; another process calls into it
<>vWin:=form_window_open("Forms/Later.json";8;800;100)
$p:=process_start("Caller";0;"Caller")
$data:=object_create("name";"Mia")
form_dialog_show("Forms/Later.json";$data)
event_log_write(1;"done "+value_to_text(OK))
"""
CALLER = """// Waits for the form, then calls into it
process_delay(process_current;30)
window_form_call(<>vWin;"Note_call";"Ada")
event_log_write(1;"posted")
"""
NOTE_CALL = """// Runs in the form: logs its parameter and the form's data, then accepts
event_log_write(1;"called "+$1+" "+form_data_get.name)
entry_form_accept
"""

CLIENT = r"""
import json, socket, sys, time
path, out = sys.argv[1], sys.argv[2]
for _ in range(1200):
    try:
        s = socket.socket(socket.AF_UNIX); s.connect(path); break
    except OSError:
        time.sleep(0.05)
f = s.makefile("rw")
def ask(**command):
    f.write(json.dumps(command) + "\n"); f.flush()
    return json.loads(f.readline())
def lines():
    return [l for l in open(out).read().split("\n") if l]
def wait_line(prefix):
    for _ in range(600):
        if any(l.startswith(prefix) for l in lines()):
            return True
        time.sleep(0.05)
    return False
ask(do="windows")
wait_line("done ")
print(json.dumps({"lines": lines()}))
"""


def main():
	with tempfile.TemporaryDirectory() as work:
		src = os.path.join(work, "src")
		shutil.copytree(FIXTURE, src)
		with open(os.path.join(src, "database", "onStartup.qzm"), "w") as out:
			out.write(STARTUP)
		for name, text in (("Caller", CALLER), ("Note_call", NOTE_CALL)):
			with open(os.path.join(src, "methods", name + ".qzm"), "w") as out:
				out.write(text)
		built = subprocess.run([QZAPP, "build", src, os.path.join(work, "out")], capture_output=True, text=True)
		if built.returncode != 0:
			print("FAIL: qzapp build:", built.stdout, built.stderr)
			return 1
		env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(work, "config"), XDG_STATE_HOME=os.path.join(work, "state"), XDG_DATA_HOME=os.path.join(work, "data"), XDG_CACHE_HOME=os.path.join(work, "cache"), QZ_CONTROL=os.path.join(work, "c.sock"))
		run_out = os.path.join(work, "run.out")
		report = {}
		with open(run_out, "w") as out, open(os.path.join(work, "run.err"), "w") as err:
			qz = subprocess.Popen([QZ, os.path.join(work, "out", "Input.qzbase")], stdout=out, stderr=err, env=env)
			try:
				client = subprocess.run([sys.executable, "-c", CLIENT, env["QZ_CONTROL"], run_out], capture_output=True, text=True, timeout=40)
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
		errors = open(os.path.join(work, "run.err")).read()
		check("AddressSanitizer" not in errors and "runtime error" not in errors, f"sanitizer reports {errors}")
		got = report.get("lines", [])
		# The call ran in the form (its data), the form ended accepted by it.
		check("called Ada Mia" in got, f"the call did not reach the form: {got} {errors}")
		check("done 1" in got, f"the call did not accept the form: {got} {errors}")
		if "called Ada Mia" in got and "done 1" in got:
			check(got.index("called Ada Mia") < got.index("done 1"), f"order {got}")
	for failure in failures:
		print("FAIL:", failure)
	if not failures:
		print("form call: all checks passed")
	return 1 if failures else 0


if __name__ == "__main__":
	sys.exit(main())
