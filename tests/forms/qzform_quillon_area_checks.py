#!/usr/bin/env python3
"""The styled-document area as a user sees it with qzform run --app: a form whose area "qa"
shows the document of vDoc ("Hello world", made at the form's load). Typed "xyz" after a
click at the start of the text is in the document (and in the capture); a button that does
not take the focus selects characters 3 to 6 and reads the selection back, moves the focus to
a header and back, converts a window point to its page and back, and raises the errors of a
part past 10 and of an area reference matching nothing; the method writes what it found to
vOut, which an input shows. The styled text commands designating the area by name edit its
document: styled_text_set puts a bold A in place of the first character, and
styled_text_attributes_get reads it bold. A drag along the first line selects it, typing
replaces it, and the Edit menu's undo and redo step back and forth, one step for the typed
character and one for styled_text_set through the area. Positions -1000 and -1001 of the
styled text commands are the dragged selection's start and end, each command one undo step.
End and Home move the caret to the ends of the line; Shift with the arrows selects. A
styled_document_text_insert on the shown document is one undo step of the area, after the
typed run before it, and the caret moves with the text it put in before it; so is styled_text_plain_set given the document object in another variable.

  qzform_quillon_area_checks.py QZAPP QZFORM
"""
import json
import os
import subprocess
import sys
import tempfile

QZAPP, QZFORM = sys.argv[1:3]
failures = []


def check(condition, message):
	if not condition:
		failures.append(message)


STRUCTURE = """<base name="Docs">
  <table name="Docs" id="1">
    <field name="ID" id="1" kind="long" unique="true" auto_sequence="true"/>
  </table>
</base>
"""

FORM = {
	"windowTitle": "Doc", "width": 500, "height": 420, "method": "Load", "events": ["onLoad"],
	"pages": [{"objects": {
		"qa": {"type": "quillon", "dataSource": "vDoc", "left": 10, "top": 10, "width": 460, "height": 300},
		"out": {"type": "input", "dataSource": "vOut", "left": 10, "top": 320, "width": 460, "height": 24},
		"Text": {"type": "button", "text": "Text", "focusable": False, "left": 10, "top": 380, "width": 70, "height": 24,
			"method": "Text", "events": ["onClick"]},
		"Go": {"type": "button", "text": "Go", "focusable": False, "left": 90, "top": 380, "width": 70, "height": 24,
			"method": "Go", "events": ["onClick"]},
		"Style": {"type": "button", "text": "Style", "focusable": False, "left": 170, "top": 380, "width": 70, "height": 24,
			"method": "Style", "events": ["onClick"]},
		"Log": {"type": "button", "text": "Log", "focusable": False, "left": 250, "top": 380, "width": 70, "height": 24,
			"method": "Log", "events": ["onClick"]},
		"Mark": {"type": "button", "text": "Mark", "focusable": False, "left": 330, "top": 380, "width": 60, "height": 24,
			"method": "Mark", "events": ["onClick"]},
		"Ins": {"type": "button", "text": "Ins", "focusable": False, "left": 10, "top": 350, "width": 60, "height": 24,
			"method": "Ins", "events": ["onClick"]},
		"Set": {"type": "button", "text": "Set", "focusable": False, "left": 80, "top": 350, "width": 60, "height": 24,
			"method": "Set", "events": ["onClick"]},
		"Refs": {"type": "button", "text": "Refs", "focusable": False, "left": 150, "top": 350, "width": 60, "height": 24,
			"method": "Refs", "events": ["onClick"]},
		"Vals": {"type": "button", "text": "Vals", "focusable": False, "left": 220, "top": 350, "width": 60, "height": 24,
			"method": "Vals", "events": ["onClick"]},
		"OK": {"type": "button", "text": "OK", "action": "accept", "left": 400, "top": 380, "width": 70, "height": 24}}}]}

