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

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import qzcontrol  # noqa: E402

QZ, QZAPP, FIXTURE = (os.path.realpath(a) for a in sys.argv[1:4])
checks = qzcontrol.Checks()
check = checks.check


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
import json, sys
from qzcontrol import connect, log_lines, wait_line
path, out = sys.argv[1], sys.argv[2]
channel = connect(path)
ask = channel.ask
def lines():
    return [l for l in log_lines(out) if l]
wait_line(out, "shown ")
w = [x for x in ask(do="windows")["windows"] if x["title"] == "Later" and x["visible"]][0]["content"]
assert ask(do="click", x=w["left"] + 150, y=w["top"] + 30)["ok"]
assert ask(do="text", text="Mia")["ok"]
assert ask(do="click", x=w["left"] + 155, y=w["top"] + 92)["ok"]
during = lines()
wait_line(out, "later ")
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
		if not qzcontrol.build_app(QZAPP, src, os.path.join(work, "out")):
			return 1
		env = qzcontrol.run_env(work, os.path.join(work, "c.sock"))
		run_out = os.path.join(work, "run.out")
		report = {}
		with open(run_out, "w") as out, open(os.path.join(work, "run.err"), "w") as err:
			qz = subprocess.Popen([QZ, os.path.join(work, "out", "Input.qzbase")], stdout=out, stderr=err, env=env)
			try:
				client = qzcontrol.run_client(CLIENT, env["QZ_CONTROL"], run_out)
				check(client.returncode == 0, f"the client failed: {client.stderr}")
				if client.returncode == 0:
					report = json.loads(client.stdout.strip().split("\n")[-1])
			except subprocess.TimeoutExpired:
				check(False, "the client did not finish")
			qzcontrol.stop(qz)
		errors = open(os.path.join(work, "run.err")).read()
		check("AddressSanitizer" not in errors and "runtime error" not in errors, f"sanitizer reports {errors}")
		# The delayed method has not ended when the input is sent, and the form took none of it.
		check(report.get("during") == ["shown 1"], f"during the delay {report} {errors}")
		check(report.get("after") == ["shown 1", "delayed", "later Mia"], f"after the method {report} {errors}")
	return checks.report("modeless wait")


if __name__ == "__main__":
	sys.exit(main())
