#!/usr/bin/env python3
"""Records written back through `qzform dump --as-form`: the text is stable over a second
round, jq accepts it, and the writers give back what the readers took.

  qzform_asform_checks.py QZFORM
"""
import json
import os
import subprocess
import sys
import tempfile

QZFORM = sys.argv[1]

OBJECTS = {
	"time": {"type": "input", "dataSource": "v", "dataSourceTypeHint": "time", "max": "25:01:01"},
	"num": {"type": "input", "dataSourceTypeHint": "number", "min": 2, "enterable": False, "numberFormat": "###.00"},
	"pb": {"type": "pictureButton", "frameDelay": 0.75, "columnCount": 2, "picture": "p.png", "switchContinuously": True},
	"plain": {"type": "button", "text": "Go", "style": "bevel"},
	"prog": {"type": "progress", "min": 1},
	"rul": {"type": "ruler"},
	"step": {"type": "stepper", "step": 2},
	"rect": {"type": "rectangle", "borderRadius": 0, "fill": "#ff0000", "stroke": "transparent"},
	"hid": {"type": "oval", "visibility": "hidden"},
	"txt": {"type": "text", "text": "Hi", "fontWeight": "bold", "events": ["onClick"]},
	"sub": {"type": "subform", "listForm": "L"},
	"dash": {"type": "line", "strokeDashArray": "2 6"},
	"dashnums": {"type": "rectangle", "strokeDashArray": [1, 1]},
	"solid": {"type": "line"},
	"expr": {"type": "input", "dataSource": "  $o.name.first"},
	"broken": {"type": "input", "dataSource": "$v+"},
	"choices": {"type": "input", "choiceList": {"items": [{"text": "a", "ref": 1}, {"text": "b", "ref": 2, "subTree": {"items": [{"text": "c", "ref": 3}]}}]}},
	"tabs": {"type": "tab", "labels": {"items": [{"text": "one", "ref": 1}]}},
	"lb": {"type": "listbox"},
	"lbs": {"type": "listbox", "fill": "#102030", "alternateFill": "#405060", "stroke": "#ff0000", "fontFamily": "Arial",
		"fontSize": 14, "fontWeight": "bold", "textAlign": "right", "verticalAlign": "middle"},
	"lbt": {"type": "listbox", "fill": "transparent"}, "web": {"type": "webArea"}, "q": {"type": "quillon"}, "tu": {"type": "tabu"},
}

# object, property, the value it must have (None: the property must be absent)
CHECKS = [
	("time", "max", "25:01:01"),
	("time", "dataSourceTypeHint", "time"),
	("num", "min", 2),
	("num", "enterable", False),
	("num", "numberFormat", "###.00"),
	("pb", "frameDelay", 0.75),
	("pb", "switchContinuously", True),
	("pb", "picture", "p.png"),
	("plain", "style", "bevel"),
	("plain", "icon", None),
	("plain", "iconFrames", None),
	("prog", "max", None),
	("rul", "max", 0),
	("step", "type", "stepper"),
	("step", "max", 2147483647),
	("step", "step", 2),
	("rect", "borderRadius", 0),
	("rect", "fill", "#ff0000"),
	("rect", "stroke", "transparent"),
	("hid", "visibility", "hidden"),
	("txt", "text", "Hi"),
	("txt", "fontWeight", "bold"),
	("txt", "events", ["onClick"]),
	("sub", "listForm", "L"),
	("tu", "type", "tabu"),
	("q", "type", "quillon"),
	("dash", "strokeDashArray", "2 6"),
	("dashnums", "strokeDashArray", "1 1"),
	("solid", "strokeDashArray", None),
	# Data sources come back as normalised formulas; what does not tokenize, as written.
	("expr", "dataSource", "$o.name.first"),
	("broken", "dataSource", "$v+"),
	# Lists of entry controls come back as list descriptions.
	("choices", "choiceList", "ITEMS:a,b,c"),
	("tabs", "labels", "ITEMS:one"),
	# List box colours and fonts through their bags.
	("lbs", "fill", "#102030"),
	("lbs", "alternateFill", "#405060"),
	("lbs", "stroke", "#ff0000"),
	("lbs", "fontFamily", "Arial"),
	("lbs", "fontSize", 14),
	("lbs", "fontWeight", "bold"),
	("lbs", "textAlign", "right"),
	("lbs", "verticalAlign", "middle"),
	("lbt", "fill", "transparent"),
	("lbt", "alternateFill", None),
	("lbt", "fontFamily", None),
	("lb", "fill", None),
]


def item_texts(tree):
	"""The texts of a list description's items, depth first."""
	texts = []
	for item in tree.get("items", []):
		texts.append(item.get("text"))
		if isinstance(item.get("subTree"), dict):
			texts.extend(item_texts(item["subTree"]))
	return texts


def as_form(path):
	return subprocess.run([QZFORM, "dump", path, "--as-form"], capture_output=True, text=True, check=True).stdout


def main():
	failures = 0
	with tempfile.TemporaryDirectory() as folder:
		first = os.path.join(folder, "f.json")
		with open(first, "w") as f:
			json.dump({"objects": OBJECTS}, f)
		text = as_form(first)
		second_dir = os.path.join(folder, "again")
		os.mkdir(second_dir)
		second = os.path.join(second_dir, "g.json")
		with open(second, "w") as f:
			f.write(text)
		again = as_form(second)
		checks = 0
		for path in (first, second):
			checks += 1
			if subprocess.run(["jq", "-e", ".", path], capture_output=True).returncode != 0:
				print(f"FAIL jq refuses {path}")
				failures += 1
		checks += 1
		if again != text:
			print("FAIL the second round differs")
			failures += 1
		objects = json.loads(text)["pages"][1]["objects"]
		if sorted(objects) != sorted(OBJECTS):
			print(f"FAIL objects {sorted(objects)}")
			failures += 1
		checks += 1
		for name, prop, expected in CHECKS:
			got = objects.get(name, {}).get(prop)
			if isinstance(expected, str) and expected.startswith("ITEMS:"):
				got = "ITEMS:" + ",".join(item_texts(got)) if isinstance(got, dict) else got
			if got != expected:
				print(f"FAIL {name}.{prop}: {got!r}, expected {expected!r}")
				failures += 1
		checks += len(CHECKS)
	print(f"{checks - failures} passed, {failures} failed")
	return 1 if failures else 0


if __name__ == "__main__":
	sys.exit(main())
