#!/usr/bin/env python3
"""The export editor on a display (its own Xvfb, the SDL backend), answered by the mouse:
xdotool drags the first row's edge of a fixed-width export 24 pixels right and clicks "b_OK";
the file written has its first column as many characters wider as the drag gives at the
row font's character width (read here), the others unchanged; before the drag the display
shows the field area as the harness's capture of the same window does. A click in the
second row's width box, "7" typed and Return make the file's second column 7 characters. Rows
wider than the area: a click in the bar along its bottom scrolls them to their end, as the
harness's capture of the same scroll shows them. A press held on a row opens its menu's
window, a short one none. A click in the page list shows the page clicked. A 60-line import's
preview scrolls to its 50th line under wheel notches and back by the bar's arrow and thumb.

  qz_xvfb_run "-screen 0 1600x1200x24" ie_field_area_display_checks.py QZAPP SHOP
"""
import json
import os
import re
import shutil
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
# The plug-in area "ExportView" of the form "Export" and the button "b_OK", in the window.
AREA = (360, 130, 410, 420)
OK_BUTTON = (680 + 45, 566 + 12)
# The page list's first item and the "Options" page's byte order mark box.
PAGE_LIST = (35, 10)
BOM_BOX = (157, 199)


def xdotool(*args):
	return subprocess.run(["xdotool", *map(str, args)], capture_output=True, text=True, check=True).stdout


def area_differs(shown, captured, work):
	"""The pixels of the field area that differ between two window images."""
	crop = f"{AREA[2]}x{AREA[3]}+{AREA[0]}+{AREA[1]}"
	a, b = os.path.join(work, "a.png"), os.path.join(work, "b.png")
	subprocess.run(["convert", shown, "-crop", crop, "+repage", a], check=True)
	subprocess.run(["convert", captured, "-crop", crop, "+repage", b], check=True)
	run = subprocess.run(["compare", "-metric", "AE", a, b, "null:"], capture_output=True, text=True)
	return run.stderr.strip()


def lines(path):
	with open(path, "rb") as f:
		return [line for line in re.split(rb"\r\n|\r|\n", f.read()) if line]


