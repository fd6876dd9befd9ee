#!/usr/bin/env python3
"""The keyboard and the mouse from the language under qz, headless on the control channel. A form
(tests/fixtures/keyboardmouse) in a window of its own; a process of the run logs the buttons
held as they change. With shift and control held ("modifiers"), a press on the entry is seen
held (button 1, the screen point) by the other process, and its onClick sees shift down, the
control key the same under both numbers, the secondary control key up, click count 1, and the
mouse at the point in the form window's coordinates and, with "*", on the screen. Three clicks
posted at one point count 1, 2, 1; keys posted after them type a, A, Left and b into the entry
("abA"), which "_Qz Call focus" with "selectAll" then "copy" puts on the clipboard (an
unknown action answers False). cursor_set(9000) leaves the server's cursor 5, 12345 leaves 26. The colour picker
cancelled by Escape answers -1 and OK 0; accepted with Return, the colour it started from.

  keyboard_mouse_checks.py QZ QZAPP FIXTURE
"""
import os
import shutil
import sys
import tempfile

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import qzcontrol  # noqa: E402

QZ, QZAPP, FIXTURE = (os.path.realpath(a) for a in sys.argv[1:4])
checks = qzcontrol.Checks()
check = checks.check

CLIENT = """import json, sys, time
from qzcontrol import connect, wait_line, wait_count
sock, out = sys.argv[1], sys.argv[2]
c = connect(sock)
def shown():
    return {v["handle"]: v for v in c.ask(do="windows")["windows"] if v["visible"]}
def new_window(before):
    # A window shown since, once it is there (the colour picker's).
    for _ in range(600):
        if set(shown()) - set(before):
            return
        time.sleep(0.05)
    raise AssertionError("no new window")
def form_window():
    for _ in range(1200):
        found = [v for v in shown().values() if v["title"] == "Keys" and v["kind_code"] == "FORM"]
        if found:
            return found[0]
        time.sleep(0.05)
    raise AssertionError("no form window")
w = form_window()
o = c.objects(w)
r = o["entry"]["rect"]
x, y = r["left"] + 5, r["top"] + 5
res = {"content": w["content"], "at": [x, y]}
assert c.ask(do="modifiers", down=["shift", "control"])["ok"]
assert c.ask(do="down", x=x, y=y)["ok"]
res["held"] = wait_line(out, "buttons 1")
assert c.ask(do="up", x=x, y=y)["ok"]
res["press"] = wait_line(out, "click ")
res["mouse"] = wait_line(out, "mouse ")
assert c.ask(do="modifiers", down=[])["ok"]
c.click_object(o["bPost"])
wait_count(out, "click ", 4)
c.click_object(o["bCopy"])
res["copy"] = wait_line(out, "copy ")
c.click_object(o["bCursor"])
wait_line(out, "cursor 1")
res["cursor1"] = c.ask(do="cursor")["cursor"]
c.click_object(o["bCursor"])
wait_line(out, "cursor 2")
res["cursor2"] = c.ask(do="cursor")["cursor"]
before = shown()
c.click_object(o["bColor"])
new_window(before)
assert c.ask(do="key", key=27)["ok"]
wait_line(out, "color ")
c.click_object(o["bColor"])
new_window(before)
assert c.ask(do="key", key=13)["ok"]
wait_count(out, "color ", 2)
c.click_object(o["bOK"])
wait_line(out, "closed ")
print(json.dumps(res))
"""


def main():
	with tempfile.TemporaryDirectory() as work:
		if not qzcontrol.build_app(QZAPP, FIXTURE, os.path.join(work, "out")):
			return 1
		report, lines, _ = qzcontrol.run_with_client(checks, QZ, os.path.join(work, "out", "Keys.qzbase"), os.path.join(work, "run"), CLIENT)
		if not report:
			return checks.report("keyboard_mouse_checks")
		content, (x, y) = report["content"], report["at"]
		check(report["held"] == f"buttons 1 at {x:g} {y:g}", f"the other process sees the press held at the screen point: {report['held']}")
		check(report["press"] == "click 1 right False shift True same True second False", f"the press's onClick: {report['press']}")
		check(report["mouse"] == f"mouse {x - content['left']:g} {y - content['top']:g} 0 screen {x:g} {y:g}", f"the mouse in the form's and the screen's coordinates: {report['mouse']}")
		clicks = [line.split(" ")[1] for line in lines if line.startswith("click ")]
		check(clicks == ["1", "1", "2", "1"], f"the posted clicks' counts: {clicks}")
		check("closed [abA]" in lines, f"the posted keys typed into the entry: {lines}")
		check(report["copy"] == "copy True True False [abA]", f"the focused input's own edit actions: {report['copy']}")
		check(report["cursor1"] == 5 and report["cursor2"] == 26, f"the cursors: {report}")
		colors = [line for line in lines if line.startswith("color ")]
		check(colors == ["color -1 0", "color 65280 1"], f"the colour picker's answers: {colors}")
	return checks.report("keyboard_mouse_checks")


if __name__ == "__main__":
	sys.exit(main())
