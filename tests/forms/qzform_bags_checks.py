#!/usr/bin/env python3
"""List box description bags through `qzform dump --bags`, read back with xmllint's XPath.

  qzform_bags_checks.py QZFORM
"""
import json
import os
import subprocess
import sys
import tempfile

QZFORM = sys.argv[1]

LISTBOXES = {
	"arr": {"type": "listbox", "rowHeight": "3em", "selectionMode": "multiple",
		"columns": [{"name": "c1", "dataSource": ["a", "b"]}, 7]},
	"sel": {"type": "listbox", "listboxType": "currentSelection", "rowHeight": "25px", "selectionMode": "single",
		"columns": [{"name": "c1", "dataSource": "x"}]},
	"plain": {"type": "listbox", "rowHeight": "25", "alternateFill": "#ff0000",
		"columns": [{"name": "c1", "dataSource": "x"}]},
	"bad": {"type": "listbox", "rowHeight": "3 lines", "rowHeightAutoMin": "99999999999px"},
}

# XPath expression, the text xmllint must print
CHECKS = [
	('string(//listbox[@object_name="arr"]/automaticMin/@dh_unit)', "2"),
	('count(//listbox[@object_name="arr"]/automaticMin/@*)', "1"),
	('count(//listbox[@object_name="sel"]/automaticMin)', "0"),
	('string(//listbox[@object_name="arr"]/view/rows_dynamic_height/@dh_unit)', "2"),
	('string(//listbox[@object_name="arr"]/view/rows_dynamic_height/@dh_line)', "3"),
	('string(//listbox[@object_name="sel"]/view/rows_dynamic_height/@dh_pixel)', "25"),
	# The grid view writes the unit (pixels) and its line height beside the pixels.
	('string(//listbox[@object_name="sel"]/view/rows_dynamic_height/@dh_height)', "15"),
	('string(//listbox[@object_name="sel"]/view/rows_dynamic_height/@dh_unit)', "1"),
	('string(//listbox[@object_name="plain"]/view/rows_dynamic_height/@dh_pixel)', "25"),
	('string(//listbox[@object_name="plain"]/view/rows_dynamic_height/@dh_unit)', "1"),
	# A height text that does not read leaves the default 20 pixels.
	('string(//listbox[@object_name="bad"]/view/rows_dynamic_height/@dh_pixel)', "20"),
	('string(//listbox[@object_name="bad"]/view/rows_dynamic_height/@dh_unit)', "1"),
	('count(//listbox[@object_name="bad"]/automaticMin/@*)', "0"),
	('count(//listbox[@object_name="arr"]/view/@selection)', "0"),
	('string(//listbox[@object_name="sel"]/view/@selection)', "1"),
	('string(//listbox[@object_name="arr"]/view/display/@has_footers)', "true"),
	('string(//listbox[@object_name="arr"]/view/display/@show_footers)', "false"),
	('string(//listbox[@object_name="arr"]/view/@hierarchical)', "true"),
	('count(//listbox[@object_name="sel"]/view/@hierarchical)', "0"),
	# The grid view counts its filler column; an entry that is no object is a column without a
	# name or a source.
	('string(//listbox[@object_name="arr"]/view/@columns)', "3"),
	('count(//listbox[@object_name="arr"]/view/column)', "2"),
	('string(//listbox[@object_name="arr"]/view/column[2]/@object_name)', ""),
	('count(//listbox[@object_name="arr"]/view/column[2]/datasource/*)', "0"),
	# Without "alternateFill" odd rows are the even rows' bag; with the list box's, they take it.
	('string(//listbox[@object_name="sel"]/view/column/display/back_color/odd_ulmo/@isqzcolor)', "true"),
	('string(//listbox[@object_name="sel"]/view/column/display/back_color/odd_ulmo/@color)', "4294967294"),
	('string(//listbox[@object_name="plain"]/view/column/display/back_color/odd_ulmo/@color)',
		None),
	('string(//listbox[@object_name="sel"]/@data_kind)', "1"),
	('string(//listbox[@object_name="sel"]/variable/@name)', ""),
]


def main():
	failures = 0
	with tempfile.TemporaryDirectory() as folder:
		form = os.path.join(folder, "f.json")
		with open(form, "w") as f:
			json.dump({"objects": LISTBOXES}, f)
		out = subprocess.run([QZFORM, "dump", form, "--bags"], capture_output=True, text=True, check=True).stdout
		xml = os.path.join(folder, "bags.xml")
		with open(xml, "w") as f:
			f.write(out)
		subprocess.run(["xmllint", "--noout", xml], check=True)
		even = subprocess.run(["xmllint", "--xpath", 'string(//listbox[@object_name="plain"]/view/back_color/odd_ulmo/@color)', xml], capture_output=True, text=True).stdout.strip()
		for expr, expected in CHECKS:
			got = subprocess.run(["xmllint", "--xpath", expr, xml], capture_output=True, text=True).stdout.strip()
			if expected is None:
				expected = even  # the column takes the list box's "alternateFill"
			if got != expected:
				print(f"FAIL {expr}: {got!r}, expected {expected!r}")
				failures += 1
	print(f"{len(CHECKS) - failures} passed, {failures} failed")
	return 1 if failures else 0


if __name__ == "__main__":
	sys.exit(main())
