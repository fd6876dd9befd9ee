#!/usr/bin/env python3
"""qzform listbox --calls and --png: an array list box draws its headers once each and its
cells through the columns' formats and fonts: texts left in the cell inset by 2 pixels, numbers
right and through the numeric format, one row below the other, a password font's cells as
asterisks, a wrapped text cut at the row's bottom; grid lines on each cell's right and bottom
edges, the bottom one a pixel longer without vertical lines; rows alternating their colours by
their place among the rows shown, the empty rows below them too; check boxes, break rows, row styles,
the scroll bars and the footers' fills and grid lines; pictures by their columns' formats, and
the automatic heights they take.

  qzform_listbox_cells_checks.py QZFORM FIXTURES
"""
import json
import os
import subprocess
import sys
import tempfile

import qzform_batch

QZFORM, FIXTURES = sys.argv[1], sys.argv[2]
failures = 0


def check(label, actual, expected):
	global failures
	if actual != expected:
		print(f"FAIL {label}: {actual!r}, expected {expected!r}")
		failures += 1


def unclipped(call):
	"""Whether some of the call's rectangle lies within every clip it was drawn under."""
	left, top, right, bottom = call["args"][:4]
	return all(left < c[2] and c[0] < right and top < c[3] and c[1] < bottom for c in call.get("clip", []))


def drawn(form, *args, values="cells-vars.json"):
	"""The list box's JSON and the form's draw calls, with the arrays of the values file."""
	run = qzform_batch.shared(QZFORM).run("listbox", os.path.join(FIXTURES, form), "lb", "--vars", os.path.join(FIXTURES, values), "--calls", *args,
		text=True)
	if run.returncode != 0:
		print(f"FAIL qzform listbox {form} --calls: exit {run.returncode}: {run.stderr.strip()}")
		sys.exit(1)
	# The list box's JSON, then one draw call a line.
	box, end = json.JSONDecoder().raw_decode(run.stdout)
	return box, [json.loads(line) for line in run.stdout[end:].splitlines() if line.strip()]


with tempfile.TemporaryDirectory() as work:
	png = os.path.join(work, "cells.png")
	box, calls = drawn("cells.json", "--png", png)
	check("rows", box["rows"], 2)
	check("a picture written", os.path.getsize(png) > 0, True)

texts = [c for c in calls if c["op"] == "DrawText"]
shown = [c["text"] for c in texts]
check("headers drawn once each", [t for t in shown if t in ("Name", "Secret", "Amount", "Note")], ["Name", "Secret", "Amount", "Note"])
check("cells in column order", [t for t in shown if t not in ("Name", "Secret", "Amount", "Note")],
	["Ada", "Brian", "****", "**", "1,234.50", "7.00", "A note far", "too long", "ok"])
at = {c["text"]: c["args"] for c in texts}
# The list box is at x 10; its first column's text starts 2 pixels in, its fourth's at 262.
check("text inset", at["Ada"][0], 12.0)
check("fourth column inset", at["ok"][0], 262.0)
# Numbers end at the same right edge: the shorter one starts further right, past the column's left.
check("numbers right-aligned", at["7.00"][0] > at["1,234.50"][0] > 172, True)
check("next row 20 lower", at["Brian"][1] - at["Ada"][1], 20.0)
# The wrapped note's second line is clipped at the row's bottom, the third not drawn.
check("wrapped lines clipped to the row", at["too long"][1] > at["A note far"][1], True)
check("second line's clip ends at the cell", [c["clip"][0][3] for c in texts if c["text"] == "too long"], [46.0])

# Grid lines in the default line colour: the first cell's right edge (x 99, the column being
# 90 wide from x 10) and its bottom (y 46, the row being 20 high from y 27); without vertical
# lines the bottom one reaches the cell's right edge.
lines = [c["args"] for c in calls if c["op"] == "FillRect" and c["color"] == "#aaaaaa"]
check("vertical line", [99.0, 27.0, 100.0, 47.0] in lines, True)
check("horizontal line", [10.0, 46.0, 99.0, 47.0] in lines, True)
_, plain = drawn("cells-novertical.json")
plain_lines = [c["args"] for c in plain if c["op"] == "FillRect" and c["color"] == "#aaaaaa"]
check("no vertical lines", [a for a in plain_lines if a[2] - a[0] == 1], [])
check("horizontal line a pixel longer", [10.0, 46.0, 100.0, 47.0] in plain_lines, True)

