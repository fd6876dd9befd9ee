#!/usr/bin/env python3
"""qzform as a user runs it: the property vocabulary (one row a conversion), form dumps, and
the files a form's references make it open (strace).

  qzform_checks.py QZFORM
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

import qzform_batch

QZFORM = sys.argv[1]
# qzform's commands run in one batch, each as its own program would run.
QZFORM_RUNS = qzform_batch.QzformBatch(QZFORM)

# table, VALUE (a JSON text), the members the result must have (or None: no conversion, exit 1)
CONVERSIONS = [
	("fill", '"automatic"', {"code": -2}),
	("stroke", '"automatic"', {"code": -1}),
	("fill", '"transparent"', {"code": -16}),
	("stroke", '"transparent"', {"code": -16}),
	("fill", '"#ff0000"', {"code": 0, "rgba": "#ff0000ff"}),
	("stroke", '"rgb(0, 128, 255)"', {"code": 0, "rgba": "#0080ffff"}),
	("fill", '"rebeccapurple"', {"code": 0, "rgba": "#663399ff"}),
	("fill", '"not a colour"', None),
	("fill", '12', None),
	("dataSourceTypeHint", '"string"', {"valueKind": 33}),
	("dataSourceTypeHint", '"text"', {"valueKind": 33}),
	("dataSourceTypeHint", '"arrayTime"', {"valueKind": 32}),
	("dataSourceTypeHint", '"Text"', None),
	("dateFormat", '"blankIfNull long"', {"record": True, "code": 5, "blankIfNull": True, "kind": 4}),
	("dateFormat", '"long blankIfNull"', {"record": True, "code": 5, "blankIfNull": True, "kind": 4}),
	("dateFormat", '"rfc822"', {"code": 10, "blankIfNull": False}),
	("dateFormat", '"Long"', None),
	("timeFormat", '"HH_MM"', {"record": True, "code": 4, "kind": 11}),
	("timeFormat", '"systemLong blankIfNull"', {"code": 11, "blankIfNull": True}),
	("pictureFormat", '"tiled"', {"record": True, "code": 7, "kind": 3}),
	("format", '{"valueKind": 1, "numberFormat": "###.00"}', {"text": "###.00"}),
	("format", '{"valueKind": 5, "dateFormat": "short", "textFormat": "x"}', {"text": "x"}),
	("format", '{"valueKind": 5, "dateFormat": "short"}', {"record": True, "code": 7}),
	("format", '{"valueKind": 38, "textFormat": "x"}', {"text": ""}),
	("picture", '"Images/logo.png"', {"reference": "path:/FORM/Images/logo.png", "found": True}),
	("picture", '"/a.png"', {"reference": "path:/a.png"}),
	("picture", '"var:p"', {"reference": "var:p"}),
	("picture", '"   "', {"reference": "", "found": False}),
	("picture", '"  b.png "', {"reference": "path:/FORM/b.png"}),
	("strokeDashArray", '[1.5, 3]', {"lineMode": 3, "dashIndex": 2}),
	("strokeDashArray", '"1 3"', {"lineMode": 3, "dashIndex": 2}),
	("strokeDashArray", '[2, 6]', {"lineMode": 3, "dashIndex": 3}),
	("strokeDashArray", '"5 5"', {"lineMode": 3, "dashIndex": 1}),
	("displayFormats", '{"booleanFormat": "Yes;No;Maybe"}', {"bag": {"true_string": "Yes", "false_string": "No;Maybe"}, "booleanFormat": True}),
	("displayFormats", '{"booleanFormat": "Yes"}', {"bag": {"true_string": "Yes", "false_string": ""}}),
	("displayFormats", '{"dateFormat": "systemShort", "timeFormat": "hh_mm blankIfNull", "pictureFormat": "scaled", "textFormat": ""}', {"bag": {"time": 2, "blank_if_null": True, "picture": 5}, "booleanFormat": False}),
	("layoutMode", '"Page"', {"layoutMode": 2}),
	("layoutMode", '"page"', {"layoutMode": 1}),
	("layoutMode", '"draft"', {"layoutMode": 0}),
	("documentSettings", '{"dpi": 96.7, "zoom": 150, "showHorizontalRuler": false, "showHeaders": true, "showFooters": "yes"}', {"resolution": 96, "zoom": 150, "layoutMode": 1, "rulerStatus": 0, "showFlags": 8}),
	("borderStyle", '"dotted"', {"objectRecord": 2, "listBox": 2}),
	("borderStyle", '"wavy"', {"objectRecord": 0, "listBox": 6}),
	("textAlign", '"justify"', {"fontSpec": 100, "listBox": 7}),
	("textAlign", '"right"', {"fontSpec": 9, "listBox": 2}),
	("style", '"gradientBevel"', {"style": 13}),
	("style", '"Bevel"', {"style": 2}),
	("events", '[4, "onClick", 4.5, 0, 60, "onclick", true]', {"array": True, "events": [4]}),
	("events", '"onClick"', {"array": False, "events": []}),
	("rect", '{"right": 200, "width": 50}', {"left": 150, "right": 200, "top": 0, "bottom": 0}),
	("rect", '{"right": 200}', {"left": 200, "right": 200}),
	("rect", '{"width": 80, "height": 20}', {"top": 0, "left": 0, "bottom": 0, "right": 0}),
	("rect", '{"left": 10, "top": 5, "width": 100, "bottom": 25}', {"top": 5, "left": 10, "bottom": 25, "right": 110}),
	("rect", '{"left": 1e9, "top": -1e9, "width": 10, "height": 10}', {"left": 32767, "top": -32768}),
	("rect", '{"left": 1e300, "top": -1e300, "width": -1e300, "bottom": 1e300}', {"left": 32767, "top": -32768, "right": 0, "bottom": 32767}),
	("limit", '{"valueKind": 11, "min": "12:30:15"}', {"kind": 11, "number": 45015}),
	("limit", '{"valueKind": 11, "min": "12:30"}', {"kind": 11, "number": 0}),
	("limit", '{"valueKind": 4, "min": "2020-01-31"}', {"kind": 4, "day": 31, "month": 1, "year": 2020}),
	("limit", '{"valueKind": 1, "min": "2.5"}', {"kind": 1, "number": 2.5}),
	("limit", '{"valueKind": 4, "min": 5}', {"kind": 0}),
	("entryOptions", '{"enterable": true, "focusable": false}', {"enterable": True, "focusable": True, "automaticContextMenu": True}),
	("entryOptions", '{"enterable": false, "focusable": true, "contextMenu": "none", "scrollbarVertical": "hidden"}', {"enterable": False, "focusable": True, "automaticContextMenu": False, "scrollbarVertical": 0, "scrollbarHorizontal": -1}),
	("shortcut", '{"shortcutKey": "[F3]", "shortcutShift": true}', {"key": "", "keyCode": 0x72, "modifiers": 2}),
	("shortcut", '{"shortcutKey": "k", "shortcutControl": true, "shortcutAlt": true}', {"key": "k", "keyCode": 0, "modifiers": 0x18}),
	("buttonFormat", '{"objectType": 2, "text": "OK", "icon": "a.png"}', {"format": "OK"}),
	("buttonFormat", '{"objectType": 18, "text": "OK", "icon": "a.png", "style": "custom", "customBorderX": 3, "customBackgroundPicture": "/bg.png"}', {"format": "OK;path:/FORM/a.png;path:/bg.png;4;1;1;4;3;0;0;0;0;1"}),
	("buttonFormat", '{"objectType": 19, "text": "Help", "style": "help", "popupPlacement": "linked", "iconFrames": 4}', {"format": "Help;;;4;0;0;11;0;0;0;0;0;4"}),
	("choiceList", '["x", {"text": "y", "ref": 7}]', {"items": [{"text": "x", "ref": 0, "editable": True}, {"text": "y", "ref": 7, "editable": False}]}),
	("choiceList", '{"lineHeight": 18.9, "editable": false, "customDataInteger": -3.5, "items": [{"text": "a", "subTree": [1, true]}]}', {"lineHeight": 18, "editable": False, "customDataInteger": -3, "items": [{"text": "a", "subTree": {"items": [{"text": "1"}, {"text": "true"}]}}]}),
	("choiceList", '"just text"', {"items": [], "editable": None}),
	("choiceList", 'null', {"items": []}),
	("sizing", '{"sizingX": "grow", "sizingY": "move"}', {"flags": 6}),
	("tooltip", '"Save the record"', {"number": -1, "text": "Save the record"}),
	("tooltip", '3', None),
	("fontSpec", 'null', {"kind": "LayoutObjectFontSpec", "bag": {"version": 2, "font_name": "", "font_id": 0}, "loaded": {"name": "", "size": 12, "styleSheet": -1, "theme": 0}}),
	("fontSpec", '{"font_stylesheet": 3, "font_name": "Times", "font_size": 14}', {"bag": {"version": 2, "font_stylesheet": 3}}),
	("fontSpec", '{"font_name": "Courier", "font_size": 10, "font_face": 13}', {"bag": {"version": 2, "font_name": "Courier", "font_size": 10, "font_id": 22, "font_face": 13}}),
	("drawChunks", '{"specs": [{"stroke": "red"}, {"stroke": "#ff0000"}, {}]}', {"chunks": ["draw", "draw"]}),
	("drawChunks", '{"specs": [{"stroke": "red"}, {"stroke": "red"}]}', {"chunks": ["draw"]}),
	("drawChunks", '{"specs": [{}, {}]}', {"chunks": []}),
	("drawChunks", '{"specs": [{"fill": "blue"}, {"fill": "blue"}], "force": true}', {"chunks": ["draw", "draw"]}),
	("legacyDraw", json.dumps([0] * 8 + [255] * 8 + [2, 0, 0, 0, 205, 0, 0x06, 1, 1, 1, 0, 0]), {"status": 0, "line": {"rgba": "#ff0000ff"}, "fill": {"rgba": "#0000ffff"}, "lineWidth": 2, "lineMode": 1, "fillMode": 1}),
	("legacyDraw", json.dumps([0] * 8 + [255] * 8 + [2, 0, 0, 0, 0, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0xFF, 1, 1, 0, 0]), {"status": 0, "line": {"rgba": "#ff0000ff"}, "fill": {"rgba": "#ffffffff"}}),
	("legacyDraw", json.dumps([0] * 20), {"status": -8}),
	("drawingSpec", '{}', {"kind": "LayoutObjectDrawingSpec", "bag": {"line_dashindex": 1, "line_color": [{"color": 0x000000FF}], "fill_color": [{"color": 0xFFFFFFFF}]}}),
	("drawingSpec", '{"stroke": "transparent", "strokeDashArray": "1 1"}', {"bag": {"line_dashindex": 7, "line_mode": 3, "line_color": [{"code": -16, "color": 0x000000FF}]}}),
]

passed = failed = 0


def check(ok, what):
	global passed, failed
	if ok:
		passed += 1
	else:
		failed += 1
		print("FAILED:", what)


def run(*args):
	return QZFORM_RUNS.run(*args, timeout=60, text=True)


def contains(result, expected):
	if isinstance(expected, dict):
		return isinstance(result, dict) and all(k in result and contains(result[k], v) for k, v in expected.items())
	if isinstance(expected, list):
		return isinstance(result, list) and len(result) == len(expected) and all(contains(r, e) for r, e in zip(result, expected))
	return result == expected


def exact_bag(result, expected):
	"""The specs' bags hold exactly the attributes listed."""
	return set(result["bag"]) == set(expected["bag"]) if "bag" in expected and "kind" in expected else True


