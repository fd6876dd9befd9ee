#!/usr/bin/env python3
"""qzform listbox --prop: a list box's properties by number, read and set in order before the
size changes (refused values change nothing, unknown numbers read -1), and rows sized to their
texts for a column asking for automatic row height, within the automatic minimum and maximum.

  qzform_listbox_props_checks.py QZFORM FIXTURES
"""
import json
import os
import subprocess
import sys

QZFORM, FIXTURES = sys.argv[1], sys.argv[2]
failures = 0


def check(label, actual, expected):
	global failures
	if actual != expected:
		print(f"FAIL {label}: {actual!r}, expected {expected!r}")
		failures += 1


def listbox(form, name, *args):
	run = subprocess.run([QZFORM, "listbox", os.path.join(FIXTURES, form), name, *args], capture_output=True, text=True)
	if run.returncode != 0:
		print(f"FAIL qzform listbox {form} {name} {' '.join(args)}: exit {run.returncode}: {run.stderr.strip()}")
		sys.exit(1)
	return json.loads(run.stdout)


def props(box):
	return [(p["number"], p.get("result"), p["value"]) for p in box["props"]]


# Resizing: mode 1 (set as 0), then mode 2 (2) before the list box narrows by 50 with its
# 30-pixel filler: the filler gives its 30, the first resizable column the other 20.
resize_vars = os.path.join(FIXTURES, "arrays-vars.json")
wide = listbox("resize.json", "lb", "--vars", resize_vars, "--prop", "11=0", "--prop", "11")
check("mode 1 set and read", props(wide), [(11, 0, 0), (11, None, 0)])
check("mode 1 stored", wide["columnResizing"], 1)
narrow = listbox("resize.json", "lb", "--vars", resize_vars, "--prop", "11=0", "--prop", "11=2", "--size", "350", "200")
check("mode 2 read back", props(narrow)[-1], (11, 0, 2))
check("filler gives up its width", narrow["filler"]["width"], 0)
check("first column takes the rest", [c["width"] for c in narrow["columns"]], [80, 120, 135])
# Refused and unknown numbers.
refused = listbox("resize.json", "lb", "--vars", resize_vars, "--prop", "0=2", "--prop", "40", "--prop", "40=3", "--prop", "10=3")
check("refusals", props(refused), [(0, 1, 1), (40, None, -1), (40, 0, -1), (10, 1, 2)])
check("headers kept", refused["headersShown"], True)
hidden = listbox("resize.json", "lb", "--vars", resize_vars, "--prop", "0=0", "--prop", "1")
check("headers hidden", (hidden["headersShown"], props(hidden)[-1]), (False, (1, None, 0)))
# A text value goes as a text; a record list box's names read empty on an array list box.
texts = listbox("resize.json", "lb", "--vars", resize_vars, "--prop", "19=Input", "--prop", "22")
check("texts", props(texts), [(19, 0, ""), (22, None, "")])

# Automatic heights: texts of 1, 2, 4 and 60 lines and an empty one in a column asking for
# them, within 20 and 100 pixels; the other column's six lines count for nothing.
auto_vars = os.path.join(FIXTURES, "autoheights-vars.json")
auto = listbox("autoheights.json", "lb", "--vars", auto_vars, "--prop", "31")
check("automatic height asked", props(auto), [(31, None, 1)])
heights = [h for _top, h in auto["rowGeometry"]]
check("row count", len(heights), 5)
if len(heights) == 5:
	one, two, four, sixty, empty = heights
	check("one line held at the minimum", one, 20)
	check("four lines measure twice two lines' text", four - 4, 2 * (two - 4))
	check("two lines above the minimum", two > 20, True)
	check("sixty lines held at the maximum", sixty, 100)
	check("an empty text takes the default height", empty, 20)
	tops = [t for t, _h in auto["rowGeometry"]]
	check("tops follow the heights", tops, [sum(heights[:i]) for i in range(5)])
# Turned off, every row goes back to the default height.
off = listbox("autoheights.json", "lb", "--vars", auto_vars, "--prop", "31=0", "--prop", "31")
check("turned off", props(off), [(31, 0, 0), (31, None, 0)])
check("default heights again", [h for _t, h in off["rowGeometry"]], [20] * 5)
# Beside buttons and check boxes: the same one-line text wraps in what a units button leaves it
# (two lines) and not in what the narrower "..." leaves; a check box cell is as high as its box
# (12 and 4), though its column's 24-pixel font would make a text line 31 high.
buttons = listbox("autoheights-buttons.json", "lb", "--vars", os.path.join(FIXTURES, "autoheights-buttons-vars.json"))
heights = [h for _top, h in buttons["rowGeometry"]]
check("rows beside buttons", len(heights), 4)
if len(heights) == 4:
	plain, units, alternate, empty = heights
	check("a text beside units wraps", units > plain, True)
	check("a text beside the alternate button", alternate, plain)
	check("a check box's height", empty, 16)
sys.exit(1 if failures else 0)
