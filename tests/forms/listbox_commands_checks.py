#!/usr/bin/env python3
"""The list box commands from a dialog form's methods, as qzform run --dialog runs them (the
Boxes fixture: an array list box of three columns over five rows and a record list box).
Columns inserted at 0 and past the last, a name the form already has refused with -10534 and
nothing inserted, a copy named from its model's footer, a move recorded and a deletion cut at
the last column; widths held within their limits (the limits kept only when both are given),
header and footer heights, locked columns held within the columns, fixed columns, grid lines and
their colours (-1 a colour code); footer calculations read back as set, refused by a column's
kind with 18; rows inserted, deleted and selected with their arrays, row heights in pixels and
lines, the automatic heights' limits; sorts that move every array and the selection along, a
refused sort leaving the rows, a styled-text column sorted by its plain text; the columns, headers and footers designated by name for the form object commands; the columns described in arrays and a column's cell displayer as an object; cell rectangles, the cell at a point and its description; row property arrays; the printing state; formula columns; the record list box's table and selection; and the neutral
results of a designation that matches no list box; the last row a drag moved.

  listbox_commands_checks.py QZAPP QZFORM FIXTURE
"""
import json
import os
import subprocess
import sys
import tempfile

import qzform_batch

QZAPP, QZFORM, FIXTURE = sys.argv[1], sys.argv[2], sys.argv[3]
failures = []


def check(condition, message):
	if not condition:
		failures.append(message)


def log_of(work, app, button, before=(), form="Forms/Boxes.json"):
	script = os.path.join(work, "script.json")
	with open(script, "w") as out:
		json.dump([*before, {"click": button}], out)
	result = qzform_batch.shared(QZFORM).run("run", "--app", app, "--dialog", form, script, text=True)
	check(result.returncode == 0, f"{button}: run exited {result.returncode}: {result.stderr}")
	lines = [json.loads(line) for line in result.stdout.splitlines() if line.startswith("{")]
	return (lines[-1] if lines else {}).get("values", {}).get("Log")


