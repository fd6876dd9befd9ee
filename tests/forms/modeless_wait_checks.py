#!/usr/bin/env python3
"""A modeless form while its process's method waits in process_delay, in qz driven headless
through its control channel: what the user types and clicks meanwhile stays queued for the
process, which is delayed and takes no events; once the method is over the form takes them in
order ("delayed" before the form's onUnload, which logs the typed name).

  modeless_wait_checks.py QZ QZAPP FIXTURE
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


STARTUP = '// The modeless form runs in a process of its own\n$p:=process_start("Show_later";0;"Later")\n'
SHOW_LATER = """// A modeless form, then a wait of two seconds
$lw:=form_window_open("Forms/Later.json";8;800;100)
$later:=object_create("name";"")
form_dialog_show("Forms/Later.json";$later;*)
event_log_write(1;"shown "+value_to_text(OK))
process_delay(process_current;120)
event_log_write(1;"delayed")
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
    for _ in range(1200):
        if any(l.startswith(prefix) for l in lines()):
            return
        time.sleep(0.05)
    raise AssertionError("no line " + prefix + ": " + open(out).read())
wait_line("shown ")
w = [x for x in ask(do="windows")["windows"] if x["title"] == "Later" and x["visible"]][0]["content"]
assert ask(do="click", x=w["left"] + 150, y=w["top"] + 30)["ok"]
assert ask(do="text", text="Mia")["ok"]
assert ask(do="click", x=w["left"] + 155, y=w["top"] + 92)["ok"]
during = lines()
wait_line("later ")
print(json.dumps({"during": during, "after": lines()}))
"""


def main():
	with tempfile.TemporaryDirectory() as work:
		src = os.path.join(work, "src")
		shutil.copytree(FIXTURE, src)
		with open(os.path.join(src, "database", "onStartup.qzm"), "w") as out:
			out.write(STARTUP)
		with open(os.path.join(src, "methods", "Show_later.qzm"), "w") as out:
			out.write(SHOW_LATER)
		built = subprocess.run([QZAPP, "build", src, os.path.join(work, "out")], capture_output=True, text=True)
		if built.returncode != 0:
			print("FAIL: qzapp build:", built.stdout, built.stderr)
			return 1
		env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(work, "config"), XDG_STATE_HOME=os.path.join(work, "state"), XDG_DATA_HOME=os.path.join(work, "data"), QZ_CONTROL=os.path.join(work, "c.sock"))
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
		# The delayed method has not ended when the input is sent, and the form took none of it.
		check(report.get("during") == ["shown 1"], f"during the delay {report} {errors}")
		check(report.get("after") == ["shown 1", "delayed", "later Mia"], f"after the method {report} {errors}")
	for failure in failures:
		print("FAIL:", failure)
	if not failures:
		print("modeless wait: all checks passed")
	return 1 if failures else 0


if __name__ == "__main__":
	sys.exit(main())