METHODS = {
	"Load": 'vDoc:=styled_document_create("Hello world")\nvErr:=""\nvOut:=""\n',
	"Text": 'vOut:=styled_document_range_text(vDoc)\n',
	"Style": 'styled_text_set(*;"qa";"<b>A</b>";1;2)\nstyled_text_attributes_get(*;"qa";1;2;1;$bold)\n'
		'vOut:=styled_document_range_text(vDoc)+" bold="+value_to_text($bold)\n',
	"Log": 'vOut:=vOut+"["+styled_document_range_text(vDoc)+"|"+styled_document_range_text(styled_document_area_selection_get(*;"qa"))+"]"\n',
	"Mark": 'styled_text_plain_set(*;"qa";">";-1001;-1001)\nstyled_text_plain_set(*;"qa";"<";-1000;-1000)\n'
		'vOut:=vOut+"mark="+styled_document_range_text(vDoc)\n',
	"Ins": 'styled_document_text_insert(styled_document_text_range(vDoc;1;1);"Z";0)\n',
	"Set": '$d:=vDoc\nstyled_text_plain_set($d;"Q";1;1)\n',
	# The selection made italic, an expression computed as it goes in (the area shows it), then
	# references shown as their sources.
	"Refs": 'styled_text_attributes_set(*;"qa";-1000;-1001;2;1)\nstyled_text_attributes_get(*;"qa";1;2;2;$it)\n'
		'styled_text_expression_insert(*;"qa";"1+1";1;1)\nstyled_text_options_set(*;"qa";1;1)\nstyled_text_options_get(*;"qa";1;$src)\n'
		'vOut:=styled_document_range_text(vDoc)+" it="+value_to_text($it)+" src="+value_to_text($src)\n',
	"Vals": 'styled_text_options_set(*;"qa";1;0)\nstyled_text_options_get(*;"qa";1;$src)\nstyled_text_expressions_freeze(*;"qa";1;2)\n'
		'vOut:=vOut+" src="+value_to_text($src)+" frozen="+value_to_text(styled_text_content_type(*;"qa";1;2))\n',
	"Catch": 'array_declare_long($codes;0)\narray_declare_text($components;0)\narray_declare_text($texts;0)\n'
		'error_stack_to_arrays($codes;$components;$texts)\nFor ($i;1;array_size($codes))\n'
		'vErr:=vErr+" "+value_to_text($codes{$i})+"/"+$components{$i}\nEnd for\n',
	"Go": '\n'.join([
		'error_method_set("Catch")',
		'styled_document_area_select(*;"qa";3;6)',
		'vOut:="sel="+styled_document_range_text(styled_document_area_selection_get(*;"qa"))',
		'styled_document_area_focus_set(*;"qa";5)',
		'vOut:=vOut+" focus="+value_to_text(styled_document_area_focus_get(*;"qa"))',
		'styled_document_area_focus_set(*;"qa";0)',
		'vOut:=vOut+" back="+value_to_text(styled_document_area_focus_get(*;"qa"))',
		# A header paragraph selected moves the focus into its header.
		'styled_document_area_select(styled_document_header_get(vDoc;1;2))',
		'vOut:=vOut+" header="+value_to_text(styled_document_area_focus_get(*;"qa"))',
		'styled_document_area_focus_set(*;"qa";0)',
		'$p:=0\n$x:=150\n$y:=200',
		'_Qz WRITE WINDOW TO PAGE COORDS(*;"qa";$p;$x;$y)',
		'vOut:=vOut+" page="+value_to_text($p)+" at="+value_to_text($x)+","+value_to_text($y)',
		'_Qz WRITE WINDOW TO PAGE COORDS(*;"qa";$p;$x;$y;1)',
		'vOut:=vOut+" back="+value_to_text($x)+","+value_to_text($y)',
		'styled_document_area_focus_set(*;"qa";11)',
		'vErr:=vErr+" |"',
		'$n:=styled_document_area_focus_get(*;"nothing")',
		'vOut:=vOut+" errs="+vErr',
		''])}


