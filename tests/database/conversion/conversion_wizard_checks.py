#!/usr/bin/env python3
"""The conversion wizard as a user meets it: qz, run on an old structure with its legacy data
file beside it, shows "DTC_Wizard" on an X display (captured): the structure's path, the data
file, version 2004 and its size in KB. Accepted, the old files move into the
replaced-files folder, the records land in the new data file at the legacy file's place (read
with sqlite3), and qz opens the converted structure, whose onStartup runs.

  conversion_wizard_checks.py QZ FIXTURES
  conversion_wizard_checks.py --inside QZ FIXTURES WORK   (on its own X server)
"""
import os
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True
SUPPORT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support")
sys.path.insert(0, SUPPORT)
import qzcontrol  # noqa: E402


def sql(path, query):
	return subprocess.run(["sqlite3", path, query], capture_output=True, text=True).stdout.strip()


def inside(qz, fixtures, work):
	checks = qzcontrol.Checks()
	check = checks.check
	old = os.path.join(work, "Old.QzB")
	data = os.path.join(work, "Old.QzD")
	subprocess.run([sys.executable, os.path.join(fixtures, "conversion", "write_old_structure.py"), old, "invoices"], check=True)
	subprocess.run([sys.executable, os.path.join(fixtures, "conversion", "write_legacy_data.py"), data, "big", "--records", "--slots", "300", "--segments", "2"], check=True)
	size_kb = os.path.getsize(data) // 1024
	sock = os.path.join(work, "c.sock")
	env = dict(qzcontrol.run_env(work, sock), QZ_DISPLAY="sdl")
	qzcontrol.write_mdi_bounds(env)
	run_out = os.path.join(work, "run.out")
	with open(run_out, "w") as out, open(os.path.join(work, "run.err"), "w") as err:
		process = subprocess.Popen([qz, old], stdout=out, stderr=err, env=env)
		try:
			channel = qzcontrol.connect(sock)
			dialog = channel.new_dialog(set())
			check(dialog["title"] == "Conversion of an Older Database", "the wizard's title: %r" % dialog["title"])
			objects = channel.objects(dialog)
			value = lambda name: objects.get(name, {}).get("value")
			check(value("STC_Path") == old, "the structure's path: %r" % value("STC_Path"))
			check(value("DTC_Path") == data, "the data file's path: %r" % value("DTC_Path"))
			check(str(value("DTC_C_Data_Version")) == "2004", "the data file's version: %r" % value("DTC_C_Data_Version"))
			check(str(value("DTC_C_Valid")) == "1", "the data file is usable: %r" % value("DTC_C_Valid"))
			check(str(value("DTC_Size")) == str(size_kb), "its size in KB: %r, not %d" % (value("DTC_Size"), size_kb))
			check(value("DTC_R_New_Path") == data, "the new data file at the old one's place: %r" % value("DTC_R_New_Path"))
			check(value("DTC_C_SegmentsList") == data, "the data file's files begin with it: %r" % value("DTC_C_SegmentsList"))
			check(value("STC_R_Folder_Path") == os.path.join(work, "Replaced Files", "Old.QzB"), "the replaced structure's place: %r" % value("STC_R_Folder_Path"))
			shot = os.path.join(work, "wizard.png")
			subprocess.run(["import", "-window", "root", shot], check=True)
			if os.environ.get("QZ_KEEP_SHOT"):
				shutil.copy(shot, os.environ["QZ_KEEP_SHOT"])
			channel.click_object(objects["DTC_OK"])
			# The conversion's alert on the relation it refuses comes next, naming both fields.
			alert = channel.new_dialog({dialog["reference"]})
			said = channel.objects(alert)
			text = said.get("mess0", {}).get("value", "")
			check("[Invoice-2024]Flagged" in text and "[Customers]Flag" in text, "the alert names both fields: %r" % text)
			channel.click_object(said["bOK"])
			qzcontrol.wait_line(run_out, "converted onStartup ran")
		except AssertionError as failure:
			check(False, str(failure))
		finally:
			status = qzcontrol.stop(process)
	with open(os.path.join(work, "run.err")) as source:
		errors = source.read()
	check(status < 128, "qz ended with status %d: %s" % (status, errors))
	if checks.failures:
		with open(run_out) as source:
			print("qz's output:", source.read()[-3000:], "\nits errors:", errors[-3000:])
	replaced = os.path.join(work, "Replaced Files")
	check(sorted(os.listdir(replaced)) == ["Old.2", "Old.QzB", "Old.QzD"], "the replaced files: %s" % os.listdir(replaced) if os.path.isdir(replaced) else "no replaced-files folder")
	check(os.path.exists(os.path.join(work, "catalog.xml")), "no catalog beside the converted structure")
	check(sql(data, "SELECT count(*) FROM t1 NOT INDEXED") == "300", "the invoices imported: %r" % sql(data, "SELECT count(*) FROM t1 NOT INDEXED"))
	check(sql(data, "SELECT count(*) FROM t3 NOT INDEXED") == "600", "their lines imported: %r" % sql(data, "SELECT count(*) FROM t3 NOT INDEXED"))
	return checks.report("conversion wizard run")


def main():
	if sys.argv[1] == "--inside":
		return inside(*sys.argv[2:5])
	qz, fixtures = (os.path.realpath(a) for a in sys.argv[1:3])
	if not (shutil.which("Xvfb") and shutil.which("import")):
		print("Xvfb or ImageMagick missing: the conversion wizard run is skipped")
		return 0
	work = tempfile.mkdtemp(prefix="qz_conversion_wizard_")
	try:
		run = subprocess.run([os.path.join(SUPPORT, "qz_xvfb_run"), "-screen 0 1280x1024x24", sys.executable, os.path.abspath(__file__), "--inside", qz, fixtures, work], capture_output=True, text=True, timeout=150)
		print(run.stdout, run.stderr)
		return run.returncode
	finally:
		shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
	sys.exit(main())
