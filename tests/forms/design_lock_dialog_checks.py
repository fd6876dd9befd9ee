#!/usr/bin/env python3
"""The design-lock dialog "alreadyedit" between two processes of one qz run, driven headless
through its control channel. Process Holder keeps the list of project methods while it waits in
a lock dialog of its own (its request names Target twice); process Editor, finding the list
held, edits method Target and waits in "alreadyedit", whose "mess0" names Holder. Retry while
Holder still holds changes nothing; once Holder's dialog is closed and its edit given up, Retry
takes the lock, Editor's code is stored, and method_code_get reads it back.

  design_lock_dialog_checks.py QZ QZAPP FIXTURE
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
report = {}
def describe(d):
    o = channel.objects(d)
    return {"mess0": o["mess0"]["value"], "mess1": o["mess1"]["value"], "retry": o["bRetry"]["visible"]}, o
def lock_dialogs():
    return [w for w in channel.ask(do="windows")["windows"] if w["visible"] and w.get("kind_code") == "DLQz"]
# Both dialogs, told apart by what they name: Holder's own request conflicts with itself on
# method Target, Editor's finds the list of project methods held.
qzcontrol.wait_line(out, "editor asks")
for _ in range(400):
    shown = lock_dialogs()
    if len(shown) == 2:
        break
    time.sleep(0.05)
assert len(shown) == 2, shown
by_list = {w["reference"]: "list of project methods" in describe(w)[0]["mess0"] for w in shown}
editor = next(w for w in shown if by_list[w["reference"]])
holder = next(w for w in shown if not by_list[w["reference"]])
report["holder"], _ = describe(holder)
report["editor"], editor_objects = describe(editor)
# The later dialog is in front, so clicks reach it. Retry while the list is still held: the
# dialog stays, nothing is stored.
assert editor["active"], shown
channel.click_object(editor_objects["bRetry"])
report["after early retry"] = [w["reference"] for w in lock_dialogs()]
report["stored early"] = any(line.startswith("editor stored") for line in qzcontrol.log_lines(out))
# The holder's dialog lies under the editor's: closed by its window, it cancels.
assert channel.ask(do="close", window=holder["reference"])["ok"]
qzcontrol.wait_line(out, "holder done")
# Clicks are queued: the early Retry may reach the dialog only now, after the holder let go,
# and take the lock itself; the dialog is then gone.
try:
    retry = channel.objects(editor)["bRetry"]
except AssertionError:
    retry = None
if retry:
    channel.click_object(retry)
qzcontrol.wait_line(out, "editor reads")
report["editor ref"] = editor["reference"]
print(json.dumps(report))
"""


def main():
	with tempfile.TemporaryDirectory() as work:
		if not qzcontrol.build_app(QZAPP, FIXTURE, os.path.join(work, "out")):
			return 1
		base = os.path.join(work, "out", "Locks.qzbase")
		report, log, errors = qzcontrol.run_with_client(checks, QZ, base, work, CLIENT)
		editor = report.get("editor", {})
		check(editor.get("mess0") == "The list of project methods is being edited by the process Holder.", f"the editor's dialog names the holder: {report}")
		check(editor.get("mess1") == "It cannot be changed until it is released." and editor.get("retry") is True, f"the editor's dialog offers Retry: {report}")
		check(report.get("holder", {}).get("mess0", "").endswith("by the process Holder."), f"the holder's own dialog: {report}")
		check(report.get("editor ref") in report.get("after early retry", []) and report.get("stored early") is False, f"a Retry while held keeps the dialog: {report}")
		check(any(line.startswith("holder done ") and line != "holder done 0" for line in log), f"the holder's edit was given up: {log}")
		check("editor stored 0" in log, f"the editor's edit went on: {log} {errors}")
		check(any(line.startswith("editor reads ") and "$0:=42" in line for line in log), f"the code read is the editor's: {log}")
		check(not any("$0:=7" in line for line in log), f"the holder's code was never stored: {log}")

		# The stored code outlives the run: a headless run reads it.
		plain = qzcontrol.run_env(work)
		result = subprocess.run([QZAPP, "extract", os.path.join(base, "Locks.QzB"), os.path.join(work, "extracted")], capture_output=True, text=True, env=plain, timeout=60)
		target = os.path.join(work, "extracted", "methods", "Target.qzm")
		check(result.returncode == 0 and os.path.exists(target) and "$0:=42" in open(target).read(), f"the structure keeps the editor's code: {result.stdout} {result.stderr}")
	return checks.report("design_lock_dialog_checks")


if __name__ == "__main__":
	sys.exit(main())
