#!/usr/bin/env python3
"""The sample's areas in a form of two pages, through qz on the control channel: two areas on
the first page draw red over their own rectangles only and the second page's area draws nothing
there; text dragged from an input onto an area reaches the sample (635) when the area takes text,
and is refused when the sample takes only another kind (QZ_SAMPLE_ACCEPT) or none; on the second
page its area draws; the form's close box while the sample's dialog runs leaves both until the
dialog ends, and the areas end with the form.

  plugin_area_form_checks.py QZ QZAPP FIXTURE SAMPLE_BUNDLE
"""
import os
import sys
import tempfile

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import qzcontrol  # noqa: E402
from sample_app import run_sample_app  # noqa: E402

checks = qzcontrol.Checks()
check = checks.check

FORM = {
	"windowTitle": "Two", "width": 420, "height": 300, "method": "Two_form", "events": ["onLoad"],
	"pages": [{"objects": {
		"bNext": {"type": "button", "text": "Next", "left": 20, "top": 230, "width": 60, "height": 24, "method": "On_bNext", "events": ["onClick"]},
		"bAsk": {"type": "button", "text": "Ask", "left": 100, "top": 230, "width": 60, "height": 24, "method": "On_bAsk", "events": ["onClick"]},
		"bCancel": {"type": "button", "text": "Cancel", "action": "cancel", "left": 260, "top": 230, "width": 60, "height": 24}}},
		{"objects": {
			"a1": {"type": "plugin", "pluginAreaKind": "%Sample_Area", "dataSource": "vOne", "left": 20, "top": 30, "width": 100, "height": 80},
			"a2": {"type": "plugin", "pluginAreaKind": "%Sample_Area", "dataSource": "vTwo", "left": 140, "top": 30, "width": 100, "height": 80},
			"t": {"type": "input", "dataSource": "vDrag", "dragging": "automatic", "left": 20, "top": 150, "width": 150, "height": 24}}},
		{"objects": {
			"a3": {"type": "plugin", "pluginAreaKind": "%Sample_Area", "left": 300, "top": 30, "width": 60, "height": 60}}}]}

METHODS = {
	"Show_two": '// The form of two pages\nvDrag:="dragged"\nvOne:="one"\nvTwo:="two"\n$w:=form_window_open("Forms/Two.json";8;40;40)\nform_dialog_show("Forms/Two.json")\nevent_log_write(1;"dialog "+value_to_text(OK))\nwindow_close($w)\n',
	"Two_form": '// The form is shown\nevent_log_write(1;"loaded")\n',
	"On_bNext": '// The second page\nform_page_next\nevent_log_write(1;"page")\n',
	"On_bAsk": '// The sample asks while the form shows\nevent_log_write(1;"asking")\nevent_log_write(1;"answer ["+Sample_Dialog+"]")\n',
}

