#!/usr/bin/env python3
"""The array list box of the built application tests/fixtures/listbox/app on a display: qz on an
X server of its own with the SDL backend, driven by xdotool as a user's mouse and keyboard.
The frame as import sees it equals the control channel's capture of it. Dragging column 2's
header edge 40 pixels right widens it by 40 (the object query), a press 2 pixels right of
column 1's edge resizes column 1, not column 2, and dragging column 2's edge far left stops at
the column's minimum; held past the list box's right edge, column 3's edge goes on widening it
as the cells scroll by themselves. A cell opened for entry takes "Grüße 2024" typed by xdotool and stores exactly that
text. After each step the display still equals the capture.

  listbox_display_checks.py QZ QZAPP FIXTURE
  listbox_display_checks.py --inner QZ QZAPP FIXTURE   (on its X server)
"""
import os
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
SUPPORT = os.path.join(HERE, "..", "support")
sys.path.insert(0, SUPPORT)
import qzcontrol  # noqa: E402

HEADER_HEIGHT, ROW_HEIGHT = 20, 20

if sys.argv[1] != "--inner":
	if not all(shutil.which(tool) for tool in ("Xvfb", "xdotool", "import", "compare")):
		print("skipped: Xvfb, xdotool or imagemagick is missing")
		sys.exit(0)
	inner = [sys.executable, os.path.abspath(__file__), "--inner", *(os.path.realpath(a) for a in sys.argv[1:4])]
	sys.exit(subprocess.run([os.path.join(SUPPORT, "qz_xvfb_run"), "-screen 0 1600x1000x24", *inner]).returncode)

QZ, QZAPP, FIXTURE = sys.argv[2:5]
checks = qzcontrol.Checks()
check = checks.check


def xdotool(*args):
	subprocess.run(["xdotool", *map(str, args)], check=True)


def drag(x, y, to_x):
	"""The mouse pressed at (x, y), moved in two steps to to_x on the same line, released."""
	xdotool("mousemove", x, y)
	xdotool("mousedown", 1)
	xdotool("mousemove", (x + to_x) // 2, y)
	xdotool("mousemove", to_x, y)
	xdotool("mouseup", 1)


with tempfile.TemporaryDirectory() as work:
	out_dir = os.path.join(work, "out")
	if not qzcontrol.build_app(QZAPP, FIXTURE, out_dir):
		sys.exit(1)
	env = qzcontrol.on_display(qzcontrol.run_env(work, os.path.join(work, "c.sock")))
	qzcontrol.write_mdi_bounds(env, '{"bounds":{"left":10,"top":20,"width":1200,"height":700}}\n')
	with qzcontrol.guarded_run(checks, [QZ, os.path.join(out_dir, "ListApp.qzbase")], env, work) as (proc, log):
		channel = qzcontrol.connect(env["QZ_CONTROL"])
		window = channel.window("List")
		rect = channel.objects(window)["lb"]["rect"]
		frame = [w for w in channel.ask(do="windows")["windows"] if w["frame_window"]][0]
		xid = subprocess.run(["xdotool", "search", "--name", "^" + frame["title"] + "$"], capture_output=True, text=True).stdout.split()[0]

		def state():
			answer = channel.ask(do="object", window=window["reference"], name="lb")
			assert answer["ok"], answer
			return answer["object"]

		def widths():
			return [c["width"] for c in state()["columns"]]

		def display_differs():
			"""The pixels by which the display differs from the capture, once they agree (the
			window may still be drawing what the step changed)."""
			shown, captured = os.path.join(work, "shown.png"), os.path.join(work, "captured.png")

			def differs():
				assert channel.ask(do="capture", path=captured, handle=frame["handle"])["ok"]
				subprocess.run(["import", "-window", xid, shown], check=True)
				run = subprocess.run(["compare", "-metric", "AE", shown, captured, "null:"], capture_output=True, text=True)
				return run.stderr.strip()

			return qzcontrol.until(differs, lambda v: v == "0", tries=100)

		start = qzcontrol.until(widths, lambda v: len(v) == 3)
		check(start == [150, 150, 80], f"the columns' widths at the start: {start}")
		check(display_differs() == "0", "the display equals the capture at the start")
		minimum = state()["columns"][1]["min"]
		header = rect["top"] + HEADER_HEIGHT // 2
		# Column 2's right edge, 40 right: it alone widens by 40.
		edge = rect["left"] + 300
		drag(edge, header, edge + 40)
		wider = qzcontrol.until(widths, lambda v: v[1] != 150)
		check(wider == [150, 190, 80], f"widths after dragging column 2's edge 40 right: {wider}")
		# 2 pixels right of column 1's edge is still that edge: column 1 widens by 30.
		drag(rect["left"] + 152, header, rect["left"] + 182)
		first = qzcontrol.until(widths, lambda v: v[0] != 150)
		check(first == [180, 190, 80], f"widths after a drag 2 pixels right of column 1's edge: {first}")
		# Column 2's edge, now at 370, far left: it stops at its minimum.
		drag(rect["left"] + 370, header, rect["left"] - 200)
		narrow = qzcontrol.until(widths, lambda v: v[1] != 190)
		check(narrow == [180, minimum, 80], f"widths after dragging column 2's edge far left (minimum {minimum}): {narrow}")
		check(display_differs() == "0", "the display equals the capture after the drags")
		# A click on row 2's city selects the row; one on its name (too far away to make a double
		# click) opens that cell once the double-click time has passed; the typed text is stored
		# as it was typed.
		row = rect["top"] + HEADER_HEIGHT + ROW_HEIGHT * 3 // 2
		xdotool("mousemove", rect["left"] + 250, row)
		xdotool("click", 1)
		check(qzcontrol.until(lambda: state()["selection"]["elements"][1], lambda v: v) is True, "row 2 selected by the click")
		xdotool("mousemove", rect["left"] + 30, row)
		xdotool("click", 1)
		check(qzcontrol.until(lambda: state()["editing"], lambda v: v == [1, 2]) == [1, 2], f"the cell opened: {state()['editing']}")
		xdotool("type", "--delay", "60", "Grüße 2024")
		xdotool("key", "Return")
		stored = qzcontrol.wait_line(log, "stored ")
		check(stored == "stored Grüße 2024", f"the text typed by xdotool: {stored!r}")
		check(display_differs() == "0", "the display equals the capture after the entry")
		# Column 3's edge dragged 40 pixels past the list box's right edge and held there: the
		# cells scroll on while the pointer rests, a page step every 100 milliseconds, and the
		# column widens with them, far past what the pointer's travel gives.
		edge, right = rect["left"] + 180 + minimum + 80, rect["right"]
		xdotool("mousemove", edge, header)
		xdotool("mousedown", 1)
		xdotool("mousemove", (edge + right) // 2, header)
		xdotool("mousemove", right + 40, header)
		xdotool("sleep", 1)
		xdotool("mouseup", 1)
		rested = qzcontrol.until(widths, lambda v: v[2] != 80)
		travel = right + 40 - edge
		check(rested[2] > 80 + travel + 64 * 3, f"column 3's width after resting 1 s {travel} pixels right of its edge: {rested}")
		channel.ask(do="quit")
		status = qzcontrol.wait(proc, 60)
		check(status == 0, f"qz ended with status {status}")

sys.exit(checks.report("listbox_display_checks"))
