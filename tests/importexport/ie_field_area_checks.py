#!/usr/bin/env python3
"""The field area of the editors, played by `qzapp ie dialog` over the shop: dragging the
first row's edge of a fixed-width export 24 pixels right widens its column by the characters
those pixels hold at the preview font's character width, and the file written (read here)
has that column wider by as many characters, the others unchanged; a variable-width drag
changes no column. A width typed in a row's box sets its column, one too wide is refused;
the Delete key removes the selected row from the file. The import preview shows one line per record up to 50,
and scrolls to its 50th by the wheel and its bar. The captured
window shows the rows drawn in the dialog's plug-in area. A new table's column takes the kind
clicked in its row's menu.

  ie_field_area_checks.py QZAPP SHOP
"""
import os
import re
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import qzcontrol  # noqa: E402

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from ieshop import HEADER, dialog as play, seeded_shop, write  # noqa: E402

QZAPP, SHOP = (os.path.realpath(a) for a in sys.argv[1:3])
checks = qzcontrol.Checks()
check = checks.check
# The plug-in area "ExportView" of the form "Export".
AREA_LEFT, AREA_TOP = 360, 130


def pixel(png, x, y):
	"""The pixel's colour as RRGGBB, read by ImageMagick."""
	run = subprocess.run(["convert", png, "-format", f"%[hex:p{{{x},{y}}}]", "info:"], capture_output=True, text=True)
	return run.stdout.strip()[:6].upper()