def on_display(work, app, out_path, settings, steps, hand, direction="export"):
	"""The editor (the export's, or the import's of out_path) on the display after the steps,
	left to the mouse once drawn: hand (window, x, y) plays on it, then "b_OK" is clicked. The
	editor's output, errors and exit status."""
	title = "^" + direction.capitalize() + "$"
	ready = os.path.join(work, "ready")
	if os.path.exists(ready):
		os.remove(ready)
	script = write(os.path.join(work, "display.json"), json.dumps(steps + [{"awaitUser": ready}]))
	# The display's libraries (SDL, D-Bus) keep process-wide blocks to the end, as the other
	# display checks say to the leak checker.
	env = dict(os.environ, QZ_DISPLAY="sdl", ASAN_OPTIONS=os.environ.get("ASAN_OPTIONS", "") + ":detect_leaks=0")
	editor = subprocess.Popen([QZAPP, "ie", "dialog", app, direction, out_path, "--settings", settings, "--script", script], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
	try:
		while not os.path.exists(ready) and editor.poll() is None:
			subprocess.run(["xdotool", "search", "--sync", "--name", title], capture_output=True, timeout=60)
		window = xdotool("search", "--sync", "--name", title).split()[0]
		geometry = dict(re.findall(r"(\w+)=(\d+)", xdotool("getwindowgeometry", "--shell", window)))
		x, y = int(geometry["X"]), int(geometry["Y"])
		hand(window, x, y)
		xdotool("mousemove", "--sync", x + OK_BUTTON[0], y + OK_BUTTON[1])
		xdotool("click", "1")
		out, err = editor.communicate(timeout=60)
	finally:
		if editor.poll() is None:
			editor.kill()
			editor.wait()
	return out, err, editor.returncode


def main():
	if not all(shutil.which(tool) for tool in ("xdotool", "import", "compare")):
		print("ie_field_area_display_checks: xdotool or imagemagick is missing")
		return 0
	with tempfile.TemporaryDirectory() as work:
		app = seeded_shop(QZAPP, SHOP, work, check)
		fixed = write(os.path.join(work, "fixed.xml"), HEADER + '<settings-import-export table_no="1" all_records="true" format="fixed-text"/>')
		plain = os.path.join(work, "plain.txt")
		before = play(QZAPP, check, work, app, "export", plain, [{"print": {"long": []}}, {"click": "b_OK"}], fixed).get("prints", [{}])[0]
		first = before.get("rows", [{}])[0]
		char_width = before.get("char width", 0)

		# The editor shown and left to the mouse once drawn.
		dragged = os.path.join(work, "dragged.txt")
		captured = os.path.join(work, "captured.png")

		def drag(window, x, y):
			# The display shows what the capture shows, once it is painted.
			shown = os.path.join(work, "shown.png")
			differs = None
			for _ in range(100):
				subprocess.run(["import", "-window", window, shown], check=True)
				differs = area_differs(shown, captured, work)
				if differs == "0":
					break
			check(differs == "0", f"the field area on the display differs from the capture by {differs} pixels")
			edge = (x + AREA[0] + first.get("left", 0) + first.get("pixels", 0), y + AREA[1] + 5)
			xdotool("mousemove", "--sync", *edge)
			xdotool("mousedown", "1")
			xdotool("mousemove", "--sync", edge[0] + 12, edge[1])
			xdotool("mousemove", "--sync", edge[0] + 24, edge[1])
			xdotool("mouseup", "1")

		out, err, code = on_display(work, app, dragged, fixed, [{"capture": captured}], drag)
		check(code == 0 and '"accepted": true' in out, f"the editor was not accepted: {err[-400:]}")
		old_chars = first.get("width") or 11
		expected = int((int(old_chars * char_width) + 8 + 24 - 8) / char_width) if char_width else -1
		grown = expected - old_chars
		ok = os.path.exists(dragged) and grown > 0 and len(lines(plain)) == len(lines(dragged)) > 0
		for p, d in zip(lines(plain), lines(dragged) if os.path.exists(dragged) else []):
			ok = ok and len(d) == len(p) + grown and d[:old_chars] == p[:old_chars] and d[expected:] == p[old_chars:]
		check(ok, f"the first column {grown} characters wider at {char_width} px: {lines(plain)[:1]} {lines(dragged)[:1] if os.path.exists(dragged) else None}")

		# A width typed in the second row's box: a click in it, the digits and Return.
		second = before.get("rows", [{}, {}])[1]
		typed = os.path.join(work, "typed.txt")

		def type_width(window, x, y):
			box = second.get("box at", [0, 0])
			xdotool("mousemove", "--sync", x + AREA[0] + box[0], y + AREA[1] + box[1])
			xdotool("click", "1")
			xdotool("type", "7")
			xdotool("key", "Return")

		out, err, code = on_display(work, app, typed, fixed, [], type_width)
		check(code == 0 and '"accepted": true' in out, f"the typed editor was not accepted: {err[-400:]}")
		old_second = second.get("chars", 0)
		ok = os.path.exists(typed) and old_second > 0 and len(lines(plain)) == len(lines(typed)) > 0
		for p, t in zip(lines(plain), lines(typed) if os.path.exists(typed) else []):
			ok = ok and len(t) == len(p) + 7 - old_second and t[:old_chars] == p[:old_chars] and t[old_chars + 7:] == p[old_chars + old_second:]
		check(ok and old_second != 7, f"the second column 7 characters, was {old_second}: {lines(plain)[:1]} {lines(typed)[:1] if os.path.exists(typed) else None}")

		# Rows wider than the area: a click in the bar along its bottom, right of the thumb (left
		# of the bar's arrow), scrolls the rows and the preview to their end, as the harness's
		# scroll step shows them.
		text = write(os.path.join(work, "text.xml"), HEADER + '<settings-import-export table_no="1" all_records="true"/>')
		unscrolled = os.path.join(work, "unscrolled.png")
		scrolled = os.path.join(work, "scrolled.png")

		def page(window, x, y):
			shown = os.path.join(work, "shown.png")
			for wanted, act in ((unscrolled, True), (scrolled, False)):
				differs = None
				for _ in range(100):
					subprocess.run(["import", "-window", window, shown], check=True)
					differs = area_differs(shown, wanted, work)
					if differs == "0":
						break
				check(differs == "0", f"the field area on the display differs from {os.path.basename(wanted)} by {differs} pixels")
				if act:
					xdotool("mousemove", "--sync", x + AREA[0] + AREA[2] - 12 - 5, y + AREA[1] + AREA[3] - 5)
					xdotool("click", "1")

		paged = os.path.join(work, "paged.txt")
		steps = [{"capture": unscrolled}, {"scroll": 100000}, {"print": {"long": []}}, {"capture": scrolled}, {"scroll": 0}]
		out, err, code = on_display(work, app, paged, text, steps, page)
		check(code == 0 and '"accepted": true' in out, f"the paged editor was not accepted: {err[-400:]}")
		origin = (json.loads(out).get("prints") or [{}])[0].get("scroll origin", 0) if code == 0 else 0
		check(origin > 0 and area_differs(unscrolled, scrolled, work) != "0", f"the rows scrolled by {origin} pixels")

		# A press held on the second row opens its field menu, a window over the editor with
		# the fields to choose; a short click opens none. Escape closes the menu.
		def menus_after(window, x, y, hold):
			row = (x + AREA[0] + second.get("left", 0) + 30, y + AREA[1] + 8)
			before = set(xdotool("search", "--onlyvisible", "--name", "").split())
			xdotool("mousemove", "--sync", *row)
			xdotool("mousedown", "1")
			if not hold:
				xdotool("mouseup", "1")
			subprocess.run(["sleep", "0.8"])
			shown = [xdotool("getwindowname", w).strip() for w in xdotool("search", "--onlyvisible", "--name", "").split() if w not in before]
			if hold:
				xdotool("mouseup", "1")
			if shown:
				xdotool("key", "Escape")
			return shown

		held = {}

		def press(window, x, y):
			held["short"] = menus_after(window, x, y, False)
			held["long"] = menus_after(window, x, y, True)

		pressed = os.path.join(work, "pressed.txt")
		out, err, code = on_display(work, app, pressed, fixed, [], press)
		check(code == 0 and '"accepted": true' in out, f"the pressed editor was not accepted: {err[-400:]}")
		check(not held.get("short") and len(held.get("long") or []) == 1, f"the windows a short and a long press opened: {held}")

		# A click on "Options" in the page list shows that page: a click on its byte order
		# mark box then clears it, and the file is written without one.
		def options_page(window, x, y):
			xdotool("mousemove", "--sync", x + PAGE_LIST[0], y + PAGE_LIST[1] + 28)
			xdotool("click", "1")
			xdotool("mousemove", "--sync", x + BOM_BOX[0], y + BOM_BOX[1])
			xdotool("click", "1")

		unmarked = os.path.join(work, "unmarked.txt")
		out, err, code = on_display(work, app, unmarked, text, [], options_page)
		check(code == 0 and '"accepted": true' in out, f"the options editor was not accepted: {err[-400:]}")
		first_line = lines(unmarked)[0] if os.path.exists(unmarked) else b""
		check(first_line.startswith(b"1\tAda") and 'bom="false"' in json.loads(out).get("settings", ""), f"the options page's box left the mark: {first_line[:12]}")

		# A 60-line import previews 50 lines, more than the area shows: wheel notches over the
		# lines scroll them to the end, the bar's up arrow back a line, its thumb dragged to the
		# top back to the first line; at each step the display shows what the harness's capture
		# of the same step shows.
		incoming = write(os.path.join(work, "in60.txt"), "".join(f"name{i}\tmail{i}\r\n" for i in range(1, 61)))
		reading = write(os.path.join(work, "in.xml"), HEADER + '<settings-import-export table_no="1"><text_settings delimiter_field="9" delimiter_record="13 10"/></settings-import-export>')
		geometry = play(QZAPP, check, work, app, "import", incoming, [{"wheel": [100, 200, -30]}, {"print": {"long": []}}], reading).get("prints", [{}])[0]
		bar = geometry.get("vertical bar", {"rect": [0] * 4, "thumb": [0] * 4})
		check(geometry.get("last line") == 50 and bar["rect"][2] > 0, f"the harness's end of the preview: {geometry.get('last line')} {bar}")
		bar_x = int(bar["rect"][0] + bar["rect"][2]) // 2
		top, end, back = (os.path.join(work, f"{n}.png") for n in ("top", "end", "back"))
		steps = [{"capture": top}, {"wheel": [100, 200, -30]}, {"capture": end}, {"areaClick": [bar_x, int(bar["rect"][1]) + 4]}, {"capture": back}, {"wheel": [100, 200, 100]}]

		def same_as(window, wanted):
			shown = os.path.join(work, "shown.png")
			differs = None
			for _ in range(100):
				subprocess.run(["import", "-window", window, shown], check=True)
				differs = area_differs(shown, wanted, work)
				if differs == "0":
					break
			check(differs == "0", f"the preview on the display differs from {os.path.basename(wanted)} by {differs} pixels")

		def scroll_lines(window, x, y):
			same_as(window, top)
			xdotool("mousemove", "--sync", x + AREA[0] + 100, y + AREA[1] + 200)
			xdotool("click", "--repeat", "12", "--delay", "30", "5")
			same_as(window, end)
			xdotool("mousemove", "--sync", x + AREA[0] + bar_x, y + AREA[1] + int(bar["rect"][1]) + 4)
			xdotool("click", "1")
			same_as(window, back)
			thumb = bar["thumb"]
			grip = (x + AREA[0] + bar_x, y + AREA[1] + int(thumb[1] + thumb[3]) // 2)
			xdotool("mousemove", "--sync", *grip)
			xdotool("mousedown", "1")
			xdotool("mousemove", "--sync", grip[0], grip[1] - 150)
			xdotool("mousemove", "--sync", grip[0], grip[1] - 400)
			xdotool("mouseup", "1")
			same_as(window, top)

		out, err, code = on_display(work, app, incoming, reading, steps, scroll_lines, "import")
		check(code == 0 and '"accepted": true' in out, f"the scrolled import was not accepted: {err[-400:]}")
		check(subprocess.run(["compare", "-metric", "AE", top, end, "null:"], capture_output=True).returncode != 0, "the capture at the end is the capture at the top")
	return checks.report("ie_field_area_display_checks")


if __name__ == "__main__":
	sys.exit(main())
