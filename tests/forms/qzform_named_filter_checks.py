#!/usr/bin/env python3
"""Named filters as an application keeps them: structure.xml's filter elements built by qzapp,
"|name" typed through by qzform filter in the application, used as a number format by a
method, and extracted again.

  qzform_named_filter_checks.py QZAPP QZFORM QZLANG
"""
import json
import os
import subprocess
import sys
import tempfile

QZAPP, QZFORM, QZLANG = sys.argv[1:4]

failures = 0
checks = 0


def check(ok, message):
	global failures, checks
	checks += 1
	if not ok:
		print("FAIL " + message)
		failures += 1


with tempfile.TemporaryDirectory(prefix="qz-named-filters") as folder:
	source = os.path.join(folder, "src")
	os.makedirs(os.path.join(source, "methods"))
	with open(os.path.join(source, "structure.xml"), "w") as f:
		f.write('<base name="Filters">\n'
			'  <filter name="Phone" value="(###) ###-####"/>\n'
			'  <filter name="Money" value="###,##0.00"/>\n'
			'  <filter name="Caps" value="~a"/>\n'
			'</base>\n')
	with open(os.path.join(source, "methods", "Show.qzm"), "w") as f:
		f.write('$money:=value_to_text(1234.5;"|Money")\n$none:=value_to_text(1234.5;"|Nope")\n')
	out = os.path.join(folder, "out")
	built = subprocess.run([QZAPP, "build", source, out], capture_output=True, text=True)
	check(built.returncode == 0, f"build: {built.stdout}{built.stderr}")
	structure = os.path.join(out, "Filters.qzbase", "Filters.QzB")

	# filter, steps, members of the last line
	rows = [
		("|Phone", ["type:5551234567"], {"template": "(___) ___-____", "display": "(555) 123-4567", "entered": "5551234567"}),
		("|Caps", ["type:ab1"], {"display": "AB"}),
		# An unknown name is an empty filter: anything is typed.
		("|Nope", ["type:ab1"], {"display": "ab1", "template": ""}),
		("|phone", ["type:12"], {"display": "12"}),
	]
	for filter_text, steps, expected in rows:
		run = subprocess.run([QZFORM, "filter", filter_text, "--app", structure, *steps], capture_output=True, text=True)
		lines = [json.loads(line) for line in run.stdout.splitlines() if line.startswith("{")]
		if run.returncode != 0 or not lines:
			check(False, f"{filter_text}: exit {run.returncode} {run.stderr.strip()}")
			continue
		last = lines[-1]
		wrong = [key for key, value in expected.items() if last.get(key) != value]
		check(not wrong, f"{filter_text} {steps}: {[(key, last.get(key)) for key in wrong]}")

	shown = subprocess.run([QZLANG, "run", "--structure", structure, "Show"], capture_output=True, text=True)
	check("$money=1,234.50\n" in shown.stdout, f"a named number format: {shown.stdout}{shown.stderr}")
	check("$none=1234.5\n" in shown.stdout, f"an unknown format: {shown.stdout}")

	extracted = os.path.join(folder, "extracted")
	extract = subprocess.run([QZAPP, "extract", structure, extracted], capture_output=True, text=True)
	check(extract.returncode == 0, f"extract: {extract.stderr}")
	definition = open(os.path.join(extracted, "structure.xml")).read() if extract.returncode == 0 else ""
	for element in ('<filter name="Phone" value="(###) ###-####"/>', '<filter name="Caps" value="~a"/>'):
		check(element in definition, f"extracted {element}: {definition}")
	check(definition.find('"Phone"') < definition.find('"Money"') < definition.find('"Caps"'), "extracted in order")

	# Two filters of one name are refused.
	with open(os.path.join(source, "structure.xml"), "w") as f:
		f.write('<base name="Filters">\n  <filter name="A" value="#"/>\n  <filter name="A" value="##"/>\n</base>\n')
	again = subprocess.run([QZAPP, "build", source, os.path.join(folder, "out2")], capture_output=True, text=True)
	check(again.returncode == 1 and "two filters are named A" in again.stderr, f"a repeated name: {again.returncode} {again.stderr}")

print(f"{checks - failures} passed, {failures} failed")
sys.exit(1 if failures else 0)
