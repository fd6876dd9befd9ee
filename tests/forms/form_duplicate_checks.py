#!/usr/bin/env python3
"""object_clone in a form's onLoad, in qz driven headless through its control channel: the copy
of a button under a new name is made (OK 1) and runs its onLoad method as the button did; a
second copy under the same name makes nothing (OK 0); a copy under a name no object has, after
an entry-order neighbour that does not exist, is made too.

  form_duplicate_checks.py QZ QZAPP FIXTURE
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


STARTUP = """// A form whose onLoad duplicates its button
<>vWin:=form_window_open("Forms/Dup.json";8;800;100)
form_dialog_show("Forms/Dup.json")
event_log_write(1;"done")
"""
FORM = {
	"windowTitle": "Dup", "width": 300, "height": 120, "method": "Dup_form", "events": ["onLoad"],
	"pages": [{"objects": {}}, {"objects": {
		"bSource": {"type": "button", "text": "Go", "left": 10, "top": 10, "width": 60, "height": 24, "method": "Dup_object", "events": ["onLoad"]}}}]}
DUP_FORM = """// Copies the button, then tries its copy's name again, then a third name
object_clone(*;"bSource";"bCopy";"";0;40)
event_log_write(1;"clone "+value_to_text(OK))
object_clone(*;"bSource";"bCopy")
event_log_write(1;"again "+value_to_text(OK))
object_clone(*;"bSource";"bThird";"nobody")
event_log_write(1;"third "+value_to_text(OK))
entry_form_cancel
"""
DUP_OBJECT = """// The button's onLoad, and its copies'
event_log_write(1;"load")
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
for _ in range(600):
    if "done" in lines():
        break
    time.sleep(0.05)
print(json.dumps({"lines": lines()}))
"""


def main():
	with tempfile.TemporaryDirectory() as work:
		src = os.path.join(work, "src")
		shutil.copytree(FIXTURE, src)
		with open(os.path.join(src, "database", "onStartup.qzm"), "w") as out:
			out.write(STARTUP)
		with open(os.path.join(src, "Forms", "Dup.json"), "w") as out:
			json.dump(FORM, out)
		for name, text in (("Dup_form", DUP_FORM), ("Dup_object", DUP_OBJECT)):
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
		got = [line for line in report.get("lines", []) if line in ("load", "done") or line.split(" ")[0] in ("clone", "again", "third")]
		expected = ["load", "load", "clone 1", "again 0", "load", "third 1", "done"]
		check(got == expected, f"the run logged {got}, not {expected}: {errors}")
	for failure in failures:
		print("FAIL:", failure)
	if not failures:
		print("form duplicate: all checks passed")
	return 1 if failures else 0


if __name__ == "__main__":
	sys.exit(main())
