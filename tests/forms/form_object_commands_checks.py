#!/usr/bin/env python3
"""The form object commands from a dialog form's methods, as qzform run --dialog runs it (the
Objects fixture): the language's type codes and an object's description; titles, fonts, colours,
alignments, resizing, corner radius (kept between 0 and half the smaller side), orientation,
placeholder, focus ring and border read back as set; enabled, visible, events (replaced, added,
removed; 60 ignored), three states, actions, entry filter and enterable states, shortcuts,
multiline, context menu, drag and drop and entry limits; a button given the "cancel" action
cancels the dialog, a number below the minimum keeps the focus, an input given another variable
types into it; coordinates set
and read in window coordinates (a right left of the left put in order), the bounds of several
objects and of none, best sizes (a maximum of 10 gives 10, a negative maximum is no limit, a
subform none); the hierarchical list scrolled to its 12th row and kept there by -1; a disabled b1 takes no click, enabled again it does; help tips, print frames, styled text and
scroll bars; the filter keeps only digits; a focus request and a
text selection are carried out after the method; the text being typed during onAfterKeystroke;
the context menu's "selectAll"; rr's new colours and in1's placeholder as drawn; "%password" bullets, three-state
cycles, lists by name and reference, keyboard languages, indicator modes, vertical alignment (drawn), styles, display
formats and legacy colour codes.

  form_object_commands_checks.py QZAPP QZFORM FIXTURE
"""
import json
import os
import struct
import subprocess
import sys
import tempfile
import zlib

QZAPP, QZFORM, FIXTURE = sys.argv[1], sys.argv[2], sys.argv[3]
failures = []


def check(condition, message):
	if not condition:
		failures.append(message)


def run(work, app, steps):
	script = os.path.join(work, "script.json")
	with open(script, "w") as out:
		json.dump(steps, out)
	result = subprocess.run([QZFORM, "run", "--app", app, "--dialog", "Forms/Objects.json", script], capture_output=True, text=True)
	check(result.returncode == 0, f"run exited {result.returncode}: {result.stderr}")
	lines = [json.loads(line) for line in result.stdout.splitlines() if line.startswith("{")]
	return lines[-1] if lines else {}


def log(end):
	return end.get("values", {}).get("Log")


