#!/usr/bin/env python3
"""The runtime's alerts, confirmations and text requests as internal dialogs, in qz driven
headless through its control channel: a method shows an alert, two confirmations and two text
requests in turn; the client finds each dialog (a "DLQz" window), reads its objects by name
and answers by key or by clicking a button by name. Without a control channel the same run
prints the dialogs on standard error and goes on.

  dialog_checks.py QZ QZAPP FIXTURE
"""
import os
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import qzcontrol  # noqa: E402

QZ, QZAPP, FIXTURE = (os.path.realpath(a) for a in sys.argv[1:4])
checks = qzcontrol.Checks()
check = checks.check

CLIENT = r"""
import json, sys, time
import qzcontrol
path, out = sys.argv[1], sys.argv[2]
channel = qzcontrol.connect(path)
ask = channel.ask
def dialogs():
    return [x for x in ask(do="windows")["windows"] if x["visible"] and x.get("kind_code") == "DLQz"]
def wait_dialog(count):
    # The count-th dialog shown: a new reference each time.
    for _ in range(400):
        found = dialogs()
        if found and found[0]["reference"] not in seen:
            seen.add(found[0]["reference"])
            return found[0]
        time.sleep(0.05)
    raise AssertionError("no dialog %d" % count)
def objects(d):
    answer = ask(do="objects", window=d["reference"])
    assert answer["ok"], answer
    return {o["name"]: o for o in answer["objects"]}
def key(k):
    assert ask(do="key", key=k)["ok"]
def click(o):
    r = o["rect"]
    assert ask(do="click", x=(r["left"] + r["right"]) / 2, y=(r["top"] + r["bottom"]) / 2)["ok"]
seen = set()
report = {}
d = wait_dialog(1)
o = objects(d)
report["alert"] = {"mess0": o["mess0"]["value"], "bOK": o["bOK"]["title"], "bNoMore": o["bNoMore"]["visible"], "kind": d["kind_code"]}
key(13)
qzcontrol.wait_line(out, "alert done")
d = wait_dialog(2)
o = objects(d)
report["confirm"] = {"mess0": o["mess0"]["value"], "buttons": sorted(n for n in o if n.startswith("b"))}
key(27)
qzcontrol.wait_line(out, "confirm ")
d = wait_dialog(3)
click(objects(d)["bOK"])
qzcontrol.wait_count(out, "confirm ", 2)
d = wait_dialog(4)
o = objects(d)
report["request"] = {"mess0": o["mess0"]["value"], "Ent0": o["Ent0"]["value"], "focused": o["Ent0"]["focused"]}
# The entry has the focus, its text selected: typing replaces it.
assert ask(do="text", text="Bob")["ok"]
key(13)
qzcontrol.wait_line(out, "text ")
d = wait_dialog(5)
key(27)
qzcontrol.wait_count(out, "text ", 2)
for _ in range(100):
    if not dialogs():
        break
    time.sleep(0.05)
report["left"] = len(dialogs())
print(json.dumps(report))
"""


def main():
	with tempfile.TemporaryDirectory() as work:
		if not qzcontrol.build_app(QZAPP, FIXTURE, os.path.join(work, "out")):
			return 1
		base = os.path.join(work, "out", "Dialogs.qzbase")
		report, log, errors = qzcontrol.run_with_client(checks, QZ, base, work, CLIENT)
		check(report.get("alert") == {"mess0": "Disk full", "bOK": "Retry", "bNoMore": False, "kind": "DLQz"}, f"the alert {report}")
		check(report.get("confirm") == {"mess0": "Sure?", "buttons": ["bCancel", "bOK"]}, f"the confirmation {report}")
		check(report.get("request") == {"mess0": "Name?", "Ent0": "Ada", "focused": True}, f"the request {report}")
		for line in ("alert done", "confirm 0", "confirm 1", "text [Bob] 1", "text [] 0"):
			check(line in log, f"{line}: {log} {errors}")
		check(log.index("confirm 0") < log.index("confirm 1") if "confirm 0" in log and "confirm 1" in log else False, f"the confirmations' order {log}")
		check(report.get("left") == 0, f"dialogs left {report}")
		check("alert:" not in errors, f"a dialog printed: {errors}")

		# Headless without a channel: each dialog printed, the run goes on to its end.
		plain = qzcontrol.run_env(work)
		result = subprocess.run([QZ, base], capture_output=True, text=True, env=plain, timeout=60)
		check(result.returncode == 0, f"the headless run's status {result.returncode}: {result.stderr}")
		for line in ("alert: Disk full", "alert: Sure? (answered no)", "alert: Name? (no answer)"):
			check(line in result.stderr, f"{line}: {result.stderr}")
		for line in ("alert done", "confirm 0", "text [] 0"):
			check(line in result.stdout, f"{line}: {result.stdout}")
	return checks.report("dialog_checks")


if __name__ == "__main__":
	sys.exit(main())