def main():
	with tempfile.TemporaryDirectory() as work:
		app = seeded_shop(QZAPP, SHOP, work, check)

		fixed = write(os.path.join(work, "fixed.xml"), HEADER + '<settings-import-export table_no="1" all_records="true" format="fixed-text"/>')
		plain = os.path.join(work, "plain.txt")
		report = play(QZAPP, check, work, app, "export", plain, [{"print": {"long": []}}, {"click": "b_OK"}], fixed)
		before = report.get("prints", [{}])[0]
		check(report.get("ok"), f"the fixed-width export without a drag {report}")
		rows = before.get("rows", [])
		check(len(rows) >= 2 and rows[1]["left"] == rows[0]["pixels"], f"rows side by side {rows}")
		char_width = before.get("char width", 0)

		dragged = os.path.join(work, "dragged.txt")
		capture = os.path.join(work, "dragged.png")
		first = rows[0] if rows else {"left": 0, "pixels": 0, "width": 0}
		report = play(QZAPP, check, work, app, "export", dragged, [
			{"drag": [first["left"] + first["pixels"], 5, 24]}, {"print": {"long": []}},
			{"capture": capture}, {"click": "b_OK"}], fixed)
		after = report.get("prints", [{}])[0].get("rows", [])
		# A column of no width set writes its kind's default: a long integer's 11 characters.
		old_chars = first["width"] or 11
		expected = int((int(old_chars * char_width) + 8 + 24 - 8) / char_width) if char_width else -1
		check(after and after[0]["width"] == expected and expected > old_chars, f"dragged 24 px at {char_width}: {old_chars} -> {after[:1]}, wanted {expected}")
		check(report.get("ok"), f"the dragged export {report}")
		with open(plain, "rb") as a, open(dragged, "rb") as b:
			plain_lines, dragged_lines = re.split(rb"\r\n|\r|\n", a.read()), re.split(rb"\r\n|\r|\n", b.read())
		grown = expected - old_chars
		ok = len(plain_lines) == len(dragged_lines) > 1
		for p, d in zip(plain_lines, dragged_lines):
			if p:
				ok = ok and len(d) == len(p) + grown and d[:old_chars] == p[:old_chars] and d[expected:] == p[old_chars:]
		check(ok, f"the file's first column {grown} wider: {plain_lines[:2]} {dragged_lines[:2]}")
		# The rows drawn in the plug-in area: a row's header colour, not the form's.
		colour = pixel(capture, AREA_LEFT + 12, AREA_TOP + 3)
		check(colour in ("E8E8E8", "B5D0F0"), f"the field area's first row in the capture: {colour}")

		# A width typed in the first row's box, through the form's plug-in area: the file's
		# first column is that wide; a width no column may have beeps and changes nothing.
		typed = os.path.join(work, "typed.txt")
		box = first.get("box at", [0, 0])
		report = play(QZAPP, check, work, app, "export", typed, [
			{"press": box}, {"type": "15"}, {"print": {"long": []}}, {"key": "Return"},
			{"press": box}, {"type": "99999\r"}, {"print": {"long": []}}, {"click": "b_OK"}], fixed)
		prints = report.get("prints", [{}, {}])
		check(prints[0].get("edited box") == 1 and prints[0].get("box text") == "15", f"the box edited {prints[0].get('edited box')} {prints[0].get('box text')!r}")
		seen = prints[-1].get("rows", [])
		check(seen and seen[0]["width"] == 15 and prints[-1].get("edited box") == 0, f"the typed width, the too wide one refused {seen[:1]}")
		check(report.get("ok") and not report.get("refused"), f"the typed export {report.get('ok')} {report.get('refused')}")
		with open(typed, "rb") as f:
			typed_lines = [line for line in re.split(rb"\r\n|\r|\n", f.read()) if line]
		ok = len(typed_lines) == len([p for p in plain_lines if p]) > 0
		for p, t in zip([p for p in plain_lines if p], typed_lines):
			ok = ok and len(t) == len(p) + 15 - old_chars and t[15:] == p[old_chars:]
		check(ok, f"the file's first column 15 characters: {typed_lines[:2]}")

		# The Delete key removes the selected row (the second: the rows are 100 pixels wide):
		# the file has one column less.
		text = write(os.path.join(work, "text.xml"), HEADER + '<settings-import-export table_no="1" all_records="true"/>')
		deleted = os.path.join(work, "deleted.txt")
		report = play(QZAPP, check, work, app, "export", deleted, [
			{"print": {"long": []}}, {"press": [110, 5]}, {"key": "Delete"},
			{"print": {"long": []}}, {"click": "b_OK"}], text)
		prints = report.get("prints", [{}, {}])
		was, seen = prints[0].get("rows", []), prints[-1].get("rows", [])
		check(len(was) >= 2 and [r["title"] for r in seen] == [r["title"] for r in was[:1] + was[2:]], f"the Delete key {[r['title'] for r in was]} -> {[r['title'] for r in seen]}")
		with open(deleted, "rb") as f:
			first_line = re.split(rb"\r\n|\r|\n", f.read())[0]
		check(report.get("ok") and first_line.count(b"\t") == len(was) - 2, f"the file's columns after the Delete key: {first_line!r}")

		# A variable-width drag leaves the columns alone.
		report = play(QZAPP, check, work, app, "export", os.path.join(work, "t.txt"), [{"print": {"long": []}}, {"drag": [100, 5, 24]}, {"print": {"long": []}}], text)
		prints = report.get("prints", [{}, {}])
		was, seen = prints[0].get("rows", []), prints[-1].get("rows", [])
		check(seen and seen[0]["pixels"] == 124 and seen[1]["left"] == 124 and [r["width"] for r in seen] == [r["width"] for r in was], f"a variable-width drag {was} {seen}")

		# The import preview: a line per record, 50 at most.
		heights = {}
		for count in (4, 80):
			incoming = write(os.path.join(work, f"in{count}.txt"), "".join(f"name{i}\tmail{i}\r\n" for i in range(count)))
			reading = write(os.path.join(work, "in.xml"), HEADER + '<settings-import-export table_no="1"><text_settings delimiter_field="9" delimiter_record="13 10"/></settings-import-export>')
			report = play(QZAPP, check, work, app, "import", incoming, [{"print": {"long": []}}], reading)
			heights[count] = report.get("prints", [{}])[0].get("preview height", -1)
		check(heights[4] > 0 and heights[80] == heights[4] // 4 * 50, f"preview heights {heights}")

		# An import's preview shows a date column as the language writes a date, never in the
		# value's interchange form.
		incoming = write(os.path.join(work, "dates.txt"), "".join(f"name{i}\t03/0{i}/2027\r\n" for i in range(1, 4)))
		reading = write(os.path.join(work, "in.xml"), HEADER + '<settings-import-export table_no="1"><text_settings delimiter_field="9" delimiter_record="13 10"/></settings-import-export>')
		report = play(QZAPP, check, work, app, "import", incoming, [{"print": {"long": []}}], reading)
		texts = report.get("prints", [{}])[0].get("preview texts", [])
		check(any("03/01" in t for t in texts) and not any("T00:00:00" in t for t in texts), f"the import preview's dates: {texts}")

		# A 60-line import previews 50 lines, more than the area shows: the wheel over the
		# lines scrolls them to the end, where line 50 is the last drawn and the thumb reaches
		# the bar's end; the bar's up arrow then scrolls back a line, its track a page.
		incoming = write(os.path.join(work, "in60.txt"), "".join(f"name{i}\tmail{i}\r\n" for i in range(1, 61)))
		top, end = os.path.join(work, "top.png"), os.path.join(work, "end.png")
		report = play(QZAPP, check, work, app, "import", incoming, [
			{"print": {"long": []}}, {"capture": top}, {"wheel": [100, 200, -30]}, {"print": {"long": []}}, {"capture": end},
			{"print": {"long": []}}], reading)
		prints = report.get("prints", [{}, {}, {}])
		shown, scrolled = prints[0], prints[1]
		bar = shown.get("vertical bar", {})
		texts = scrolled.get("preview texts", [])
		check(shown.get("preview texts", [])[:2] == ["name1", "mail1"] and "name50" not in shown.get("preview texts", []) and bar, f"the top of the preview {shown.get('preview texts', [])[-2:]} {bar}")
		height = shown.get("preview height", 0)
		origin = scrolled.get("vertical origin", -1)
		check(texts[-2:] == ["name50", "mail50"] and "name1" not in texts and not report.get("refused"), f"the end of the preview: {texts[:2]} ... {texts[-2:]} {report.get('refused')}")
		check(origin > 0 and scrolled.get("last line") == 50 and scrolled.get("first line", 0) > 1, f"the lines shown: {scrolled.get('first line')} to {scrolled.get('last line')} (origin {origin} of {height})")
		thumb, rect = scrolled.get("vertical bar", {}).get("thumb", [0] * 4), scrolled.get("vertical bar", {}).get("rect", [0] * 4)
		check(thumb[3] == rect[3] - 12 and bar.get("thumb", [0] * 4)[1] == rect[1] + 12, f"the thumb from the top to the end of the track {bar} {scrolled.get('vertical bar')}")
		check(subprocess.run(["compare", "-metric", "AE", top, end, "null:"], capture_output=True).returncode != 0, "the capture at the end is the capture at the top")
		if rect[2]:
			x = int(rect[0] + rect[2]) // 2
			report = play(QZAPP, check, work, app, "import", incoming, [
				{"wheel": [100, 200, -30]}, {"areaClick": [x, int(rect[1]) + 4]}, {"print": {"long": []}},
				{"areaClick": [x, int(rect[1]) + 16]}, {"print": {"long": []}}], reading)
			origins = [p.get("vertical origin") for p in report.get("prints", [])]
			step = height // 50
			page = scrolled.get("preview view height", 0) - step
			check(origins[:1] == [origin - step] and origins[1:] == [max(0, origin - step - page)], f"the up arrow and the track: {origin} -> {origins} (a line {step}, a page {page})")

		# "Fixed-width text" chosen while scrolled down, for a file whose lines differ in
		# length: refused, the format stays text and the preview keeps its lines, their
		# columns and its origin.
		report = play(QZAPP, check, work, app, "import", incoming, [
			{"wheel": [100, 200, -30]}, {"choose": ["a_Format", 2]}, {"print": {"long": [], "array": ["a_Format"]}}], reading)
		kept = (report.get("prints") or [{}])[0]
		texts = kept.get("preview texts", [])
		check(kept.get("a_Format", {}).get("current") == 1 and kept.get("preview height") == height and len(kept.get("rows", [])) == 2, f"the refused format: {kept.get('a_Format')} {kept.get('preview height')} of {height}, {len(kept.get('rows', []))} rows")
		check(kept.get("vertical origin") == origin and texts[-2:] == ["name50", "mail50"], f"the preview after the refused format: {kept.get('vertical origin')} of {origin}, {texts[-2:]}")

		# "Fixed-width text" chosen for a fixed-width file shorter than the probe's sample:
		# taken, its columns of the widths found, and the run imports them as shown.
		short = write(os.path.join(work, "short.txt"), "Dora      dora@example.com        \nEmil      emil@example.com        \n")
		tabbed = write(os.path.join(work, "tabbed.xml"), HEADER + '<settings-import-export table_no="1"><text_settings delimiter_field="9" delimiter_record="10"/></settings-import-export>')
		report = play(QZAPP, check, work, app, "import", short, [{"choose": ["a_Format", 2]}, {"print": {"long": [], "array": ["a_Format"]}}, {"click": "b_OK"}], tabbed)
		taken = (report.get("prints") or [{}])[0]
		widths = [row.get("width") for row in taken.get("rows", [])]
		check(taken.get("a_Format", {}).get("current") == 2 and widths == [10, 24] and report.get("ok") is True, f"a short fixed-width file: {taken.get('a_Format')} {widths} {report.get('ok')} {report.get('error')}")
		data = os.path.join(os.path.dirname(app), "Shop.QzD")
		rows = subprocess.run(["sqlite3", data, "SELECT f2, f3 FROM t1 WHERE f2 IN ('Dora', 'Emil') ORDER BY f2;"], capture_output=True, text=True).stdout
		check(rows == "Dora|dora@example.com\nEmil|emil@example.com\n", f"the short fixed-width file's rows: {rows!r}")

		# A new table's column given its kind in the row's menu: "Date" clicked makes the
		# second field a date field holding the file's dates (sqlite3 reads both files); a
		# menu without the item asked for is dismissed, the row unchanged.
		made = write(os.path.join(work, "made.txt"), "Word\tWhen\r\nalpha\t2024-03-05\r\nbeta\t2025-11-30\r\n")
		making = write(os.path.join(work, "made.xml"), HEADER + '<settings-import-export create_table="true" table_name="Dated"><text_settings delimiter_field="9" delimiter_record="13 10" with_column_title="true" first_imported_line="2"/></settings-import-export>')
		report = play(QZAPP, check, work, app, "import", made, [{"print": {"long": []}}, {"menu": [2, "Date"]}, {"menu": [1, "Nonsense"]}, {"print": {"long": []}}, {"click": "b_OK"}], making)
		kinds = [[row["kind"] for row in p.get("rows", [])] for p in report.get("prints", [])]
		check(kinds == [[0, 0], [0, 4]] and report.get("refused") == [{"menu": [1, "Nonsense"]}] and report.get("ok") is True, f"the type menu {kinds} {report.get('refused')} {report.get('ok')}")
		structure = subprocess.run(["sqlite3", app, "SELECT f.name, f.kind = (SELECT kind FROM qz_fields WHERE table_number = 1 AND name = 'Since') FROM qz_fields f JOIN qz_tables t ON t.number = f.table_number WHERE t.name = 'Dated' ORDER BY f.number;"], capture_output=True, text=True).stdout
		check(structure == "Word|0\nWhen|1\n", f"the new table's fields: {structure!r}")
		number = subprocess.run(["sqlite3", app, "SELECT number FROM qz_tables WHERE name = 'Dated';"], capture_output=True, text=True).stdout.strip()
		data = os.path.join(os.path.dirname(app), "Shop.QzD")
		rows = subprocess.run(["sqlite3", data, f"SELECT f1, substr(f2, 1, 10) FROM t{number} ORDER BY f1;"], capture_output=True, text=True).stdout
		check(rows == "alpha|2024-03-05\nbeta|2025-11-30\n", f"the new table's rows: {rows!r}")
	return checks.report("ie_field_area_checks")


if __name__ == "__main__":
	sys.exit(main())
