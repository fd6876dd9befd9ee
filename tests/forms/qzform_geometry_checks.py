#!/usr/bin/env python3
"""The form geometry commands as a user meets them, on the fixture application built by qzapp
and run by qzform run --app --dialog: object_reposition moves OK's pixels 10 to the right, an
input designated by its variable 5 down (object_redraw draws it), and
a line drawn from bottom-left to top-right keeps its direction when it widens; form_size_set
sizes the window to 20 right of OK and 10 below it; form_horizontal_resizing_set (200 to 400)
then form_window_resize(500; 0) leaves a content 400 wide; sizes out of range raise 53.

  qzform_geometry_checks.py QZAPP QZFORM FIXTURE
"""
import json
import os
import subprocess
import sys
import tempfile

QZAPP, QZFORM, FIXTURE = sys.argv[1], sys.argv[2], sys.argv[3]
failures = []


def check(condition, message):
	if not condition:
		failures.append(message)


def size(png):
	return subprocess.run(["identify", "-format", "%wx%h", png], capture_output=True, text=True).stdout.strip()


def pixel(png, x, y):
	return subprocess.run(["convert", png, "-format", f"%[pixel:p{{{x},{y}}}]", "info:"], capture_output=True, text=True).stdout.strip()


with tempfile.TemporaryDirectory() as work:
	built = subprocess.run([QZAPP, "build", FIXTURE, work], capture_output=True, text=True)
	if built.returncode != 0:
		print(built.stderr)
		sys.exit(1)
	app = os.path.join(work, "Screen.qzbase", "Screen.QzB")

	def run(steps):
		script = os.path.join(work, "script.json")
		with open(script, "w") as out:
			json.dump(steps, out)
		result = subprocess.run([QZFORM, "run", "--app", app, "--dialog", "Forms/Geometry.json", script, "--rects"], capture_output=True, text=True)
		check(result.returncode == 0, f"run exited {result.returncode}: {result.stderr}")
		lines = result.stdout.splitlines()
		return json.loads(lines[-1]) if result.returncode == 0 and lines else {"rects": {}, "alerts": []}

	before, after = os.path.join(work, "before.png"), os.path.join(work, "after.png")
	report = run([{"capture": before}, {"click": "Move"}, {"capture": after}])
	check(report["rects"].get("bOK") == [110, 50, 170, 70], f"OK at {report['rects'].get('bOK')}")
	check(report["rects"].get("Line") == [10, 100, 130, 140], f"the line at {report['rects'].get('Line')}")
	# OK's title, inside its focus ring, 10 pixels further right.
	crops = []
	for png, left in ((before, 105), (after, 115)):
		crop = os.path.join(work, f"crop{left}.png")
		subprocess.run(["convert", png, "-crop", f"50x10+{left}+55", "+repage", crop], check=True)
		crops.append(crop)
	compare = subprocess.run(["compare", "-metric", "AE", *crops, "null:"], capture_output=True, text=True)
	check(compare.stderr.strip() == "0", f"OK's pixels moved differently: {compare.stderr.strip()} differ")
	# The line still rises to the right: dark near its bottom-left and top-right corners.
	check(pixel(after, 12, 138) != "srgba(212,208,200,1)" and pixel(after, 128, 101) != "srgba(212,208,200,1)", f"the line's ends {pixel(after, 12, 138)} {pixel(after, 128, 101)}")
	check(pixel(after, 12, 101) == "srgba(212,208,200,1)", "the line turned round")
	check(report["alerts"] == [], f"alerts {report['alerts']}")

	# Designated by the variable it shows, the input moves 5 down and is drawn there.
	moved = os.path.join(work, "moved.png")
	report = run([{"capture": before}, {"click": "ByVar"}, {"capture": moved}])
	check(report["rects"].get("Log") == [10, 155, 290, 175], f"the input of vLog at {report['rects'].get('Log')}")
	check(pixel(before, 12, 151) != pixel(moved, 12, 151) and pixel(moved, 12, 151) == "srgba(212,208,200,1)", f"the input's old top edge {pixel(moved, 12, 151)}")
	check(report["alerts"] == [], f"alerts {report['alerts']}")

	sized = os.path.join(work, "sized.png")
	report = run([{"click": "Size"}, {"capture": sized}])
	check(size(sized) == "180x80", f"form_size_set gave {size(sized)}")
	limited = os.path.join(work, "limited.png")
	report = run([{"click": "Limits"}, {"capture": limited}])
	check(size(limited).startswith("400x"), f"form_window_resize gave {size(limited)}")

	# Out of range: a minimum of 40000, an empty anchor name, a width of 40000 (with the star and
	# without it) raise 53 each and leave the window as it was.
	unchanged = os.path.join(work, "unchanged.png")
	report = run([{"click": "Bad"}, {"capture": unchanged}])
	check(report.get("values", {}).get("Log") == "53;53;53;53;", f"errors logged {report.get('values', {}).get('Log')}")
	check(size(unchanged) == size(before), f"the refused sizes changed the window to {size(unchanged)}")

if failures:
	print("\n".join(failures))
	sys.exit(1)
print("qzform geometry checks passed")
