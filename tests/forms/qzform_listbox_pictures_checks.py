#!/usr/bin/env python3
"""qzform listbox --calls and --png over picture arrays: each cell's picture placed by its
column's picture format (top left by default, scaled to the cell, shrunk to fit and centred,
tiled, centred at its own size), clipped to the cell one pixel short of its horizontal line, its
white pixels showing the row's colour; an empty picture draws nothing. Automatic row heights
measure pictures by the format: their own height, or the height keeping their proportions at the
column's width inset by 2, plus 4; scaled and tiled pictures leave the default height.

  qzform_listbox_pictures_checks.py QZFORM FIXTURES
"""
import json
import os
import subprocess
import sys
import tempfile

QZFORM, FIXTURES = sys.argv[1], sys.argv[2]
failures = 0


def check(label, actual, expected):
	global failures
	if actual != expected:
		print(f"FAIL {label}: {actual!r}, expected {expected!r}")
		failures += 1


def listbox(work, form, values, *args):
	"""The list box's JSON and the form's draw calls with the picture arrays of values."""
	path = os.path.join(work, "values.json")
	with open(path, "w") as f:
		json.dump({name: {"array": "picture", "values": items} for name, items in values.items()}, f)
	run = subprocess.run([QZFORM, "listbox", os.path.join(FIXTURES, form), "lb", "--vars", path, "--calls", *args], capture_output=True, text=True)
	if run.returncode != 0:
		print(f"FAIL qzform listbox {form}: exit {run.returncode}: {run.stderr.strip()}")
		sys.exit(1)
	box, end = json.JSONDecoder().raw_decode(run.stdout)
	return box, [json.loads(line) for line in run.stdout[end:].splitlines() if line.strip()]


def pixel(path, x, y):
	# The last line: "0,0: (R,G,B,A)  #RRGGBBAA  name".
	out = subprocess.run(["convert", path, "-crop", f"1x1+{x}+{y}", "-depth", "8", "txt:-"], capture_output=True, text=True).stdout.strip().splitlines()
	return out[-1].split("#")[1][:6].lower() if out and "#" in out[-1] else out


with tempfile.TemporaryDirectory() as work:
	red, box = os.path.join(work, "red.png"), os.path.join(work, "box.png")
	# A red 20 x 10 picture, and a 40 x 40 white one with a blue square from (10, 10) to (29, 29).
	subprocess.run(["convert", "-size", "20x10", "xc:red", red], check=True)
	subprocess.run(["convert", "-size", "40x40", "xc:white", "-fill", "blue", "-draw", "rectangle 10,10 29,29", box], check=True)
	png = os.path.join(work, "cells.png")
	shown, calls = listbox(work, "pictures.json", {"picA": [red, box], "picB": [red, None], "picC": [box, box], "picD": [red, red], "picE": [red, box]}, "--png", png)
	check("rows", shown["rows"], 2)
	images = [c for c in calls if c["op"] == "DrawImage"]
	# Rows from y 27, 20 high, the cell 19 high above its line; columns 60 wide from x 10.
	row1 = {c["clip"][0][0]: c for c in images if c["clip"][0][1] == 27.0}
	for label, left, place in (
		("top left by default", 10.0, [10.0, 27.0, 30.0, 37.0]),
		("scaled to the cell", 70.0, [70.0, 27.0, 130.0, 46.0]),
		("shrunk to 19 and centred", 130.0, [150.5, 27.0, 169.5, 46.0]),
		("centred at its size", 250.0, [270.0, 31.0, 290.0, 41.0])):
		check(label, row1[left]["args"][:4] if left in row1 else None, place)
	check("clipped to the cells above their lines", {(c["clip"][0][1], c["clip"][0][3]) for c in images}, {(27.0, 46.0), (47.0, 66.0)})
	tiles = sorted((c["args"][0], c["args"][1]) for c in images if c["clip"][0][0] == 190.0 and c["clip"][0][1] == 27.0)
	check("tiled three across, two down", tiles, [(x, y) for x in (190.0, 210.0, 230.0) for y in (27.0, 37.0)])
	check("an empty picture draws nothing", [c for c in images if c["clip"][0][0] == 70.0 and c["clip"][0][1] == 47.0], [])
	# The second row is grey: the box's white shows it, its blue stays; the red stays red.
	check("white shows the row's colour", pixel(png, 12, 49), "eeeeee")
	check("the picture's own colours", (pixel(png, 25, 62), pixel(png, 12, 30)), ("0000ff", "ff0000"))
	check("past the picture, the row's colour", pixel(png, 40, 30), "ffffff")

	# Automatic heights in a column 84 wide (80 inside): the format decides.
	for label, fmt, expected in (
		("own height, top left", None, [14, 44]),
		("own height, centred", "truncatedCenter", [14, 44]),
		("proportional at 80 wide", "proportionalCenter", [44, 84]),
		("proportional top left", "proportionalTopLeft", [44, 84]),
		("scaled leaves the default", "scaled", [20, 20]),
		("tiled leaves the default", "tiled", [20, 20])):
		form = os.path.join(work, "heights.json")
		with open(os.path.join(FIXTURES, "pictures-heights.json")) as f:
			description = json.load(f)
		if fmt:
			description["pages"][0]["objects"]["lb"]["columns"][0]["pictureFormat"] = fmt
		with open(form, "w") as f:
			json.dump(description, f)
		measured, _ = listbox(work, form, {"picA": [red, box]})
		check(label, [h for _t, h in measured["rowGeometry"]], expected)

sys.exit(1 if failures else 0)
