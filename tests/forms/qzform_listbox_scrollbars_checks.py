#!/usr/bin/env python3
"""qzform run: presses on the scroll bars an array list box draws. A press on a bar's track
after its thumb moves the content a page on, before it a page back; a drag of the thumb moves
the content with it, to the end when the thumb reaches the track's end and back to the start
with it. A press on a bar is the bar's alone: no row selected, no click raised. A press on a
cell still selects its row.

  qzform_listbox_scrollbars_checks.py QZFORM FIXTURES
"""
import os
import sys

sys.dont_write_bytecode = True
from qzform_runs import Failures, play  # noqa: E402

QZFORM, FIXTURES = sys.argv[1], sys.argv[2]
FORM = os.path.join(FIXTURES, "scrollbars.json")
VALUES = os.path.join(FIXTURES, "scrollbars-values.json")
failures = Failures()
check = failures.check

# The list box at (10, 10), 200 by 120: its vertical bar 15 wide along x 195 to 210 above the
# horizontal one (y 115 to 130). Both thumbs start at their track's start.
V_TRACK_END = (202, 112)
V_THUMB = (202, 14)
H_TRACK_END = (150, 122)


def press(point, times=1):
	return [{"click": list(point)}, {"later": 40}] * times


def drag(*points):
	return [{"drag": [list(p) for p in points]}, {"later": 40}]


def run(steps):
	report = play(QZFORM, FORM, VALUES, steps)
	box = report["listboxes"]["lb"]
	events = [e["event"] for e in report["events"] if e["object"] == "lb" and e["event"] != "onScroll"]
	return box, events


def scrolled(steps):
	box, events = run(steps)
	check(f"{steps}: no press of a row", (events, any(box["selection"])), ([], False))
	return box["scroll"]


page = scrolled(press(V_TRACK_END))[1]
check("a page on is some rows", page > 0, True)
check("two pages on", scrolled(press(V_TRACK_END, 2)), [0, 2 * page])
check("a page on and back", scrolled(press(V_TRACK_END) + press(V_THUMB)), [0, 0])
bottom = scrolled(drag(V_THUMB, (202, 60), (202, 140)))[1]
check("the thumb dragged to the end is past two pages", bottom > 2 * page, True)
check("the thumb dragged past the end", scrolled(drag(V_THUMB, (202, 400))), [0, bottom])
check("a page back from the end", scrolled(drag(V_THUMB, (202, 140)) + press(V_THUMB)), [0, bottom - page])
check("the thumb dragged to the end and back", scrolled(drag(V_THUMB, (202, 140), (202, -40))), [0, 0])
middle = scrolled(drag(V_THUMB, (202, 40)))[1]
check("the thumb dragged part way", 0 < middle < bottom, True)
right = scrolled(press(H_TRACK_END))
check("the horizontal bar", right[0] > 0 and right[1] == 0, True)

box, events = run(press((50, 40)))
check("a cell's press", (box["selection"][:2], events, box["scroll"]), ([True, False], ["onClick", "onSelectionChange"], [0, 0]))

if failures:
	print(f"{failures} failure(s)")
	sys.exit(1)
print("list box scroll bars: all checks passed")
