#!/usr/bin/env python3
"""The sample plug-in's dialog, through qz on the control channel: Sample_Dialog opens the
internal dialog "Ask2" with its message set by the plug-in and runs it until it ends; the text
typed before OK is its answer, Cancel answers "". The sample logs how many steps each run took.

  plugin_dialog_checks.py QZ QZAPP FIXTURE SAMPLE_BUNDLE
"""
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import qzcontrol  # noqa: E402
from sample_app import run_sample_check  # noqa: E402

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

report, lines, errors, sample = run_sample_check(checks, CLIENT, {"Ask": ASK}, '$p:=process_start("Ask";0;"Ask")')
check(report.get("title") == "Request", f"the form's own title: {report.get('title')}")
check(report.get("accepted") == "answer [hi]", f"the accepted dialog's answer: {report.get('accepted')} {errors}")
check(report.get("cancelled") == "answer []", f"the cancelled dialog's answer: {report.get('cancelled')}")
steps = [line for line in sample if line.startswith("dialog steps")]
check(len(steps) == 2, f"the dialog runs: {steps}")
for selector in (200, 201, 203, 211, 212, 336):
	check(f"callback {selector}" in sample, f"selector {selector} was never called")

sys.exit(checks.report("plugin_dialog_checks"))
