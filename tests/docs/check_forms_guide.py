#!/usr/bin/env python3
"""Loads every example form of docs/forms.md with qzform and plays its scripts.

  check_forms_guide.py QZFORM [GUIDE]

Blocks of the guide, each a ```json block with words after "json":
  form FILE    a form description: written as FILE in the examples' folder (one folder for
               the whole guide, so that forms may name each other);
  dump FILE    part of what `qzform dump FILE` prints: every value the block gives must be in
               the printed JSON (objects compared key by key, arrays element by element; an
               array ending in "..." gives the first elements only);
  script FILE  the steps of `qzform run FILE SCRIPT`, followed by a ```json report block: part
               of the report the run prints, compared as for dump.
Prints each example that differs; fails when one does or when the guide has none.
"""
import json
import os
import pathlib
import re
import subprocess
import sys
import tempfile

BLOCK = re.compile(r"^```json ?([^\n]*)\n(.*?)^```$", re.M | re.S)


def differences(expected, actual, where="$"):
	"""The places where actual does not hold what expected gives."""
	if isinstance(expected, dict):
		if not isinstance(actual, dict):
			return [f"{where}: expected an object, got {json.dumps(actual)}"]
		found = []
		for key, value in expected.items():
			if key not in actual:
				found.append(f"{where}.{key}: missing")
			else:
				found += differences(value, actual[key], f"{where}.{key}")
		return found
	if isinstance(expected, list):
		if expected and expected[-1] == "...":
			# The first elements only.
			expected = expected[:-1]
			actual = actual[:len(expected)] if isinstance(actual, list) else actual
		if not isinstance(actual, list) or len(actual) != len(expected):
			return [f"{where}: expected {json.dumps(expected)}, got {json.dumps(actual)}"]
		found = []
		for n, (e, a) in enumerate(zip(expected, actual)):
			found += differences(e, a, f"{where}[{n}]")
		return found
	return [] if expected == actual else [f"{where}: expected {json.dumps(expected)}, got {json.dumps(actual)}"]


def blocks(text):
	"""(line, words, parsed JSON) of each ```json block."""
	found = []
	for m in BLOCK.finditer(text):
		line = text.count("\n", 0, m.start()) + 1
		try:
			body = json.loads(m.group(2))
		except json.JSONDecodeError as error:
			raise SystemExit(f"docs/forms.md:{line}: the block is no JSON: {error}")
		found.append((line, m.group(1).split(), body))
	return found


def run_json(command, folder):
	run = subprocess.run(command, capture_output=True, text=True, cwd=folder, timeout=60)
	try:
		return json.loads(run.stdout), run
	except json.JSONDecodeError:
		return None, run


def main(argv):
	qzform = os.path.abspath(argv[1])
	guide = pathlib.Path(argv[2] if len(argv) > 2 else pathlib.Path(__file__).resolve().parents[2] / "docs" / "forms.md")
	cases = blocks(guide.read_text(encoding="utf-8"))
	checks = failures = 0
	with tempfile.TemporaryDirectory() as folder:
		work = pathlib.Path(folder)
		pending = None
		for line, words, body in cases:
			kind = words[0] if words else ""
			if kind == "form":
				(work / words[1]).parent.mkdir(parents=True, exist_ok=True)
				(work / words[1]).write_text(json.dumps(body, indent="\t"), encoding="utf-8")
				continue
			if kind == "script":
				pending = (line, words[1], body)
				continue
			if kind == "dump":
				command, expected = [qzform, "dump", words[1]], body
			elif kind == "report":
				if pending is None:
					raise SystemExit(f"docs/forms.md:{line}: a report block with no script before it")
				script = work / f"script-{pending[0]}.json"
				script.write_text(json.dumps(pending[2]), encoding="utf-8")
				command, expected, line = [qzform, "run", pending[1], str(script)], body, pending[0]
				pending = None
			else:
				continue
			checks += 1
			printed, run = run_json(command, work)
			problems = ["the output is no JSON"] if printed is None else differences(expected, printed)
			if run.returncode != 0:
				problems.append(f"exit status {run.returncode}")
			if problems:
				failures += 1
				print(f"docs/forms.md:{line}: {' '.join(command[1:])}\n  " + "\n  ".join(problems) + f"\n--- printed\n{run.stdout}--- standard error\n{run.stderr}")
	if checks == 0:
		print("no examples found")
		return 1
	print(f"{checks} examples, {failures} differ")
	return 1 if failures else 0


if __name__ == "__main__":
	sys.exit(main(sys.argv))