CLIENT = r"""
import json, sys, time
import qzcontrol
channel = qzcontrol.connect(sys.argv[1])
ask = channel.ask
out = sys.argv[2]
shot = out + ".png"
RED = "srgb(255,0,0)"
qzcontrol.wait_line(out, "loaded")
w = channel.window("Two")
def capture():
	assert ask(do="capture", path=shot, window=w["reference"])["ok"]
	frame = w.get("frame", w["content"])
	dx, dy = w["content"]["left"] - frame["left"], w["content"]["top"] - frame["top"]
	return {name: qzcontrol.pixel(shot, x + dx, y + dy).replace("srgba", "srgb").replace(",1)", ")") for name, (x, y) in PROBES.items()}
PROBES = {"a1": (70, 70), "a2": (190, 70), "a2 corner": (239, 109), "between": (130, 70), "a3": (330, 60)}
def click(x, y):
	c = w["content"]
	assert ask(do="click", x=c["left"] + x, y=c["top"] + y)["ok"]
report = {"first": qzcontrol.until(capture, lambda p: p["a1"] == RED and p["a2"] == RED, tries=200)}
# The input's text dragged onto the first area.
c = w["content"]
assert ask(do="down", x=c["left"] + 60, y=c["top"] + 162)["ok"]
# The press is taken (the input waits for the drag's first move) before the mouse moves and
# lets go over the area: both at once would be a click.
time.sleep(0.5)
assert ask(do="up", x=c["left"] + 70, y=c["top"] + 70)["ok"]
time.sleep(1.5)
click(50, 242)
qzcontrol.wait_line(out, "page")
report["second"] = qzcontrol.until(capture, lambda p: p["a3"] == RED, tries=200)
click(130, 242)
qzcontrol.wait_line(out, "asking")
seen = set()
d = channel.new_dialog(seen, tries=1200)
report["dialog"] = d["title"]
# The form's close box while the dialog runs: the dialog keeps the form until it ends.
assert ask(do="close", window=w["reference"])["ok"]
time.sleep(1)
report["during"] = sorted(x["title"] for x in ask(do="windows")["windows"] if x["visible"] and x["title"] != "Entries")
o = channel.objects(d)
channel.click_object(o["bCancel"])
report["answer"] = qzcontrol.wait_line(out, "answer [", tries=400)
report["after dialog"] = qzcontrol.until(capture, lambda p: p["a3"] == RED, tries=200)
click(290, 242)
report["ended"] = qzcontrol.wait_line(out, "dialog ", tries=400)
time.sleep(0.5)
report["windows"] = sorted(x["title"] for x in ask(do="windows")["windows"] if x["visible"])
print(json.dumps(report))
"""

RED = "srgb(255,0,0)"


def run(accept):
	qz, qzapp, fixture, sample = (os.path.realpath(a) for a in sys.argv[1:5])
	if accept is None:
		os.environ.pop("QZ_SAMPLE_ACCEPT", None)
	else:
		os.environ["QZ_SAMPLE_ACCEPT"] = accept
	with tempfile.TemporaryDirectory() as work:
		ran = run_sample_app(checks, qz, qzapp, fixture, sample, work, CLIENT, METHODS, '$p:=process_start("Show_two";0;"Two")', forms={"Two": FORM})
	if ran is None:
		sys.exit(1)
	return ran


for accept, dropped in ((None, ["area dropped dragged 0"]), ("image/png", []), ("", [])):
	label = f"taking {accept!r}" if accept is not None else "taking text"
	report, lines, errors, sample = run(accept)
	first = report.get("first", {})
	check(first.get("a1") == RED and first.get("a2") == RED and first.get("a2 corner") == RED, f"{label}: both areas red: {first}")
	check(first.get("between") not in (RED, None) and first.get("a3") not in (RED, None), f"{label}: red outside the first page's areas: {first}")
	check([line for line in sample if line.startswith("area dropped")] == dropped, f"{label}: the drops: {[l for l in sample if l.startswith('area')]}")
	check(("area takes 1" in sample) == bool(dropped), f"{label}: 544 on the drop: {[l for l in sample if l.startswith('area takes')]}")
	second = report.get("second", {})
	check(second.get("a3") == RED and second.get("a1") not in (RED, None), f"{label}: the second page's area: {second}")
	check(report.get("dialog") == "Request", f"{label}: the sample's dialog: {report.get('dialog')}")
	check(report.get("during") == ["Request", "Two"], f"{label}: the windows while the dialog runs: {report.get('during')}")
	check(report.get("answer") == "answer []", f"{label}: the dialog cancelled: {report.get('answer')}")
	check(report.get("after dialog", {}).get("a3") == RED, f"{label}: the area after the dialog: {report.get('after dialog')}")
	check(report.get("ended") == "dialog 0", f"{label}: the form closed: {report.get('ended')}")
	check("Two" not in report.get("windows", []) and "Request" not in report.get("windows", []), f"{label}: windows left: {report.get('windows')}")
	starts = [line for line in sample if line.startswith("area accepts")]
	ends = [line for line in sample if line.startswith("area end")]
	check(len(ends) == len(starts) == 3, f"{label}: the areas made {starts} and ended {ends}")

sys.exit(checks.report("plugin_area_form_checks"))