# A row the row control array hides takes no room and draws nothing; the rows shown go on
# alternating their colours without it.
_, hidden = drawn("hidden-alternate.json", values="hidden-alternate-vars.json")
fills = [(c["args"][1], c["color"]) for c in hidden if c["op"] == "FillRect" and c["args"][0] == 10.0 and c["args"][2] == 129.0 and c["args"][3] - c["args"][1] > 1]
# The empty rows that fill the list box below the last row go on alternating.
check("alternation past a hidden row", [colour for _, colour in sorted(fills)], ["#ffffff", "#eeeeee"] * 5)
check("the hidden row's text", [c["text"] for c in hidden if c["op"] == "DrawText"], ["Name", "Ada", "Chloe", "Dora", "Emil"])

# Check boxes: a boolean column (from x 10) and a three-state one (from x 110), rows from y 27,
# 20 high. Each box is 12 pixels square, 2 in from the cell's left and centred; a ticked box
# has its mark, a mixed one its bar, a negative three-state value no box; no texts in the cells.
_, ticks = drawn("checks.json", values="checks-values.json")
# Frames are stroked through pixel centres: a 12-pixel box from x to x + 11.5.
boxes = sorted((c["args"][0] - 0.5, c["args"][1] - 0.5) for c in ticks if c["op"] == "FrameRect" and c["args"][2] - c["args"][0] == 11 and c["args"][3] - c["args"][1] == 11)
check("check boxes", boxes, [(12.0, 31.0), (12.0, 51.0), (12.0, 71.0), (112.0, 31.0), (112.0, 71.0)])
marks = [c["args"] for c in ticks if c["op"] == "DrawLine"]
check("one check mark, in the ticked box", bool(marks) and all(12 <= a[0] <= 24 and 51 <= a[1] <= 63 for a in marks), True)
check("the mixed state's bar", [c["args"] for c in ticks if c["op"] == "FillRect" and c["args"][0] == 115.0 and c["args"][3] - c["args"][1] == 2], [[115.0, 76.0, 121.0, 78.0]])
check("check box cells draw no text", [c["text"] for c in ticks if c["op"] == "DrawText"], ["Done", "State", "Name", "one", "two", "three"])

# Cells with lists: each value's text is drawn once, whether the drop-down covers the cell
# (its current item) or is a button beside the value's own text; a boolean's shows its texts.
_, listed = drawn("lists.json", values="lists-values.json")
listed_texts = sorted(c["text"] for c in listed if c["op"] == "DrawText" and c["text"] in ("Apple", "Pear", "Plum", "red", "green", "blue", "Yes", "No", "Low", "Mid", "High"))
check("each listed value drawn once", listed_texts, ["Apple", "High", "Low", "Mid", "No", "Pear", "Plum", "Yes", "Yes", "blue", "green", "red"])

# The hierarchy: break rows x (row 1) and y (row 4) show their box and label; the leaves stand
# 30 pixels in, the second column shows the data rows only, each in its display row.
_, tree = drawn("hierarchy.json", values="hierarchy-values.json")
# Texts by row, then from left to right (the first column's pane may paint before the others).
tree_texts = sorted(((c["text"], c["args"][0], c["args"][1]) for c in tree if c["op"] == "DrawText" and c["text"] not in ("Tree", "Note")), key=lambda t: (t[2], t[1]))
rows_at = {text: (x, y) for text, x, y in tree_texts}
check("break row labels and leaves", [t for t, _, _ in tree_texts], ["x", "1", "one", "2", "two", "y", "3", "three"])
check("a break box per break row", len([c for c in tree if c["op"] == "FillPolygon"]), 2)
check("label beside the box", rows_at["x"][0] > 12 + 16 - 1, True)
check("leaves indented by 30", rows_at["1"][0], 42.0)
verticals = {c["args"][1] for c in tree if c["op"] == "FillRect" and c["args"][2] - c["args"][0] == 1 and c["color"] == "#aaaaaa" and c["args"][1] < 127}
check("no vertical lines on break rows", sorted(verticals), [47.0, 67.0, 107.0])
check("a note in its data row's display row", rows_at["one"][1] == rows_at["1"][1] and rows_at["three"][1] - rows_at["one"][1] == 60.0, True)

