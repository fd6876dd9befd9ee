"""What the qzform run checks share: a script of steps played on a form with its values, and
the failures counted as they come (a false count when there are none).

A check script puts its own folder first on sys.path (python does for the script run) and
imports play and Failures."""
import json
import os
import sys
import tempfile

import qzform_batch


def play(qzform, form, values, steps):
	"""qzform run's report (its last line of output) for the steps; the check ends at once
	when the run fails."""
	with tempfile.NamedTemporaryFile("w", suffix=".json", delete=False) as script:
		json.dump(steps, script)
	try:
		result = qzform_batch.shared(qzform).run("run", form, script.name, "--values", values, text=True)
	finally:
		os.unlink(script.name)
	if result.returncode != 0:
		print(f"FAIL qzform run {steps}: exit {result.returncode}: {result.stderr.strip()}")
		sys.exit(1)
	return json.loads(result.stdout.splitlines()[-1])


class Failures:
	def __init__(self):
		self.count = 0

	def check(self, label, actual, expected):
		if actual != expected:
			print(f"FAIL {label}: {actual!r}, expected {expected!r}")
			self.count += 1

	def __bool__(self):
		return self.count > 0

	def __str__(self):
		return str(self.count)
