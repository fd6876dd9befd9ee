#!/usr/bin/env python3
"""The export editor as records_export opens it with its dialog flag, in qz driven headless
through its control channel: "Export" opens over the settings given, its OK enabled (records
to export, rows); while it is open a second process's records_import asking for its editor
fails at once with an error; a double click on the field list's first field adds its row; OK
then writes the file the settings name with the rows of the editor (read with Python's csv)
and the run reports success. Headless without a channel no
editor opens and the export fails with an error.

  ie_editor_qz_checks.py QZ QZAPP FIXTURE
"""
import csv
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

CLIENT = r"""
import json, sys
import qzcontrol
path, out = sys.argv[1], sys.argv[2]
channel = qzcontrol.connect(path)
seen = set()
d = channel.new_dialog(seen)
o = channel.objects(d)
report = {"title": d.get("title"), "ok_enabled": o["b_OK"]["enabled"], "has": sorted(n for n in ("a_Format", "l_Fields", "v_EndField", "t_Page", "ExportView") if n in o)}
qzcontrol.wait_line(out, "second ")
# A double click on the field list's first field adds a row for it.
r = o["l_Fields"]["rect"]
for _ in range(2):
	assert channel.ask(do="click", x=r["left"] + 30, y=r["top"] + 8)["ok"]
channel.click_object(channel.objects(d)["b_OK"])
qzcontrol.wait_line(out, "exported ")
print(json.dumps(report))
"""


def logged(log, prefix):
	return [line[len(prefix):] for line in log if line.startswith(prefix)]


def main():
	with tempfile.TemporaryDirectory() as work:
		# The fixture's paths point into the work folder.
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
			f.write("D4;Nice;40\n")
		if not qzcontrol.build_app(QZAPP, source, os.path.join(work, "out")):
			return 1
		base = os.path.join(work, "out", "IEEditor.qzbase")
		report, log, errors = qzcontrol.run_with_client(checks, QZ, base, work, CLIENT)
		check(report.get("title") == "Export" and report.get("ok_enabled") is True, f"the editor {report}")
		check(report.get("has") == ["ExportView", "a_Format", "l_Fields", "t_Page", "v_EndField"], f"the editor's objects {report}")
		check(logged(log, "second ") == ["0"] and len(logged(log, "caught ")) == 1 and logged(log, "caught ")[0] != "0", f"the second editor: {log}")
		exported = os.path.join(work, "exported.txt")
		check(logged(log, "exported ") == ["1 " + exported], f"the export {log} {errors}")
		rows = list(csv.reader(open(exported, newline=""), delimiter=";")) if os.path.exists(exported) else []
		check(rows == [["C1", "Lyon", "10", "C1"], ["C2", "Lyon", "20", "C2"], ["C3", "Lyon", "30", "C3"]], f"the exported rows (the field double-clicked last) {rows}")

		# Headless without a channel: no editor, the export fails with its error (which ends the
		# method) and writes nothing.
		os.remove(exported)
		result = subprocess.run([QZ, base], capture_output=True, text=True, env=qzcontrol.run_env(work), timeout=60)
		check(result.returncode in (0, 1) and "the import/export editor cannot be shown" in result.stderr, f"the headless run {result.returncode}: {result.stderr}")
		check(not logged(result.stdout.split("\n"), "exported ") and not os.path.exists(exported), f"headless {result.stdout} {result.stderr}")
	return checks.report("ie_editor_qz_checks")


if __name__ == "__main__":
	sys.exit(main())
