#!/usr/bin/env python3
"""The sample plug-in's dialog, through qz on the control channel: Sample_Dialog opens the
internal dialog "Ask2" with its message set by the plug-in and runs it until it ends; the text
typed before OK is its answer, Cancel answers "". The sample logs how many steps each run took.

  plugin_dialog_checks.py QZ QZAPP FIXTURE SAMPLE_BUNDLE
"""
import os
import sys
import tempfile

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import qzcontrol  # noqa: E402
from sample_app import run_sample_app  # noqa: E402

QZ, QZAPP, FIXTURE, SAMPLE = (os.path.realpath(a) for a in sys.argv[1:5])
checks = qzcontrol.Checks()
check = checks.check

ASK = '// The sample asks twice\nevent_log_write(1;"answer ["+Sample_Dialog+"]")\nevent_log_write(1;"answer ["+Sample_Dialog+"]")\n'

CLIENT = r"""
import json, sys, time
import qzcontrol
channel = qzcontrol.connect(sys.argv[1])
ask = channel.ask
out = sys.argv[2]
def objects_when(window, name, value, tries=1200):
	for _ in range(tries):
		found = channel.objects(window)
		if found[name].get("value") == value:
			return found
		time.sleep(0.05)
	raise AssertionError(name + " never showed " + value + ": " + json.dumps(found[name]))
report = {}
seen = set()
w = channel.new_dialog(seen, tries=1200)
report["title"] = w["title"]
found = objects_when(w, "mess0", "Your answer?")
channel.click_object(found["Ent0"])
# The control channel queues the text and the click in their order.
assert ask(do="text", text="hi")["ok"]
channel.click_object(found["bOK"])
report["accepted"] = qzcontrol.wait_line(out, "answer [")
w = channel.new_dialog(seen, tries=1200)
found = objects_when(w, "mess0", "Your answer?")
channel.click_object(found["Ent0"])
assert ask(do="text", text="no")["ok"]
channel.click_object(found["bCancel"])
qzcontrol.wait_count(out, "answer [", 2)
report["cancelled"] = [line for line in qzcontrol.log_lines(out) if line.startswith("answer [")][1]
print(json.dumps(report))
"""

with tempfile.TemporaryDirectory() as temporary:
	work = os.environ.get("QZ_CHECK_WORK") or temporary
	ran = run_sample_app(checks, QZ, QZAPP, FIXTURE, SAMPLE, work, CLIENT, {"Ask": ASK}, '$p:=process_start("Ask";0;"Ask")')
	if ran is None:
		sys.exit(1)
	report, lines, errors, sample = ran
	check(report.get("title") == "Request", f"the form's own title: {report.get('title')}")
	check(report.get("accepted") == "answer [hi]", f"the accepted dialog's answer: {report.get('accepted')} {errors}")
	check(report.get("cancelled") == "answer []", f"the cancelled dialog's answer: {report.get('cancelled')}")
	steps = [line for line in sample if line.startswith("dialog steps")]
	check(len(steps) == 2, f"the dialog runs: {steps}")
	for selector in (200, 201, 203, 211, 212, 336):
		check(f"callback {selector}" in sample, f"selector {selector} was never called")

sys.exit(checks.report("plugin_dialog_checks"))
