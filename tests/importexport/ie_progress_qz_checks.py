#!/usr/bin/env python3
"""Long runs in qz, driven headless through its control channel: an export and an import
through a form whose events wait a tick a record last long enough for their progress dialogs
to show; the Stop button of each ends its run after the record at which it came. The export
answers false and leaves a file of the records written so far (read here, each line a record
in order); the import answers false and its records are undone with it, the table as it was.

  ie_progress_qz_checks.py QZ QZAPP FIXTURE
"""
import os
import shutil
import sys
import tempfile

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import qzcontrol  # noqa: E402

QZ, QZAPP, FIXTURE = (os.path.realpath(a) for a in sys.argv[1:4])
checks = qzcontrol.Checks()
check = checks.check

# Each run's progress dialog: its title and objects noted, then its Stop clicked.
CLIENT = r"""
import json, sys
import qzcontrol
path, out = sys.argv[1], sys.argv[2]
channel = qzcontrol.connect(path)
qzcontrol.wait_line(out, "made ")
seen = set()
report = {}
for run in ("exported ", "imported "):
	d = channel.new_dialog(seen, tries=600)
	o = channel.objects(d)
	report[run.strip()] = {"title": d.get("title"), "stop": "bCancel" in o}
	channel.click_object(o["bCancel"])
	qzcontrol.wait_line(out, run)
print(json.dumps(report))
"""


def logged(log, prefix):
	return [line[len(prefix):] for line in log if line.startswith(prefix)]


def main():
	with tempfile.TemporaryDirectory() as work:
		source = os.path.join(work, "src")
		shutil.copytree(FIXTURE, source)
		for folder, _, files in os.walk(source):
			for name in files:
				if name.endswith(".qzm"):
					path = os.path.join(folder, name)
					with open(path) as f:
						text = f.read().replace("WORKDIR", work)
					with open(path, "w") as f:
						f.write(text)
		with open(os.path.join(work, "in.txt"), "w") as f:
			f.write("".join(f"new {i}\t{i}\n" for i in range(1, 601)))
		if not qzcontrol.build_app(QZAPP, source, os.path.join(work, "out")):
			return 1
		base = os.path.join(work, "out", "IEProgress.qzbase")
		report, log, errors = qzcontrol.run_with_client(checks, QZ, base, work, CLIENT, timeout=120)
		check(logged(log, "made ") == ["600"], f"the items {log} {errors[-400:]}")
		for run in ("exported", "imported"):
			check(report.get(run, {}).get("stop") is True, f"the {run} run's progress dialog {report}")
		check(logged(log, "exported ") == ["0"], f"the stopped export answers false: {log}")
		out = os.path.join(work, "out.txt")
		lines = open(out, encoding="utf-8").read().split("\n") if os.path.exists(out) else []
		written = [line for line in lines if line]
		check(0 < len(written) < 600 and written == [f"item {i}\t{i}" for i in range(1, len(written) + 1)], f"the stopped export's file: {len(written)} lines {written[:2]} {written[-1:]}")
		check(logged(log, "imported ") == ["0 600"], f"the stopped import answers false, its records undone: {log}")
	return checks.report("ie_progress_qz_checks")


if __name__ == "__main__":
	sys.exit(main())
