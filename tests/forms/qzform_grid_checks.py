#!/usr/bin/env python3
"""List box cell values through `qzform grid cell`: the grid value type and toolkit kind of
the JSON forms, their range, the localized range messages and the entry filters; and the
column data sources `qzform grid source` makes of texts, with and without a structure.

  qzform_grid_checks.py QZFORM QZAPP FIXTURE
"""
import json
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile

QZFORM, QZAPP, FIXTURE = sys.argv[1], sys.argv[2], sys.argv[3]

failures = []


def cell(text, env=None):
	run = subprocess.run([QZFORM, "grid", "cell", text], capture_output=True, text=True, env=env)
	try:
		return json.loads(run.stdout)
	except json.JSONDecodeError:
		return {"exit": run.returncode, "stdout": run.stdout, "stderr": run.stderr}


# The JSON form, then the members the answer must have.
CELLS = [
	('{"valueType":"integer","value":12,"min":0,"max":10}',
		{"type": 4, "kind": 4, "inRange": False, "numeric": True, "filter": '&"0-9"', "text": "12",
			"message": "The value must be between 0 and 10."}),
	('{"valueType":"integer","value":3,"min":-5}',
		{"inRange": True, "filter": '&"0-9;-"', "message": "The value must be -5 or more."}),
	('{"valueType":"integer","value":3}', {"inRange": True, "filter": '&"0-9;-"'}),
	('{"valueType":"real","value":12,"min":1.5,"max":10}',
		{"type": 6, "kind": 6, "inRange": False, "filter": '&"0-9;."', "message": "The value must be between 1.5 and 10."}),
	('{"valueType":"real","value":1,"max":0.5}', {"inRange": False, "filter": '&"0-9;.;-"', "message": "The value must be 0.5 or less."}),
	('{"valueType":"date","value":"2030-05-01","min":"2020-01-01","max":"2021-01-01"}',
		{"type": 7, "kind": 8, "inRange": True, "filter": "", "message": "The value must be between 2020-01-01 and 2021-01-01."}),
	('{"valueType":"color","value":255}', {"type": 11, "kind": 0, "scalar": True, "numeric": False, "text": "255"}),
	('{"valueType":"event","label":"Open"}', {"type": 12, "kind": 0, "scalar": False, "label": "Open"}),
	('{"valueType":"text","value":null}', {"type": 1, "kind": 10, "null": True}),
	('{"value":1}', {"type": 0, "kind": 0, "filter": ""}),
]

for text, expected in CELLS:
	answer = cell(text)
	for key, value in expected.items():
		if answer.get(key) != value:
			failures.append(f"{text}: {key} expected {value!r}, got {answer.get(key)!r} ({answer})")
	if "message" not in expected and "message" in answer:
		failures.append(f"{text}: no range message expected, got {answer['message']!r}")

# The message is the localization's text, not a text of the program's own.
with tempfile.TemporaryDirectory() as folder:
	share = pathlib.Path(folder) / "share"
	shutil.copytree(os.environ["QZ_SHARE_DIR"], share)
	texts = share / "en.lproj" / "runtime.xlf"
	original = texts.read_text(encoding="utf-8")
	changed = original.replace("The value must be between $1 and $2.", "From $1 to $2 only.")
	if changed == original:
		failures.append("runtime.xlf has no text for ERR_LB_outOfRange")
	texts.write_text(changed, encoding="utf-8")
	answer = cell('{"valueType":"integer","value":12,"min":0,"max":10}', dict(os.environ, QZ_SHARE_DIR=str(share)))
	if answer.get("message") != "From 0 to 10 only.":
		failures.append(f"the localized range message: got {answer.get('message')!r}")


def source(*args):
	run = subprocess.run([QZFORM, "grid", "source", *args], capture_output=True, text=True)
	try:
		return json.loads(run.stdout)
	except json.JSONDecodeError:
		return {"exit": run.returncode, "stdout": run.stdout, "stderr": run.stderr}


with tempfile.TemporaryDirectory() as work:
	built = subprocess.run([QZAPP, "build", FIXTURE, work], capture_output=True, text=True)
	if built.returncode != 0:
		failures.append(f"qzapp build: {built.stderr}")
	structure = os.path.join(work, "Grid.qzbase", "Grid.QzB")
	# The arguments, then the members the source must have (None: no source).
	SOURCES = [
		(["$x"], {"kind": 3, "scope": 0, "name": "x", "declaredType": 1}),
		(["\u25cax"], {"kind": 3, "scope": 2, "name": "x"}),
		(["<>x"], {"kind": 3, "scope": 2, "name": "x"}),
		(["x"], {"kind": 3, "scope": 1, "name": "x"}),
		(["x{2}"], {"kind": 3, "scope": 1, "name": "x"}),
		(["--array", "x"], {"kind": 0, "scope": 1, "name": "x", "declaredType": 1}),
		(["--array", "x+1"], {"kind": 2, "valid": True}),
		(["--structure", structure, "[People]Name"], {"kind": 1, "table": 1, "field": 2, "name": "[People]Name", "valueType": 1}),
		(["--structure", structure, "[People]Name+\"!\""], {"kind": 2, "valid": True}),
		(["a+b"], {"kind": 2, "valid": True, "name": "a+b", "declaredType": 1}),
		(["a+(b"], {"kind": 2, "valid": False}),
		([""], None),
	]
	for args, expected in SOURCES:
		answer = source(*args)
		if expected is None:
			if answer is not None:
				failures.append(f"source {args}: no source expected, got {answer}")
			continue
		for key, value in expected.items():
			if not isinstance(answer, dict) or answer.get(key) != value:
				failures.append(f"source {args}: {key} expected {value!r}, got {answer}")
				break

# Not an object: refused.
bad = subprocess.run([QZFORM, "grid", "cell", "[1,2]"], capture_output=True, text=True)
if bad.returncode != 1:
	failures.append(f"an array as a cell: exit {bad.returncode}, expected 1")
usage = subprocess.run([QZFORM, "grid", "nothing"], capture_output=True, text=True)
if usage.returncode != 2:
	failures.append(f"an unknown grid subcommand: exit {usage.returncode}, expected 2")

for failure in failures:
	print(failure)
sys.exit(1 if failures else 0)