for table, value, expected in CONVERSIONS:
	p = run("convert", table, value)
	what = f"convert {table} {value}: {p.stdout.strip()} {p.stderr.strip()}"
	if expected is None:
		check(p.returncode == 1, what)
		continue
	if p.returncode != 0:
		check(False, what)
		continue
	result = json.loads(p.stdout)
	check(contains(result, expected) and exact_bag(result, expected), what)

check(run("convert", "nosuchtable", "1").returncode == 2, "an unknown table is a usage error")


def dump(folder, name, text, *extra):
	path = os.path.join(folder, name)
	with open(path, "w", encoding="utf-8") as f:
		f.write(text)
	p = run("dump", path, *extra)
	return p.returncode, (json.loads(p.stdout) if p.returncode == 0 else None)


work = tempfile.mkdtemp(prefix="qzform-")
try:
	project = os.path.join(work, "project")
	forms = os.path.join(project, "Forms")
	os.makedirs(forms)
	DEFAULT_EVENTS = ["onLoad", "onValidate", "onActivate", "onDeactivate", "onLosingFocus", "onGettingFocus", "onTimer"]
	DUMPS = [
		('{"objects": {}}', lambda d: d["header"]["pageCount"] == 1 and d["header"]["pages"] == [{"objects": []}, {"objects": []}]),
		('{"pages": [null, {"objects": {}}]}', lambda d: d["header"]["pageCount"] == 1),
		('{"pages": []}', lambda d: d["header"]["pageCount"] == 1 and len(d["header"]["pages"]) == 2),
		('{"pages": [{}, {}, {}], "objects": {"x": {"type": "text"}}}', lambda d: d["header"]["pageCount"] == 2),
		('{}', lambda d: d["header"] is None),
		('{"objects": {}}', lambda d: d["header"]["events"] == DEFAULT_EVENTS),
		('{"objects": {}, "events": []}', lambda d: d["header"]["events"] == []),
		('{"objects": {}, "events": [4, "onClick", 4.5, 0, 60, "onclick", true]}', lambda d: d["header"]["events"] == ["onClick"]),
		('{"objects": {}, "events": [55]}', lambda d: d["header"]["events"] == [55]),
		('{"objects": {}, "events": "onClick"}', lambda d: d["header"]["events"] == DEFAULT_EVENTS),
		('{"objects": {}, "rightMargin": 20}', lambda d: d["header"]["width"] == -20),
		('{"objects": {}, "formSizeAnchor": "a", "width": 300}', lambda d: d["header"]["width"] == -1 and d["header"]["sizeAnchor"] == "a"),
		('{"objects": {}, "windowMinWidth": 70000}', lambda d: d["header"]["minWidth"] == 4464),
		('{"objects": {}, "windowSizingX": "variable"}', lambda d: d["header"]["fixedWidth"] is False),
		('{"objects": {}, "windowSizingX": "fixed"}', lambda d: d["header"]["fixedWidth"] is True),
		('{"objects": {}, "inheritedForm": "' + "I" * 40 + '"}', lambda d: d["header"]["inheritedForm"] == "I" * 31),
		('{"objects": {}, "windowMinHeight": 300, "windowMaxHeight": 200}', lambda d: d["header"]["maxHeight"] == 300),
		('{"objects": {}}', lambda d: d["name"] == "Orders"),
		('{"name": "Invoices", "objects": {}}', lambda d: d["name"] == "Invoices"),
		('{"name": "", "objects": {}}', lambda d: d["name"] == "Orders"),
	]
	for text, test in DUMPS:
		rc, d = dump(forms, "Orders.json", text)
		check(rc == 0 and test(d), f"dump {text}: {d and d.get('header')}")
	for name, text in (("f.txt", '{"objects": {}}'), ("list.json", "[1]"), ("bad.json", '{"a":')):
		rc, _ = dump(forms, name, text)
		check(rc == 1, f"dump {name} gives no form")

	# References: those outside the project stay as they are, and nothing outside is opened.
	outside = os.path.join(work, "outside.json")
	with open(outside, "w") as f:
		f.write('{"s": "secret"}')
	for name, text in (("a.json", '{"x": {"$ref": "b.json#/x"}}'), ("b.json", '{"x": {"$ref": "a.json#/x"}}'), ("part.json", '{"t": "Part"}')):
		with open(os.path.join(forms, name), "w") as f:
			f.write(text)
	refs = ["/etc/passwd", "../../outside.json", "file:///etc/hosts", "a.json#/x", "../outside.json#/s", outside + "#/s"]
	form = {"objects": {}, "windowTitle": {"$ref": "part.json#/t"}}
	form.update({f"r{i}": {"$ref": r} for i, r in enumerate(refs)})
	rc, d = dump(forms, "Refs.json", json.dumps(form), "--project", project)
	check(rc == 0 and d["header"]["windowTitle"] == "Part", "a reference inside the project resolves")
	check(rc == 0 and all(d["description"][f"r{i}"] == {"$ref": r} for i, r in enumerate(refs)), f"refused references stay: {d and d['description']}")
	if shutil.which("strace"):
		trace = os.path.join(work, "trace")
		# The leak checker of sanitizer builds cannot run under ptrace.
		env = dict(os.environ, ASAN_OPTIONS=os.environ.get("ASAN_OPTIONS", "") + ":detect_leaks=0")
		p = subprocess.run(["strace", "-f", "-e", "trace=openat", "-o", trace, QZFORM, "dump", os.path.join(forms, "Refs.json"), "--project", project], capture_output=True, text=True, timeout=120, env=env)
		opened = []
		with open(trace) as f:
			for line in f:
				if "openat(" in line and "ENOENT" not in line:
					opened.append(line.split('"')[1] if '"' in line else line)
		data = [o for o in opened if o.startswith(work) or o.startswith("/etc/passwd") or o.startswith("/etc/hosts")]
		check(p.returncode == 0 and data and all(o.startswith(project + os.sep) for o in data), f"files opened: {data} ({p.returncode}: {p.stderr[-300:]})")
	else:
		print("strace not found: the open check is skipped")
finally:
	shutil.rmtree(work, ignore_errors=True)

QZFORM_RUNS.close()
print(f"{passed} passed, {failed} failed")
sys.exit(1 if failed else 0)
