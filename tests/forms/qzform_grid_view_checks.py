#!/usr/bin/env python3
"""qzform grid load and new: the grid view a "view" element builds, its settings saved back as
a "view" element that xmllint reads, and a save of the saved file identical to it.

  qzform_grid_view_checks.py QZFORM FIXTURES
"""
import base64
import json
import os
import struct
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

	# Sources, variables and styles.
	styled_path = os.path.join(work, "styled.xml")
	styled_again = os.path.join(work, "styled-again.xml")
	styled = grid("load", os.path.join(FIXTURES, "sources-styles.xml"), "--cells", "3", "--save", styled_path)
	by_name = {column["name"]: column for column in styled["columns"]}
	check("styled column names", list(by_name), ["expr", "plain", "unknown", "childless", "field"])
	expr = by_name["expr"]
	check("expression source", (expr["source"]["kind"], expr["source"]["valid"], expr["source"]["name"]), (2, False, "a+(b"))
	check("expression cells", expr["cells"], ["Invalid Expression", "", ""])
	font = expr["styles"]["font"]
	# The older alignment 3 (center) wins over "horizontal_alignment"; style 1 (bold) is face 2.
	check("older alignment", font["h_alignment"], 1)
	check("style 1 as face", font["face"], 2)
	check("style 7 as face", expr["footer"]["styles"]["font"]["face"], 7)
	check("check box format", expr["styles"]["format"]["boolean"], 2)
	check("saved format without boolean", xpath(styled_path, "count(/view/column[1]/display/format/@boolean)"), "0")
	check("saved format keeps its number format", xpath(styled_path, "string(/view/column[1]/display/format/@numeric)"), "###,##0.00")
	check("header variable", expr["header"]["variable"], {"scope": 2, "name": "hdr"})
	check("saved header variable", xpath(styled_path, "string(/view/column[1]/header/variable/@name)"), "<>hdr")
	check("footer variable", expr["footer"]["variable"], {"scope": 0, "name": "v"})
	check("saved footer variable", xpath(styled_path, "string(/view/column[1]/footer/variable/@name)"), "$v")
	plain = by_name["plain"]
	check("array source", (plain["source"]["kind"], plain["source"]["scope"], plain["source"]["name"]), (0, 0, "names"))
	check("unbound array cells", plain["cells"], [None, None, None])
	check("entry filter", plain["entry_filter"], "&9")
	check("background code", plain["styles"]["back_color"]["even"]["code"], -5)
	check("saved background code", xpath(styled_path, "string(/view/column[2]/display/back_color/even_ulmo/@isqzcolor)"), "true")
	# A font of a name, a size and a face saves only those, and its colour.
	saved_font = xpath(styled_path, "/view/column[2]/display/font/@*")
	check("saved font attributes", sorted(attr.split("=")[0] for attr in (saved_font or "").split()), ["face", "name", "size"])
	check("saved font elements", xpath(styled_path, "name(/view/column[2]/display/font/*)"), "dynColor")
	check("saved font element count", xpath(styled_path, "count(/view/column[2]/display/font/*)"), "1")
	# A source of an unknown kind, or without its element, leaves the rest of the column.
	for name, title, width in [("unknown", "Kept", 200), ("childless", "Also kept", 120)]:
		column = by_name[name]
		check(f"{name} source", column["source"], None)
		check(f"{name} rest", (column["header"]["title"], column["width"]), (title, width))
	check("saved unknown without source", xpath(styled_path, "count(/view/column[3]/datasource)"), "0")
	# A field blob claiming 2 GB in 10 bytes gives no formula: the text is parsed and saved.
	field = by_name["field"]
	check("field source", (field["source"]["kind"], field["source"]["name"]), (1, "x+1"))
	blob = base64.b64decode(xpath(styled_path, "string(/view/column[5]/datasource/field)") or "")
	tag, size = struct.unpack("<ii", blob[:8]) if len(blob) >= 8 else (0, -1)
	check("field blob tag", tag, 24)
	check("field blob size within its bytes", 0 < size <= len(blob) - 8, True)
	check("row style source", styled["settings"]["style_sources"], {"font_color": {"kind": 0, "scope": 1, "name": "rowColors", "declaredType": 1, "valueType": 0}})
	styled_reloaded = grid("load", styled_path, "--save", styled_again)
	check("styled reload background", styled_reloaded["columns"][1]["styles"]["back_color"]["even"]["code"], -5)
	check("styled reload variables", styled_reloaded["columns"][0]["header"]["variable"], {"scope": 2, "name": "hdr"})
	if subprocess.run(["cmp", styled_path, styled_again]).returncode != 0:
		print("FAIL the saved styled view loaded and saved again differs")
		failures += 1

	# Texts that JSON escapes, and others that it keeps as they stand.
	escapes_path = os.path.join(work, "escapes.xml")
	title = 'Say "hi" \\ back\ttab\nline\rret/slash \u00e9\u20ac\U0001F600'
	with open(escapes_path, "w", encoding="utf-8") as out:
		out.write('<?xml version="1.0" encoding="UTF-8"?>\n<view bag_version="1"><column object_name="q&quot;&lt;"><header title="'
			+ title.replace("&", "&amp;").replace('"', "&quot;").replace("\t", "&#9;").replace("\n", "&#10;").replace("\r", "&#13;")
			+ '"/></column></view>\n')
	escaped = grid("load", escapes_path)["columns"][0]
	check("escaped name", escaped["name"], 'q"<')
	check("escaped title", escaped["header"]["title"], title)

print(f"{failures} failures")
sys.exit(1 if failures else 0)