with tempfile.TemporaryDirectory() as work:
	src = os.path.join(work, "src")
	os.makedirs(os.path.join(src, "Forms"))
	os.makedirs(os.path.join(src, "methods"))
	with open(os.path.join(src, "structure.xml"), "w") as out:
		out.write(STRUCTURE)
	with open(os.path.join(src, "Forms", "Doc.json"), "w") as out:
		json.dump(FORM, out)
	for name, text in METHODS.items():
		with open(os.path.join(src, "methods", name + ".qzm"), "w") as out:
			out.write(text)
	built = subprocess.run([QZAPP, "build", src, work], capture_output=True, text=True)
	if built.returncode != 0:
		print("FAIL: qzapp build", built.stdout, built.stderr)
		sys.exit(1)
	app = os.path.join(work, "Docs.qzbase", "Docs.QzB")
	capture = os.path.join(work, "typed.png")

	def run(steps):
		"""The end line of a run of the steps."""
		script = os.path.join(work, "script.json")
		with open(script, "w") as out:
			json.dump(steps, out)
		done = subprocess.run([QZFORM, "run", "--app", app, "--table", "Docs", "--add", "Forms/Doc.json", script], capture_output=True, text=True)
		check(done.returncode == 0, f"run exited {done.returncode}: {done.stderr}")
		check("alert" not in done.stderr, f"an alert: {done.stderr}")
		lines = [json.loads(line) for line in done.stdout.splitlines() if line.startswith("{")]
		return lines[-1] if lines else {}

	# The text starts at the page's left and top margins (72 points), the page a gap (10)
	# inside the area at (10, 10): its first character's left half is near (92, 88).
	end = run([{"click": [93, 90]}, {"text": "xyz"}, {"capture": capture}, {"click": "Text"}, {"click": "OK"}])
	check(end.get("values", {}).get("out") == "xyzHello world", f"typed into the document: {end}")
	check(end.get("focus") != "out", f"the area took the focus: {end}")
	check(os.path.exists(capture) and os.path.getsize(capture) > 0, "no capture")
	if os.environ.get("QZ_KEEP_CAPTURE"):
		os.replace(capture, os.environ["QZ_KEEP_CAPTURE"])

	# The keys along the line: End, Home, and Down from the only line (the caret stays).
	end = run([{"click": [150, 90]}, {"key": "End"}, {"text": "!"}, {"key": "Home"}, {"text": "^"}, {"key": "Down"}, {"text": "_"},
		{"click": "Text"}, {"click": "OK"}])
	check(end.get("values", {}).get("out") == "^_Hello world!", f"Home, End and Down in the area: {end}")

	# Shift with the arrows selects from the caret: the last three characters, then the first two.
	end = run([{"click": [150, 90]}, {"key": "End"}] + [{"key": "Shift+Left"}] * 3 + [{"text": "!"}, {"key": "Home"}]
		+ [{"key": "Shift+Right"}] * 2 + [{"text": "^"}, {"click": "Text"}, {"click": "OK"}])
	check(end.get("values", {}).get("out") == "^llo wo!", f"Shift with Left and Right in the area: {end}")

	end = run([{"click": "Go"}, {"click": "OK"}])
	found = end.get("values", {}).get("out", "")
	# Window (150, 200) is frame (140, 190): page 1's point (130, 180); and back again.
	expected = ("sel=llo focus=5 back=0 header=5 page=1 at=130,180 back=150,200 errs= 59/QzRT | 108/qln1")
	check(found == expected, f"the area commands gave {found!r}, not {expected!r}")

	end = run([{"click": "Style"}, {"capture": capture}, {"click": "OK"}])
	check(end.get("values", {}).get("out") == "Aello world bold=1", f"styled text through the area: {end}")

	# Pressed before the first character, released past the line's end; then typing, undo, redo,
	# and styled_text_set undone in one step.
	end = run([{"drag": [[93, 90], [200, 92], [400, 90]]}, {"click": "Log"}, {"text": "Q"}, {"click": "Log"},
		{"action": "undo"}, {"click": "Log"}, {"action": "redo"}, {"click": "Log"}, {"click": "OK"}])
	found = end.get("values", {}).get("out", "")
	expected = "[Hello world|Hello world][Q|][Hello world|Hello world][Q|]"
	check(found == expected, f"drag, typing, undo and redo gave {found!r}, not {expected!r}")
	end = run([{"click": "Style"}, {"action": "undo"}, {"click": "Log"}, {"action": "redo"}, {"click": "Log"}, {"click": "OK"}])
	found = end.get("values", {}).get("out", "")
	expected = "Aello world bold=1[Hello world|][Aello world|]"
	check(found == expected, f"styled_text_set undone and redone gave {found!r}, not {expected!r}")

	end = run([{"drag": [[93, 90], [400, 90]]}, {"click": "Mark"}, {"action": "undo"}, {"click": "Log"}, {"click": "OK"}])
	found = end.get("values", {}).get("out", "")
	# Text put at the selection's end grows it, as with any command's change of the document.
	expected = "mark=<Hello world>[Hello world>|Hello world>]"
	check(found == expected, f"the selection's positions gave {found!r}, not {expected!r}")

	# A command's change of the shown document: one undo step of the area, the typed run before
	# it another.
	end = run([{"click": [93, 90]}, {"text": "x"}, {"click": "Ins"}, {"click": "Log"}, {"action": "undo"}, {"click": "Log"},
		{"action": "undo"}, {"click": "Log"}, {"click": "OK"}])
	found = end.get("values", {}).get("out", "")
	expected = "[ZxHello world|][xHello world|][Hello world|]"
	check(found == expected, f"a command's insertion undone in the area gave {found!r}, not {expected!r}")
	# The caret moves with the text the command put in before it.
	end = run([{"click": [93, 90]}, {"text": "x"}, {"click": "Ins"}, {"text": "y"}, {"click": "Text"}, {"click": "OK"}])
	check(end.get("values", {}).get("out") == "ZxyHello world", f"typing after a command's insertion before the caret: {end}")
	end = run([{"click": [93, 90]}, {"click": "Set"}, {"click": "Log"}, {"action": "undo"}, {"click": "Log"}, {"click": "OK"}])
	found = end.get("values", {}).get("out", "")
	expected = "[QHello world|][Hello world|]"
	check(found == expected, f"styled_text_plain_set on the shown document undone gave {found!r}, not {expected!r}")

	# The styled text commands' routines through the area: -1000 and -1001 the dragged
	# selection, the expression computed at once, the display of references the view's own
	# (what the area shows changes, the document does not).
	sources = os.path.join(work, "sources.png")
	values = os.path.join(work, "values.png")
	end = run([{"drag": [[93, 90], [118, 90]]}, {"click": "Refs"}, {"capture": sources}, {"click": "Vals"}, {"capture": values}, {"click": "OK"}])
	found = end.get("values", {}).get("out", "")
	expected = "2Hello world it=1 src=True src=False frozen=0"
	check(found == expected, f"the routines through the area gave {found!r}, not {expected!r}")
	with open(sources, "rb") as a, open(values, "rb") as b:
		check(a.read() != b.read(), "the area shows references as their sources as it shows their values")
	end = run([{"click": "Refs"}, {"action": "undo"}, {"click": "Log"}, {"click": "OK"}])
	found = end.get("values", {}).get("out", "")
	check(found.endswith("[Hello world|]"), f"the expression put in through the area is one undo step: {found!r}")

for failure in failures:
	print("FAIL", failure)
print(f"{'FAILED' if failures else 'passed'}: {len(failures)} failure(s)")
sys.exit(1 if failures else 0)
