"""What the editor checks share: the shop built with two customers, files written, and
`qzapp ie dialog` played with a script, its report read."""
import json
import os
import subprocess

HEADER = '<?xml version="1.0" encoding="UTF-8"?>'


def write(path, text):
	with open(path, "w") as out:
		out.write(text)
	return path


def seeded_shop(qzapp, shop, work, check):
	"""The shop built into work with Ada and Brian as customers; its structure file."""
	built = subprocess.run([qzapp, "build", shop, work], capture_output=True, text=True)
	check(built.returncode == 0, f"shop build: {built.stderr}")
	app = os.path.join(work, "Shop.qzbase", "Shop.QzB")
	seed = write(os.path.join(work, "seed.txt"), "Ada\tada@example.com\rBrian\tbrian@example.com\r")
	seeding = write(os.path.join(work, "seed.xml"), HEADER + '<settings-import-export table_no="1"><text_settings delimiter_field="9" delimiter_record="13"/>'
		'<field table_no="1" field_no="2"/><field table_no="1" field_no="3"/></settings-import-export>')
	seeded = subprocess.run([qzapp, "ie", "import", app, seed, "--settings", seeding], capture_output=True, text=True)
	check(seeded.returncode == 0, f"seed import: {seeded.stderr}")
	return app


def dialog(qzapp, check, work, app, direction, target, steps, settings, capture=None):
	"""The editor of the run (on the file or data source target, if any) played with the steps;
	its report (empty when none printed)."""
	script = write(os.path.join(work, "script.json"), json.dumps(steps))
	args = [qzapp, "ie", "dialog", app, direction] + ([target] if target else []) + ["--settings", settings, "--script", script] + (["--capture", capture] if capture else [])
	run = subprocess.run(args, capture_output=True, text=True, timeout=120)
	check(run.returncode == 0, f"qzapp ie dialog {direction}: {run.returncode} {run.stderr}")
	try:
		return json.loads(run.stdout)
	except json.JSONDecodeError:
		check(False, f"qzapp ie dialog printed no report: {run.stdout[:400]} {run.stderr[:400]}")
		return {}
