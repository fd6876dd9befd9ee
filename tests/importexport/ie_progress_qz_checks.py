#!/usr/bin/env python3
"""Long runs in qz, driven headless through its control channel: an export and an import
through a form whose events wait a tick a record last long enough for their progress dialogs
to show; the Stop button of each ends its run after the record at which it came. The export
answers false and leaves a file of the records written so far (read here, each line a record
in order); the import answers false and the records it saved before the stop stay, the first
lines of the file in order.

  ie_progress_qz_checks.py QZ QZAPP FIXTURE
"""
import glob
import os
import shutil
import subprocess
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
		imported = logged(log, "imported ")
		answer, count = (imported[0].split() + ["", ""])[:2] if len(imported) == 1 else ("", "")
		check(answer == "0" and count.isdigit() and 600 < int(count) < 1200, f"the stopped import answers false and keeps what it saved: {log}")
		data = glob.glob(os.path.join(base, "*.QzD"))
		if count.isdigit() and len(data) == 1:
			kept = subprocess.run(["sqlite3", data[0], "SELECT f1, f2 FROM t1 WHERE f1 LIKE 'new %' ORDER BY f2"], capture_output=True, text=True).stdout
			check(kept == "".join(f"new {i}|{i}\n" for i in range(1, int(count) - 599)), f"the kept records are the file's first lines: {kept[:80]!r}")
	return checks.report("ie_progress_qz_checks")


if __name__ == "__main__":
	sys.exit(main())
