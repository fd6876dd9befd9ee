#!/usr/bin/env python3
"""Picture inputs of the built application tests/fixtures/picturedisplay/app on a display: qz on
an X server of its own with the SDL backend, driven by xdotool as a user's mouse and keyboard.
The scrolling input holds a 400 x 400 picture whose red grows with x and green with y, so the
pixel at its top left corner tells where the picture is scrolled to: clicked, it takes the keys,
Down three times scrolls it 36 pixels, End to its bottom, Shift+End to its right, Home back to
its top. The other input, set on the background by its method, holds a magenta spot that a drag
of the mouse moves by as much as the mouse moved. The screen is read with import.

  picture_display_checks.py QZ QZAPP FIXTURE
  picture_display_checks.py --inner QZ QZAPP FIXTURE   (on its X server)
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
SUPPORT = os.path.join(HERE, "..", "support")
sys.path.insert(0, SUPPORT)
import qzcontrol  # noqa: E402

SIZE, BAR, STEP = 400, 15, 12

if sys.argv[1] != "--inner":
	if not all(shutil.which(tool) for tool in ("Xvfb", "xdotool", "import", "convert")):
		print("skipped: Xvfb, xdotool or imagemagick is missing")
		sys.exit(0)
	inner = [sys.executable, os.path.abspath(__file__), "--inner", *(os.path.realpath(a) for a in sys.argv[1:4])]
	sys.exit(subprocess.run([os.path.join(SUPPORT, "qz_xvfb_run"), "-screen 0 1280x900x24", *inner]).returncode)

QZ, QZAPP, FIXTURE = sys.argv[2:5]
checks = qzcontrol.Checks()
check = checks.check


def xdotool(*args):
	subprocess.run(["xdotool", *map(str, args)], check=True)


def screen(work):
	shot = os.path.join(work, "screen.png")
	subprocess.run(["import", "-window", "root", shot], check=True)
	return shot


def rgb(shot, x, y):
	found = re.findall(r"\d+", qzcontrol.pixel(shot, x, y))
	return tuple(int(v) for v in found[:3]) if len(found) >= 3 else (-1, -1, -1)


def picture_point(shot, x, y):
	"""The picture's point shown at the screen's point, read from its colours."""
	r, g, _ = rgb(shot, x, y)
	return round(r * SIZE / 255), round(g * SIZE / 255)


with tempfile.TemporaryDirectory() as work:
	source = os.path.join(work, "src")
	shutil.copytree(FIXTURE, source)
	resources = os.path.join(source, "Resources")
	os.makedirs(resources, exist_ok=True)
	subprocess.run(["convert", "-size", f"{SIZE}x{SIZE}", "xc:black", "-channel", "R", "-fx", "i/w", "-channel", "G", "-fx", "j/h", "+channel",
		os.path.join(resources, "bands.png")], check=True)
	subprocess.run(["convert", "-size", "30x20", "xc:#FF00FF", os.path.join(resources, "spot.png")], check=True)
	out_dir = os.path.join(work, "out")
	if not qzcontrol.build_app(QZAPP, source, out_dir):
		sys.exit(1)
	env = qzcontrol.on_display(qzcontrol.run_env(work, os.path.join(work, "c.sock")))
	qzcontrol.write_mdi_bounds(env, '{"bounds":{"left":10,"top":20,"width":1000,"height":700}}\n')
	with qzcontrol.guarded_run(checks, [QZ, os.path.join(out_dir, "PicApp.qzbase")], env, work) as (proc, log):
		channel = qzcontrol.connect(env["QZ_CONTROL"])
		window = channel.window("Pictures")
		objects = channel.objects(window)
		bands, spot = objects["bands"]["rect"], objects["spot"]["rect"]
		corner = (bands["left"] + 5, bands["top"] + 5)
		# The area beside both bars.
		shown_w, shown_h = bands["right"] - bands["left"] - BAR, bands["bottom"] - bands["top"] - BAR

		def scrolled_to(expected):
			def read():
				x, y = picture_point(screen(work), *corner)
				return x - 5, y - 5
			return qzcontrol.until(read, lambda v: abs(v[0] - expected[0]) <= 2 and abs(v[1] - expected[1]) <= 2, tries=100)

		start = scrolled_to((0, 0))
		check(abs(start[0]) <= 2 and abs(start[1]) <= 2, f"the picture at its top left at the start: {start}")
		xdotool("mousemove", bands["left"] + 40, bands["top"] + 40)
		xdotool("click", 1)
		for name, keys, expected in [
			("Down three times", ["Down", "Down", "Down"], (0, 3 * STEP)),
			("End", ["End"], (0, SIZE - shown_h)),
			("Shift+End", ["shift+End"], (SIZE - shown_w, SIZE - shown_h)),
			("Home", ["Home"], (SIZE - shown_w, 0)),
		]:
			for key in keys:
				xdotool("key", key)
			seen = scrolled_to(expected)
			check(abs(seen[0] - expected[0]) <= 2 and abs(seen[1] - expected[1]) <= 2, f"after {name}: the picture at {seen}, not {expected}")

		magenta = (255, 0, 255)
		spot_at = (spot["left"] + 5, spot["top"] + 5)
		first = qzcontrol.until(lambda: rgb(screen(work), *spot_at), lambda v: v == magenta, tries=100)
		check(first == magenta, f"the spot at its input's top left: {first}")
		xdotool("mousemove", spot["left"] + 10, spot["top"] + 10)
		xdotool("mousedown", 1)
		for step in range(1, 6):
			xdotool("mousemove", spot["left"] + 10 + 10 * step, spot["top"] + 10 + 8 * step)
		xdotool("mouseup", 1)
		moved_to = (spot["left"] + 5 + 50, spot["top"] + 5 + 40)
		moved = qzcontrol.until(lambda: rgb(screen(work), *moved_to), lambda v: v == magenta, tries=100)
		check(moved == magenta, f"the spot where the drag left it: {moved}")
		check(rgb(screen(work), *spot_at) != magenta, "the spot gone from where it was")
		# Not past the mouse: 50 by 40, its far corner just inside.
		check(rgb(screen(work), spot["left"] + 50 + 29, spot["top"] + 40 + 19) == magenta, "the spot's far corner")
		check(rgb(screen(work), spot["left"] + 50 + 31, spot["top"] + 40 + 21) != magenta, "nothing past the spot's far corner")
		channel.ask(do="quit")
		status = qzcontrol.wait(proc, 60)
		check(status == 0, f"qz ended with status {status}")

sys.exit(checks.report("picture_display_checks"))