# A break row spans the columns: with a first column 40 wide its label goes on across the
# second column (from x 50), drawn after that column's background, so its letters show there
# in the picture; the data rows' notes stay in their own column.
with tempfile.TemporaryDirectory() as work:
	png = os.path.join(work, "narrow.png")
	_, narrow = drawn("hierarchy-narrow.json", "--png", png, values="hierarchy-narrow-values.json")
	label = [c for c in narrow if c["op"] == "DrawText" and c["text"] == "Wolverhampton"]
	check("the break label drawn once", len(label), 1)
	check("the break label's clip past the first column", bool(label) and label[0]["clip"][0][2] > 150, True)

	def darkest(x, y, w, h):
		out = subprocess.run(["convert", png, "-crop", f"{w}x{h}+{x}+{y}", "-colorspace", "gray", "-format", "%[fx:minima]", "info:"], capture_output=True, text=True).stdout
		return float(out or 1)

	# Row 1 (the break row, y 27 to 47) in the second column: the label's letters.
	check("the break label shows over the second column", darkest(52, 29, 60, 16) < 0.5, True)
	# Past the label's end the row is blank.
	check("past the label, the row's background", darkest(200, 29, 100, 16) > 0.8, True)

# Row styles of the list box: row 3's background red in both columns, row 2's text blue.
_, styled = drawn("styles.json", values="styles-vars.json")
red = sorted(c["args"][0] for c in styled if c["op"] == "FillRect" and c["color"] == "#ff0000")
check("row 3 red in each column", red, [10.0, 160.0])
check("row 3 only", {c["args"][1] for c in styled if c["op"] == "FillRect" and c["color"] == "#ff0000"}, {67.0})
blue = [c["text"] for c in styled if c["op"] == "DrawText" and c["color"] == "#0000ff"]
check("row 2's texts blue", blue, ["Brian", "Lima"])

# The vertical scroll bar of a list box 200 by 60 (x 10 to 210, y 10 to 70) over three rows of
# 20 below a 17-pixel header: its track along the right edge below the header piece that
# stands above it (y 27 to 70, 43 pixels), its thumb as long as the share of the rows shown
# (43 of 60: 30.8 pixels), at the top unscrolled and at the bottom scrolled to the end.
for scroll, thumb in ((0, [197.0, 27.0, 208.0, 27.0 + 43.0 * 43.0 / 60.0]), (20, [197.0, 70.0 - 43.0 * 43.0 / 60.0, 208.0, 70.0])):
	_, barred = drawn("styles.json", "--size", "200", "60", "--scroll", "0", str(scroll), values="styles-vars.json")
	check(f"scroll bar track at {scroll}", [c["args"] for c in barred if c["op"] == "FillRect" and c["color"] == "#f0f0f0"], [[195.0, 27.0, 210.0, 70.0]])
	check(f"scroll bar thumb at {scroll}", [c["args"] for c in barred if c["op"] == "FillRect" and c["color"] == "#c2c2c2"], [thumb])
_, fits = drawn("styles.json", values="styles-vars.json")
check("no thumb when every row shows", [c for c in fits if c["op"] == "FillRect" and c["color"] == "#c2c2c2"], [])

