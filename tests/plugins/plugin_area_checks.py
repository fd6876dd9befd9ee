#!/usr/bin/env python3
"""The sample plug-in's area in a form, through qz on the control channel: the dialog "Area"
holds "%Sample_Area" at (20, 30), 100 by 80, and an area whose command no plug-in has. A capture
shows red over exactly the sample's rectangle and nothing in the other; a click inside draws the
blue mark there and gives the area the keys typed next; a press in the area dragged onto the
input drops the area's text there; vCount changed by a button's method is reported to the sample (Sample_Notes);
the close event tells the sample whether the form was accepted or cancelled.

  plugin_area_checks.py QZ QZAPP FIXTURE SAMPLE_BUNDLE
"""
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import qzcontrol  # noqa: E402
from sample_app import run_sample_check  # noqa: E402

checks = qzcontrol.Checks()
check, failures = checks.check, checks.failures

FORM = {
	"windowTitle": "Area", "width": 400, "height": 300, "method": "Area_form", "events": ["onLoad"],
	"pages": [{"objects": {}}, {"objects": {
		"area": {"type": "plugin", "pluginAreaKind": "%Sample_Area", "dataSource": "vAreaText", "dragging": "custom", "left": 20, "top": 30, "width": 100, "height": 80},
		"t": {"type": "input", "dataSource": "vDropped", "left": 150, "top": 140, "width": 150, "height": 24},
		"ghost": {"type": "plugin", "pluginAreaKind": "%No_Such_Area", "left": 200, "top": 30, "width": 60, "height": 40},
		"bInc": {"type": "button", "text": "Inc", "left": 20, "top": 200, "width": 60, "height": 24, "method": "On_bInc", "events": ["onClick"]},
		"bNotes": {"type": "button", "text": "Notes", "left": 100, "top": 200, "width": 60, "height": 24, "method": "On_bNotes", "events": ["onClick"]},
		"bOK": {"type": "button", "text": "OK", "action": "accept", "left": 180, "top": 200, "width": 60, "height": 24},
		"bCancel": {"type": "button", "text": "Cancel", "action": "cancel", "left": 260, "top": 200, "width": 60, "height": 24}}}]}

METHODS = {
	"Show_area": '// The area form twice: accepted, then cancelled\nvCount:=0\nvAreaText:="sample"\nvDropped:=""\n$w:=form_window_open("Forms/Area.json";8;40;40)\nform_dialog_show("Forms/Area.json")\nevent_log_write(1;"dialog "+value_to_text(OK))\nevent_log_write(1;"dropped "+vDropped)\nform_dialog_show("Forms/Area.json")\nevent_log_write(1;"dialog "+value_to_text(OK))\nwindow_close($w)\n',
	"Area_form": '// The form is shown\nevent_log_write(1;"loaded")\n',
	"On_bInc": '// The watched variable changes\nvCount:=vCount+1\nevent_log_write(1;"incremented")\n',
	"On_bNotes": '// What the sample was told\nevent_log_write(1;"notes "+value_to_text(Sample_Notes))\n',
}

