#!/usr/bin/env python3
"""The sample's area window, through qz on the control channel: Sample_Window (67) opens a
window "Sample area" of the calling process, 200 by 150, holding one "%Sample_Area", and answers
its reference; a capture shows the sample's red over its content, corner to corner (the size box
aside), while the process goes on with a dialog of its own.

  plugin_area_window_checks.py QZ QZAPP FIXTURE SAMPLE_BUNDLE
"""
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import qzcontrol  # noqa: E402
from sample_app import run_sample_check  # noqa: E402

checks = qzcontrol.Checks()
check = checks.check

HOLD = {
	"windowTitle": "Hold", "width": 200, "height": 80, "method": "Hold_form", "events": ["onLoad"],
	"pages": [{"objects": {}}, {"objects": {
		"bCancel": {"type": "button", "text": "Cancel", "action": "cancel", "left": 20, "top": 30, "width": 80, "height": 24}}}]}

METHODS = {
	"Show_window": '// The area window, then a dialog while it shows\n$r:=Sample_Window\nevent_log_write(1;"window "+value_to_text($r))\n$w:=form_window_open("Forms/Hold.json";8;40;300)\nform_dialog_show("Forms/Hold.json")\nwindow_close($w)\nevent_log_write(1;"held")\n',
	"Hold_form": '// The dialog is shown\nevent_log_write(1;"loaded")\n',
}

CLIENT = r"""
import json, sys
import qzcontrol
ask = qzcontrol.connect(sys.argv[1]).ask
out = sys.argv[2]
shot = out + ".png"
report = {"window": qzcontrol.wait_line(out, "window ")}
qzcontrol.wait_line(out, "loaded")
def titled(title):
	return [w for w in ask(do="windows")["windows"] if w["title"] == title and w["visible"]]
w = qzcontrol.until(lambda: titled("Sample area"), bool)[0]
report["content"] = [w["content"]["width"], w["content"]["height"]]
def probes():
	assert ask(do="capture", path=shot, window=w["reference"])["ok"]
	frame = w.get("frame", w["content"])
	dx, dy = w["content"]["left"] - frame["left"], w["content"]["top"] - frame["top"]
	return [qzcontrol.pixel(shot, x + dx, y + dy).replace("srgba", "srgb").replace(",1)", ")") for x, y in ((100, 75), (0, 0), (199, 0), (0, 149))]
report["pixels"] = qzcontrol.until(probes, lambda p: all(v == "srgb(255,0,0)" for v in p), tries=200)
hold = qzcontrol.until(lambda: titled("Hold"), bool)[0]
assert ask(do="click", x=hold["content"]["left"] + 60, y=hold["content"]["top"] + 42)["ok"]
qzcontrol.wait_line(out, "held")
print(json.dumps(report))
"""

report, lines, errors, sample = run_sample_check(checks, CLIENT, METHODS, '$p:=process_start("Show_window";0;"Window")', forms={"Hold": HOLD})
reference = report.get("window", "window 0").split()[-1]
check(reference.isdigit() and int(reference) > 0, f"the area's reference: {report.get('window')}")
check(report.get("content") == [200, 150], f"the window's content: {report.get('content')}")
check(report.get("pixels") == ["srgb(255,0,0)"] * 4, f"the area over the window: {report.get('pixels')}")
check("callback 67" in sample, "the sample never asked for its window")
check(any(line.startswith("area end") for line in sample), "the window's area was never ended")

sys.exit(checks.report("plugin_area_window_checks"))