# Footers 16 high at the list box's bottom (y 114 to 130: one line of the footer font, 12
# pixels, and margins of 2): each fills with its own colour (the
# first "#ffcc00", the second the grid's white) less its right and top pixels, where its grid
# lines go: the horizontal one along its top, the whole footer long, parting it from the rows.
_, footed = drawn("footers-fill.json")
in_footers = [(c["args"], c["color"]) for c in footed if c["op"] == "FillRect" and c["args"][1] >= 114 and c["args"][2] - c["args"][0] < 200 and unclipped(c)]
check("footer fills", [args for args, color in in_footers if color in ("#ffcc00", "#ffffff")], [[10.0, 115.0, 99.0, 130.0], [100.0, 115.0, 189.0, 130.0]])
check("footer fill colours", [color for args, color in in_footers if color in ("#ffcc00", "#ffffff")], ["#ffcc00", "#ffffff"])
check("footer grid lines", sorted(args for args, color in in_footers if color == "#aaaaaa"),
	[[10.0, 114.0, 100.0, 115.0], [99.0, 114.0, 100.0, 130.0], [100.0, 114.0, 190.0, 115.0], [189.0, 114.0, 190.0, 130.0]])

# Pictures, from a red 20 x 10 picture and a 40 x 40 white one with a blue square from (10, 10)
# to (29, 29): each cell's picture placed by its column's picture format (top left by default,
# scaled to the cell, shrunk to fit and centred, tiled, centred at its own size), clipped to the
# cell one pixel short of its horizontal line, its white showing the row's colour; an empty
# picture draws nothing. Automatic row heights measure a picture by the format: its own height,
# or the height keeping its proportions at the column's width inset by 2, plus 4; scaled and
# tiled pictures leave the default height.
def picture_values(work, values):
	path = os.path.join(work, "pictures-values.json")
	with open(path, "w") as f:
		json.dump({name: {"array": "picture", "values": items} for name, items in values.items()}, f)
	return path


def pixel(path, x, y):
	# The last line: "0,0: (R,G,B,A)  #RRGGBBAA  name".
	out = subprocess.run(["convert", path, "-crop", f"1x1+{x}+{y}", "-depth", "8", "txt:-"], capture_output=True, text=True).stdout.strip().splitlines()
	return out[-1].split("#")[1][:6].lower() if out and "#" in out[-1] else out


with tempfile.TemporaryDirectory() as work:
	red, square = os.path.join(work, "red.png"), os.path.join(work, "box.png")
	subprocess.run(["convert", "-size", "20x10", "xc:red", red], check=True)
	subprocess.run(["convert", "-size", "40x40", "xc:white", "-fill", "blue", "-draw", "rectangle 10,10 29,29", square], check=True)
	png = os.path.join(work, "pictures.png")
	values = picture_values(work, {"picA": [red, square], "picB": [red, None], "picC": [square, square], "picD": [red, red], "picE": [red, square]})
	shown, calls = drawn("pictures.json", "--png", png, values=values)
	check("picture rows", shown["rows"], 2)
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
	# The second row is grey: the square's white shows it, its blue stays; the red stays red.
	check("white shows the row's colour", pixel(png, 12, 49), "eeeeee")
	check("the picture's own colours", (pixel(png, 25, 62), pixel(png, 12, 30)), ("0000ff", "ff0000"))
	check("past the picture, the row's colour", pixel(png, 40, 30), "ffffff")

	# Automatic heights in a column 84 wide (80 inside): the format decides.
	with open(os.path.join(FIXTURES, "pictures-heights.json")) as f:
		description = json.load(f)
	values = picture_values(work, {"picA": [red, square]})
	for label, fmt, expected in (
		("own height, top left", None, [14, 44]),
		("own height, centred", "truncatedCenter", [14, 44]),
		("proportional at 80 wide", "proportionalCenter", [44, 84]),
		("proportional top left", "proportionalTopLeft", [44, 84]),
		("scaled leaves the default", "scaled", [20, 20]),
		("tiled leaves the default", "tiled", [20, 20])):
		column = description["pages"][0]["objects"]["lb"]["columns"][0]
		column.pop("pictureFormat", None)
		if fmt:
			column["pictureFormat"] = fmt
		form = os.path.join(work, "heights.json")
		with open(form, "w") as f:
			json.dump(description, f)
		measured, _ = drawn(form, values=values)
		check(label, [h for _t, h in measured["rowGeometry"]], expected)

print(f"{0 if failures else 1} passed, {failures} failed")
sys.exit(1 if failures else 0)