CLIENT = r"""
import json, os, sys, time
import qzcontrol
ask = qzcontrol.connect(sys.argv[1]).ask
out = sys.argv[2]
sample_log = os.path.join(os.path.dirname(out), "sample.log")
shot = out + ".png"
RED, BLUE = "srgb(255,0,0)", "srgb(0,0,255)"
qzcontrol.wait_line(out, "loaded")
def window():
	for _ in range(600):
		found = [w for w in ask(do="windows")["windows"] if w["title"] == "Area" and w["visible"]]
		if found:
			return found[0]
		time.sleep(0.05)
	raise AssertionError("no Area window")
def capture(w):
	# The capture holds the window's frame: the form's points are off by the content's place in it.
	assert ask(do="capture", path=shot, window=w["reference"])["ok"]
	frame = w.get("frame", w["content"])
	dx, dy = w["content"]["left"] - frame["left"], w["content"]["top"] - frame["top"]
	return {name: qzcontrol.pixel(shot, x + dx, y + dy).replace("srgba", "srgb").replace(",1)", ")") for name, (x, y) in PROBES.items()}
def drawn(w, test):
	# Captures until the area shows what the test asks (the last one when it never does).
	return qzcontrol.until(lambda: capture(w), test, tries=200)
PROBES = {"inside": (70, 70), "top left": (20, 30), "bottom right": (119, 109), "left of": (19, 70),
	"above": (70, 29), "right of": (120, 70), "below": (70, 110), "ghost": (230, 50), "clicked": (60, 60)}
def click(w, x, y):
	c = w["content"]
	assert ask(do="click", x=c["left"] + x, y=c["top"] + y)["ok"]
report = {}
w = window()
report["first"] = drawn(w, lambda probes: probes["inside"] == RED)
click(w, 60, 60)
report["after click"] = drawn(w, lambda probes: probes["clicked"] == BLUE)
# The clicked area has the focus: a key goes to its plug-in.
assert ask(do="key", key=97)["ok"]
qzcontrol.wait_line(sample_log, "area key 97")
click(w, 50, 212)
qzcontrol.wait_line(out, "incremented")
qzcontrol.wait_line(sample_log, "notified area")
click(w, 130, 212)
report["notes"] = qzcontrol.wait_line(out, "notes")
# A press in the area dragged onto the input drops the area's value there (a copy).
c = w["content"]
assert ask(do="down", x=c["left"] + 40, y=c["top"] + 50)["ok"]
# The release once the sample, holding the press, asks for the drag (its second 180).
qzcontrol.wait_count(sample_log, "callback 180", 2)
assert ask(do="up", x=c["left"] + 200, y=c["top"] + 152)["ok"]
report["drag"] = qzcontrol.wait_line(sample_log, "area drag 2")
click(w, 210, 212)
qzcontrol.wait_line(out, "dialog 1")
# The form again: its second load, then its area drawn.
qzcontrol.wait_count(out, "loaded", 2)
w = window()
drawn(w, lambda probes: probes["inside"] == RED)
click(w, 290, 212)
qzcontrol.wait_line(out, "dialog 0")
print(json.dumps(report))
"""

RED, BLUE = "srgb(255,0,0)", "srgb(0,0,255)"

report, lines, errors, sample = run_sample_check(checks, CLIENT, METHODS, '$p:=process_start("Show_area";0;"Area")', forms={"Area": FORM})
first = report.get("first", {})
for name in ("inside", "top left", "bottom right", "clicked"):
	check(first.get(name) == RED, f"{name} of the area: {first.get(name)}")
for name in ("left of", "above", "right of", "below", "ghost"):
	check(first.get(name) not in (RED, None), f"{name}: {first.get(name)} is the area's")
check(report.get("after click", {}).get("clicked") == BLUE, f"the mark where it was clicked: {report.get('after click')}")
check(report.get("after click", {}).get("inside") == RED, f"the area after the click: {report.get('after click')}")
check(report.get("notes") == "notes 1", f"the sample's notifications: {report.get('notes')}")
check("dialog 1" in lines and "dialog 0" in lines, f"the dialogs ended: {lines}")
check("area offers 0" in sample, f"the sample's offer of its text: {[l for l in sample if l.startswith('area offers')]}")
check(report.get("drag") == "area drag 2" and "dropped sample" in lines, f"the drag from the area to the input: {report.get('drag')}, {[l for l in lines if l.startswith('dropped')]}")
closes = [line for line in sample if line.startswith("area close cancel")]
check(closes == ["area close cancel 0", "area close cancel 1"], f"the close events: {closes}")
check("watch variable 0" in sample and "watch field 0" in sample, f"the watches: {[l for l in sample if l.startswith('watch')]}")
check(any(line.startswith("area end") for line in sample), "the area was never ended")
check("area key 97" in sample, f"the key typed into the area: {[l for l in sample if l.startswith('area key')]}")

sys.exit(checks.report("plugin_area_checks"))