def read_png(path):
	"""Width, height and rows of RGB(A) pixels of an 8-bit PNG without interlace."""
	with open(path, "rb") as f:
		data = f.read()
	pos, idat, width, height, channels = 8, b"", 0, 0, 4
	while pos < len(data):
		length, kind = struct.unpack(">I4s", data[pos:pos + 8])
		body = data[pos + 8:pos + 8 + length]
		if kind == b"IHDR":
			width, height, _, colour = struct.unpack(">IIBB", body[:10])
			channels = 4 if colour == 6 else 3
		elif kind == b"IDAT":
			idat += body
		pos += 12 + length
	raw = zlib.decompress(idat)
	stride = width * channels
	rows, previous = [], bytearray(stride)
	for y in range(height):
		kind = raw[y * (stride + 1)]
		line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
		for x in range(stride):
			left = line[x - channels] if x >= channels else 0
			up = previous[x]
			corner = previous[x - channels] if x >= channels else 0
			if kind == 1:
				line[x] = (line[x] + left) & 255
			elif kind == 2:
				line[x] = (line[x] + up) & 255
			elif kind == 3:
				line[x] = (line[x] + (left + up) // 2) & 255
			elif kind == 4:
				p = left + up - corner
				pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
				line[x] = (line[x] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
		rows.append(line)
		previous = line
	return width, height, rows, channels


def pixel(png, x, y):
	_, _, rows, channels = png
	return tuple(rows[y][x * channels:x * channels + 3])


with tempfile.TemporaryDirectory() as work:
	built = subprocess.run([QZAPP, "build", FIXTURE, work], capture_output=True, text=True)
	if built.returncode != 0:
		print(built.stderr)
		sys.exit(1)
	app = os.path.join(work, "Objects.qzbase", "Objects.QzB")
	# One style sheet beside the default one.
	styled = subprocess.run([QZAPP, "styles", app, "add", "Title", "--font", "DejaVu Serif", "--size", "18", "--face", "1"], capture_output=True, text=True)
	check(styled.returncode == 0 and styled.stdout == "1\n", f"styles add: {styled.stdout} {styled.stderr}")

	end = run(work, app, [{"click": "Types"}])
	check(log(end) == "1 3 25 30 33 32 12 39 0;input in1", f"types {log(end)}")

	end = run(work, app, [{"click": "Looks"}])
	check(log(end) == "X X;[] True;0 1;16711680 65280 65280;3 0 0 1 3;2 2;0 20 12 0;0 90;Name True 2;",
		f"appearance {log(end)}")

	end = run(work, app, [{"click": "Entry"}])
	check(log(end) == "False False True;2:1,4 3 2:4,13;False True False;[] 0;&9 False True;", f"entry {log(end)}")

	# The filter keeps only digits of what is typed.
	end = run(work, app, [{"click": "Entry"}, {"click": "in1"}, {"text": "a1b2"}, {"key": "Tab"}])
	check(end.get("values", {}).get("in1") == "12", f"filtered entry {end.get('values')}")

	# A check box given three states cycles through 1, 2 and back to 0.
	states = [run(work, app, [{"click": "Entry"}] + [{"click": "cb"}] * n).get("values", {}).get("cb") for n in (1, 2, 3)]
	check(states == [1, 2, 0], f"three states {states}")

	# b1 disabled takes no click; enabled again it does.
	end = run(work, app, [{"click": "Entry"}, {"click": "b1"}])
	check("b1;" not in log(end), f"a disabled b1 clicked: {log(end)}")
	end = run(work, app, [{"click": "Off"}, {"click": "b1"}])
	check(log(end) == "False;", f"button_disable {log(end)}")
	end = run(work, app, [{"click": "Off"}, {"click": "On"}, {"click": "b1"}])
	check(log(end) == "False;True;b1;", f"button_enable {log(end)}")

	end = run(work, app, [{"click": "Tips"}])
	check(log(end) == "Press me [] [];False 1 True 0 False 0;False;0 2 1 2;True False;", f"tips and bars {log(end)}")
	# b1's shortcut "[F1]": F1 clicks it, F2 nothing.
	end = run(work, app, [{"click": "Tips"}, {"key": "F1"}])
	check(log(end).endswith(";b1;"), f"F1 did not click b1: {log(end)}")
	end = run(work, app, [{"click": "Tips"}, {"key": "F2"}])
	check("b1;" not in log(end), f"F2 clicked b1: {log(end)}")

	# Shortcuts (a named key kept as its code), multiline, context menu, drag and drop, entry
	# limits (a text refused with 18), actions (a number is an older action's).
	end = run(work, app, [{"click": "More"}])
	check(log(end) == "[F1] 0 k 512;1 0 True False;True False True True;10 99 E18 10 0;cancel accept 2;", f"more {log(end)}")
	end = run(work, app, [{"click": "More"}, {"click": "b1"}])
	check(end.get("endFlags") == 257, f"b1 made a cancel button: {end.get('endFlags')}")
	end = run(work, app, [{"click": "More"}, {"click": "num1"}, {"text": "5"}, {"key": "Tab"}])
	check(end.get("focus") == "num1", f"5 below the minimum left num1: {end.get('focus')}")
	end = run(work, app, [{"click": "Swap"}, {"click": "in1"}, {"text": "ab"}, {"key": "Tab"}])
	check(log(end) == "True;kepta;keptab;" and end.get("values", {}).get("in1") == "keptab", f"variable set {log(end)} {end.get('values')}")

	# Lists by name (a name no list has gives list 0: an empty list) and by reference, the
	# keyboard language, indicator modes, the vertical alignment, styles (an unknown style
	# sheet raises 82; the style sheets listed after the automatic style, one set and its font
	# read, an unknown one not found, an automatic one's font), the display format and the
	# legacy colour codes.
	end = run(work, app, [{"click": "Kinds"}])
	check(log(end) == "Cities True [] True [] 0 Cities[][];True True 0 0;fr-CA fr-CA [][];1 3 2 0;4 0 0 1 4;"
		"__automatic_main_text__ E82 __automatic_main_text__ [];3 __automatic__ Default Title Title DejaVu Serif 18 DejaVu Serif 18 1 1 0 1 True;###.00[];32785 16777215 16777215 32785 16777215 153;",
		f"kinds {log(end)}")
	# The choice list set by name is what the drop-down offers: two steps down choose its second
	# item.
	end = run(work, app, [{"click": "Kinds"}, {"click": "dd"}, {"key": "Down"}, {"key": "Down"}, {"key": "Down"}])
	check(end.get("values", {}).get("dd") == 2, f"dd offers the list it was given: {end.get('values')}")

	end = run(work, app, [{"click": "Roll"}])
	check(log(end) == "1 12 12 6;", f"scroll {log(end)}")

	end = run(work, app, [{"click": "Places"}])
	check(log(end) == "10 20 110 44;40 100;0 0 0 0;10 10 160 44;True True 10 True 0 0;", f"geometry {log(end)}")

	# The focus request and the selection run once the method is over.
	end = run(work, app, [{"click": "Focus"}])
	check(log(end) == "False;" and end.get("focus") == "num1", f"focus {log(end)} {end.get('focus')}")
	end = run(work, app, [{"click": "in1"}, {"text": "Hello"}, {"click": "Light"}, {"text": "X"}])
	check(end.get("values", {}).get("in1") == "HXlo", f"highlight {end.get('values')}")

	# The text typed so far, during onAfterEdit.
	end = run(work, app, [{"click": "in1"}, {"text": "ab"}])
	check(log(end) == "a;ab;", f"edited text {log(end)}")

	end = run(work, app, [{"click": "in1"}, {"text": "Hello"}, {"click": "Menu"}])
	check(log(end) == "1 6;", f"context menu command {log(end)}")

	# Drawn: rr's inside green, the group box gone, in1's placeholder grey while it is empty.
	before, after = os.path.join(work, "before.png"), os.path.join(work, "after.png")
	run(work, app, [{"capture": before}, {"click": "Paint"}, {"capture": after}])
	first, second = read_png(before), read_png(after)
	check(pixel(second, 240, 30) == (0, 255, 0), f"rr inside {pixel(second, 240, 30)}")
	check(pixel(first, 320, 50) != pixel(second, 320, 50) and pixel(second, 320, 50) == pixel(second, 490, 5),
		f"hidden group box {pixel(first, 320, 50)} {pixel(second, 320, 50)}")
	grey = [pixel(second, x, y) for x in range(14, 50) for y in range(44, 56)]
	check(any(p[0] == p[1] == p[2] and 60 < p[0] < 220 for p in grey), "no grey placeholder in in1")

	# "%password": what is typed is kept (the text being edited) and drawn as bullets, not as its
	# letters.
	plain, secret = os.path.join(work, "plain.png"), os.path.join(work, "secret.png")
	run(work, app, [{"click": "in1"}, {"text": "WWW"}, {"capture": plain}])
	hidden = run(work, app, [{"click": "Secret"}, {"click": "in1"}, {"text": "WWW"}, {"capture": secret}])
	check(log(hidden) == "W;WW;WWW;", f"typed into the password {log(hidden)}")
	first, second = read_png(plain), read_png(secret)
	ink = lambda png: sum(1 for x in range(12, 100) for y in range(42, 58) if sum(pixel(png, x, y)) < 300)
	check(0 < ink(second) < ink(first), f"password drawn as its letters: {ink(first)} {ink(second)}")

	# Drawn: st's line at the bottom of its rectangle, pi a spinner in place of its bar.
	run(work, app, [{"capture": before}, {"click": "Sink"}, {"capture": after}])
	first, second = read_png(before), read_png(after)

	def ink_rows(png):
		return [y for y in range(118, 138) if any(sum(pixel(png, x, y)) < 300 for x in range(12, 80))]

	top, bottom = ink_rows(first), ink_rows(second)
	check(top and bottom and min(bottom) > min(top) and max(bottom) > max(top), f"st's line not lowered: {top} {bottom}")
	check(any(pixel(first, x, y) != pixel(second, x, y) for x in range(440, 490) for y in range(100, 116)), "pi drawn the same as a spinner")

for failure in failures:
	print("FAIL:", failure)
sys.exit(1 if failures else 0)