with tempfile.TemporaryDirectory() as work:
	built = subprocess.run([QZAPP, "build", FIXTURE, work], capture_output=True, text=True)
	if built.returncode != 0:
		print(built.stderr)
		sys.exit(1)
	app = os.path.join(work, "Boxes.qzbase", "Boxes.QzB")

	for button, expected in [
		# 5 columns, first and last; two refusals insert nothing; the copy's footer takes the
		# next free number of its model's; the move from 1 to the last place (99 held at 6); a
		# count past the columns deletes to the last one; position 0 deletes nothing.
		("Cols", "5 cFirst c1 cLast 15;E-10534 E-10534 5;cCopy f4 6;cCopy 1 6;1 cFirst;1;"),
		# 50 below the minimum 80 gives 80, the limits as they were; 300 above 200 gives 200
		# with both limits kept; the list box sets every column and has no width of its own.
		# 10 locked columns of 3 are held below the column count.
		("Sizes", "80 0 32000 200 40 200 70 0;30 2;2 1 1 2;False True -1 16711680;"),
		("Feet", "1 2 3 4 5 6 7 8 9 ;E18 1;4 4 0;"),
		("Src", "-1 Chosen Marked;1 [] Marked;-1 [][];"),
		("Sort", "N5N1 50 C1 TrueFalse;N5 5010;N4N2N5N3N1;N4N1;"),
		# The selected row moves with the rows inserted and deleted before it, and a sort keeps
		# it selected.
		("Moved", "FalseTrue N2 True N2;"),
		("None", "0 0 0 0 0 0 0 0 0 1 -1 [] 3;"),
		# Selection mode 2 (multiple) then 1; headers refused 2 stay shown; a column's maximum
		# width set, its neighbour's kept; 40 unknown; a record list box's input form; no list
		# box: an empty text and -1.
		("Numbers", "2 1 1 150 32000 -1 Entry [] -1;"),
		# Three columns (c3 hidden), pointers to the columns' arrays, the four row property
		# arrays; without footer arrays those are left; no list box empties every array.
		("Desc", "3 c2 h3 f1 3 TrueFalse 4 30 1;3 3 1;0 0 1;DejaVu Sans True undefined;"),
		# Row property arrays: styles and font colours of the list box, background colours of
		# c2, each element written and read back; a row past the array is neither (-255), nor
		# is an array never bound; the pointer back to the styles; a header has no array; the
		# row heights array gives row 2 its 45 pixels, the others the default.
		# A row's height set by code goes to the heights array too. Asked for the default, a
		# list box without a background array answers its alternating colours (the second
		# row's fill, the first's automatic code), a column its own array.
		# A row inserted at the top moves every row's style, background and height down
		# with its row; the new row has none (-255) and the default height.
		("Props", "1 255 65280 3;1 255 65280 -255 -255 -255;15658734 -2 65280;1 True True;45 20;33 33;-255 1 -255 65280 0 33 33;"),
		# Nothing printed yet: the last printed row has not reached the rows, 0 rows printed; a
		# boolean into a number or a number into a text is refused (OK 0, nothing written); an
		# unknown selector or no list box writes nothing with OK 1.
		("Print", "False 1 0 1 7 0 x 0 7 1 7 1;"),
		# Formula columns of the record list box, first and past the last; a header name the
		# form has refused; each column's formula or field as text (a header, or an array list
		# box's column, has none); a new formula replaces the column's data, an array list
		# box's column keeps its own.
		("Formulas", "E-10534 3 rCalc r1 rField fField;[People]ID*2 [People]ID [];[People]ID+1 [People]ID;[People]ID*3;"),
	]:
		got = log_of(work, app, button)
		check(got == expected, f"{button}: {got!r}, expected {expected!r}")

	# A styled-text column sorts by its plain text (a, b, c: rows 2, 1, 3) and keeps its markup.
	got = log_of(work, app, "Sort", form="Forms/Styled.json")
	check(got == '213 <span style="color:#FF0000">b</span>;312;', f"styled sort: {got!r}")

	# Parts designated by name for the form object commands: "Col@" matches two columns and a
	# header and sets those three only; the kinds of a column, header, footer and the list box;
	# a title set on one header; a header's style bits (bold and underline), its column's kept;
	# the list box's font goes to every part; nothing matched reads 0; alignments of a column
	# and a header, the others automatic; colours of a column and a footer (its odd rows taking
	# the even colour), a header's background the default white.
	styled = subprocess.run([QZAPP, "styles", app, "add", "Title", "--font", "DejaVu Serif", "--size", "18", "--face", "1"], capture_output=True, text=True)
	check(styled.returncode == 0, f"styles add: {styled.stdout} {styled.stderr}")
	got = log_of(work, app, "Parts", form="Forms/Parts.json")
	parts = (got or "").split(";")
	check(";".join(parts[:8]) == "17 17 17 10 10;9 8 10 7;Total Name;5 0;11 11 11 11;0 0;4 1 3 1;255 65280 16711680 16776960 255 255 16777215", f"designated parts: {got!r}")
	# Best sizes: the list box as wide as its columns, each as wide as the widest of its cells,
	# header and footer (the parts rounded up one by one), as high as its header, footer and
	# five rows of 20; the maximum given cuts the width; a longer header title is wider; every
	# footer measures the same sample text.
	try:
		sizes = parts[8].split(" ")
		width, height, limited = (int(v) for v in sizes[:3])
		measured = [tuple(int(v) for v in size.split("x")) for size in sizes[3:]]
		columns = [max(w for w, _ in measured[i:i + 3]) for i in (0, 3, 6)]
		header_height, footer_height = measured[1][1], measured[2][1]
		check(sum(columns) - 3 <= width <= sum(columns), f"list box best width {width} against {columns}")
		check(height == header_height + footer_height + 5 * 20, f"list box best height {height}: {sizes}")
		check(limited == 100, f"best width within 100: {limited}")
		check(measured[7][0] > measured[1][0] > 4 and measured[2] == measured[5] == measured[8], f"part best sizes {sizes}")
	except (IndexError, ValueError):
		check(False, f"best sizes {got!r}")
	# Entry settings of one column, then of the list box (its last column's flag); an entry
	# filter on one column; the pointers of a column's array (element 2 is 20) and a header's
	# variable, none for a name matching nothing; a choice list on the two columns "Col@"
	# names and an excluded list on c3 alone; help tips of a header and a footer, not of the
	# other header.
	check(parts[9:14] == ["False True True False", "&9 []", "20 vAgeHeader False", "Towns Towns [] Towns True", "The total [] Sums"], f"designated entry settings: {parts[9:14]!r}")
	# Display formats by the column's value kind: a number's numeric format, a text's alpha
	# format.
	check(parts[14:15] == ["###0.00 (###)"], f"designated formats: {parts[14:15]!r}")
	# A style sheet gives a header its font but no style sheet of its own; a column keeps both,
	# the other column neither; the automatic style replaces the sheet.
	# Rectangles: the list box's; its second column (90 pixels from its left, 70 wide) over the
	# cells' pane, between its header band at the top and its footer band at the bottom.
	try:
		box, column, header, footer = (tuple(int(v) for v in parts[16].split(" ")[i:i + 4]) for i in (0, 4, 8, 12))
		check(box == (10, 10, 390, 150), f"list box rectangle {box}")
		check(column[0] == header[0] == footer[0] == 100 and column[2] == header[2] == footer[2] == 170, f"column rectangles {parts[16]!r}")
		check(header[1] == 10 and header[3] == column[1] < column[3] == footer[1] < footer[3] == 150, f"band rectangles {parts[16]!r}")
	except (IndexError, ValueError):
		check(False, f"rectangles {got!r}")
	# The descriptions of a header and of a column, not of the list box.
	try:
		decoder = json.JSONDecoder()
		header_desc, end = decoder.raw_decode(parts[17])
		column_desc, _ = decoder.raw_decode(parts[17][end:].lstrip())
		check(header_desc.get("name") == "Header2" and header_desc.get("text") == "Total" and header_desc.get("tooltip") == "The total", f"header description {header_desc}")
		check(column_desc.get("name") == "c3" and column_desc.get("dataSource") == "arrCities" and "Paris" in json.dumps(column_desc.get("excludedList")), f"column description {column_desc}")
	except (IndexError, ValueError):
		check(False, f"descriptions {got!r}")
	check(parts[15:16] == ["[] DejaVu Serif 18 Title DejaVu Serif 18 1 DejaVu Sans __automatic__"], f"designated style sheets: {parts[15:16]!r}")
	# A header title of 600 characters keeps 512.
	check(parts[18:19] == ["512"], f"a long header title: {parts[18:19]!r}")

	# Parts designated by their variables: a column by its array (the other column keeps its
	# 10, the font read back through the same array), a header by its variable, and a column
	# hidden through its array, the other columns shown. A column and a header named take
	# other variables (object_variable_set), the other column keeping its array.
	got = log_of(work, app, "Pointers", form="Forms/Parts.json")
	check(got == "13 10 13;15 13;False True False;77 3 vOtherHeader N2;", f"parts designated by variable: {got!r}")

	# The last row move: none before a drag; row 2 dragged onto the lower half of row 4 (rows
	# 20 high below a header of 20, the list box at (10, 10)) goes to 4.
	got = log_of(work, app, "LastMove")
	check(got == "0 0 N2 N4;", f"LastMove before a drag: {got!r}")
	got = log_of(work, app, "LastMove", [{"drag": [[50, 60], [50, 66], [50, 85], [50, 105]]}])
	check(got == "2 4 N3 N2;", f"LastMove after row 2 dragged to 4: {got!r}")

	# Rows: the heights in pixels from lines follow (H + S) * n - S + 4, so the pixels of 1, 2
	# and 3 lines step by the same H + S.
	rows = log_of(work, app, "Rows") or ""
	parts = rows.split(";")
	check(parts[:3] == ["6 N1 1 8 8 8", "5 N4 1 0 0 5", "TrueTrue FalseTrue FalseTrue"], f"rows {rows!r}")
	try:
		heights = parts[3].split(" ")
		limits = parts[4].split(" ")
		one, two_lines, two = int(heights[2]), int(heights[3]), int(heights[4])
		three, three_lines, maximum, other = (int(v) for v in limits)
		check(heights[:2] == ["25", "25"], f"default row height {parts[3]!r}")
		check(two_lines == 2 and three_lines == 3 and maximum == 90 and other == 0, f"limits {parts[4]!r}")
		check(two - one == three - two and two - one > 0, f"lines to pixels {one} {two} {three}")
	except (IndexError, ValueError):
		check(False, f"heights {rows!r}")

	# Cells: the list box at (10, 10), columns 100 and 80 wide; row 3 of column 2 lies below
	# the headers and two rows; the point 5 pixels inside it finds that cell and a pointer to
	# its column's array (element 3 is 30); a point outside finds none; after a row is selected
	# the current cell is that row, no column; a column past the last has no rectangle.
	cells = (log_of(work, app, "Cells") or "").split(";")
	try:
		header, row, left, top, right, bottom = (int(v) for v in cells[0].split(" "))
		check((left, top, right, bottom) == (110, 10 + header + 2 * row, 190, 10 + header + 3 * row), f"cell rectangle {cells[0]!r}")
		check(cells[1:4] == ["2 3 30 0 0", "0 4 True 0 0 0 0", ""], f"cells {cells!r}")
	except ValueError:
		check(False, f"cells {cells!r}")

	# The point 5 pixels inside that cell: the cell, its row and rectangles in form coordinates;
	# the row spans the cells' panes, which start below the headers and end within the list box;
	# a point outside the cells gives no cell and empty rectangles.
	point = (log_of(work, app, "Point") or "").split(";")
	try:
		values = [int(v) for v in point[0].split(" ")]
		check(values[:4] == [2, 3, 115, 72] and values[4:8] == [left, top, right, bottom], f"point cell {point[0]!r}")
		row_left, row_top, row_right, grid_left, grid_top, grid_right, grid_bottom = values[8:]
		check((row_left, row_top, grid_left, grid_top) == (10, top, 10, 10 + header), f"point panes {point[0]!r}")
		check(row_right == grid_right and right < grid_right <= 340 and bottom < grid_bottom <= 160, f"point panes {point[0]!r}")
		check(point[1:] == [f"0 0 0 {10 + header}", ""], f"point outside {point!r}")
	except (ValueError, NameError):
		check(False, f"point {point!r}")

if failures:
	for failure in failures:
		print("FAIL", failure)
	sys.exit(1)
print("listbox commands: all checks passed")
