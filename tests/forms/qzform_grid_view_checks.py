#!/usr/bin/env python3
"""qzform grid load and new: the grid view a "view" element builds, its settings saved back as
a "view" element that xmllint reads, and a save of the saved file identical to it.

  qzform_grid_view_checks.py QZFORM FIXTURES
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


def grid(*args):
	run = subprocess.run([QZFORM, "grid", *args], capture_output=True, text=True)
	if run.returncode != 0:
		print(f"FAIL qzform grid {' '.join(args)}: exit {run.returncode}: {run.stderr.strip()}")
		sys.exit(1)
	return json.loads(run.stdout)


def xpath(path, expression):
	run = subprocess.run(["xmllint", "--xpath", expression, path], capture_output=True, text=True)
	return run.stdout.strip() if run.returncode == 0 else None


with tempfile.TemporaryDirectory() as work:
	# Without settings: only the filler column, which the count leaves out.
	new_path = os.path.join(work, "new.xml")
	new = grid("new", "--save", new_path)
	for key, expected in [("columns", 0), ("toolkit_columns", 1), ("selection", 3), ("sortable", True)]:
		check(f"new {key}", new["settings"][key], expected)
	check("new saved bag_version", xpath(new_path, "string(/view/@bag_version)"), "1")
	check("new saved columns", xpath(new_path, "string(/view/@columns)"), "1")

	out_path = os.path.join(work, "out.xml")
	again_path = os.path.join(work, "again.xml")
	view = grid("load", os.path.join(FIXTURES, "three-columns.xml"), "--save", out_path)
	columns = view["columns"]
	check("column count", len(columns), 3)
	# name, width, min_width, max_width, events
	for column, (name, width, min_width, max_width, events) in zip(columns, [
			("c1", 10, 10, 32000, []),
			("c2", 32000, 10, 32000, []),
			("c3", 120, 10, 32000, [1, 3])]):
		got = (column["name"], column["width"], column["min_width"], column["max_width"], column["events"])
		check(f"column {name}", got, (name, width, min_width, max_width, events))
	check("header title", columns[0]["header"]["title"], "First")
	check("footer", (columns[2]["footer"]["name"], columns[2]["footer"]["value_kind"]), ("f3", 3))
	check("header icon", columns[0]["header"]["icon"], {"source": 7, "location": 1, "name": "up.png"})
	check("default values", columns[0]["default_values"], "one\rtwo")
	settings = view["settings"]
	check("row height", settings["row_height"], 25)
	check("horizontal line", settings["horizontal_lines"], {"visible": False, "code": 0, "rgba": "#0000FFFF"})
	check("vertical line unset", settings["vertical_lines"]["code"], -1)
	check("back colours", settings["back_color"], {"even": "#FFFFFFFF", "odd": "#FF0000FF"})

	check("saved columns", xpath(out_path, "string(/view/@columns)"), "4")
	check("saved h_grid_ulmo", xpath(out_path, "count(/view/grid/h_grid_ulmo)"), "1")
	check("saved h_grid", xpath(out_path, "count(/view/grid/h_grid)"), "0")
	check("saved width of c2", xpath(out_path, "string(/view/column[2]/@width)"), "32000")
	check("saved script_flags of c3", xpath(out_path, "string(/view/column[3]/language/@script_flags)"), "0101" + "0" * 60)
	reloaded = grid("load", out_path, "--save", again_path)
	check("reloaded columns", reloaded["columns"], columns)
	if subprocess.run(["cmp", out_path, again_path]).returncode != 0:
		print("FAIL the saved view loaded and saved again differs")
		failures += 1

print(f"{failures} failures")
sys.exit(1 if failures else 0)
