#!/usr/bin/env python3
"""A picture input truncated at the top left, on a dialog of an application built by qzapp: a
method reads a picture file (made here by ImageMagick) into its variable, and the capture shows
no scroll bar for a picture smaller than the input, and both bars for one wider than it and
exactly as high (the horizontal bar takes the room the picture needed in height).

  qzform_picture_checks.py QZFORM QZAPP FIXTURES
"""
import json
import os
import subprocess
import sys
import tempfile

QZFORM, QZAPP, FIXTURES = sys.argv[1], sys.argv[2], sys.argv[3]
failures = []

# The input lies at 10, 10 and is 120 by 90: points where each bar would show, and one inside
# the input that a smaller picture leaves bare.
RED = "srgba(192,0,0,1)"
VERTICAL_BAR, HORIZONTAL_BAR, BARE, CORNER_OF_PICTURE = (125, 30), (30, 95), (100, 60), (20, 20)


def check(condition, message):
	if not condition:
		failures.append(message)


def pixel(png, point):
	x, y = point
	return subprocess.run(["convert", png, "-format", f"%[pixel:p{{{x},{y}}}]", "info:"], capture_output=True, text=True).stdout


def shown(work, app, name, width, height):
	picture = os.path.join(work, f"{name}.png")
	made = subprocess.run(["convert", "-size", f"{width}x{height}", "xc:#C00000", picture], capture_output=True, text=True)
	check(made.returncode == 0, f"convert exited {made.returncode}: {made.stderr}")
	capture = os.path.join(work, f"{name}-shown.png")
	script = os.path.join(work, f"{name}.json")
	with open(script, "w") as out:
		json.dump([{"set": {"vPath": picture}}, {"click": "load"}, {"capture": capture}], out)
	result = subprocess.run([QZFORM, "run", "--app", app, "--dialog", "Forms/Viewer.json", script], capture_output=True, text=True, timeout=60)
	check(result.returncode == 0, f"run --app exited {result.returncode}: {result.stderr}")
	check(os.path.exists(capture), f"{name}: no capture")
	return capture


with tempfile.TemporaryDirectory() as work:
	built = subprocess.run([QZAPP, "build", os.path.join(FIXTURES, "app"), work], capture_output=True, text=True)
	check(built.returncode == 0, f"qzapp build exited {built.returncode}: {built.stderr}")
	app = os.path.join(work, "Pictures.qzbase", "Pictures.QzB")

	small = shown(work, app, "small", 60, 40)
	if os.path.exists(small):
		check(pixel(small, CORNER_OF_PICTURE) == RED, f"the smaller picture not shown: {pixel(small, CORNER_OF_PICTURE)}")
		bare = pixel(small, BARE)
		check(bare != RED, f"the smaller picture covers the input: {bare}")
		for name, point in [("vertical", VERTICAL_BAR), ("horizontal", HORIZONTAL_BAR)]:
			check(pixel(small, point) == bare, f"a {name} bar for the smaller picture: {pixel(small, point)}, the input {bare}")

	wide = shown(work, app, "wide", 200, 90)
	if os.path.exists(wide) and os.path.exists(small):
		check(pixel(wide, BARE) == RED, f"the wider picture not shown across the input: {pixel(wide, BARE)}")
		for name, point in [("vertical", VERTICAL_BAR), ("horizontal", HORIZONTAL_BAR)]:
			seen = pixel(wide, point)
			check(seen not in (RED, pixel(small, BARE)), f"no {name} bar for the picture wider than the input and as high: {seen}")

if failures:
	print("\n".join(failures))
	sys.exit(1)
print("qzform picture checks passed")
