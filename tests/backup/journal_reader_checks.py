#!/usr/bin/env python3
"""The journal reader in a real run, on the control channel. The application's journal is
asked for with qzapp and starts with the start-up method's backup; the method then saves six
records and opens the reader, whose buttons wait for the reading's end; closing the reader lets
the method go on with OK set. A click on a row once the reading is over chooses it and offers
the integration.

  journal_reader_checks.py QZ QZAPP FIXTURE
"""
import json
import os
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import qzcontrol  # noqa: E402

QZ, QZAPP, FIXTURE = (os.path.realpath(a) for a in sys.argv[1:4])
checks = qzcontrol.Checks()
check = checks.check


def wait_enabled(channel, dialog, name, tries=1200):
	"""The dialog's objects once the named one is enabled (as they are at the last try)."""
	for _ in range(tries):
		objects = channel.objects(dialog)
		if objects[name]["enabled"]:
			return objects
		qzcontrol.time.sleep(0.05)
	return objects


def main():
	with tempfile.TemporaryDirectory() as work:
		if not qzcontrol.build_app(QZAPP, FIXTURE, os.path.join(work, "out")):
			return 1
		package = os.path.join(work, "out", "Reader.qzbase")
		structure = os.path.join(package, "Reader.QzB")
		data = os.path.join(package, "Reader.QzD")
		journal = os.path.join(package, "Reader.journal")
		started = subprocess.run([QZAPP, "backup", "journal", structure, "--next", journal], capture_output=True, text=True)
		check(started.returncode == 0, f"the journal's start: {started.stdout} {started.stderr}")
		sock = os.path.join(work, "c.sock")
		env = qzcontrol.run_env(work, sock)
		run_out = os.path.join(work, "run.out")
		with open(run_out, "w") as out, open(os.path.join(work, "run.err"), "w") as err:
			qz = subprocess.Popen([QZ, "-s", structure, "-d", data], stdout=out, stderr=err, env=env)
			try:
				channel = qzcontrol.connect(sock)
				check(qzcontrol.wait_line(run_out, "backup ") == "backup 1", "the start-up backup")
				qzcontrol.wait_line(run_out, "saved")
				dialog = channel.new_dialog(set())
				check(dialog["title"] == "Journal of the database", f"the reader's title {dialog}")
				objects = wait_enabled(channel, dialog, "BAK_C_b_ExportLog")
				for name in ("BAK_C_b_Analyse", "BAK_C_b_Browse", "BAK_C_b_ExportLog"):
					check(objects[name]["enabled"], f"{name} once read: {objects[name]}")
				check(not objects["BAK_C_the_ThermoLog"]["visible"], f"the thermometer hidden once read {objects['BAK_C_the_ThermoLog']}")
				check(not objects["b_Integrate"]["enabled"], "no integration before a row is chosen")
				# The rows the reading filled show at once: the first click chooses a row,
				# and with the start-up backup there the integration is offered.
				channel.click_row(objects["LB_Backup"]["rect"], 3)
				chosen = wait_enabled(channel, dialog, "b_Integrate", tries=400)
				check(chosen["b_Integrate"]["enabled"], "a chosen row offers the integration")
				channel.click_object(objects["bCancel"])
				closed = qzcontrol.wait_line(run_out, "closed")
				check(closed == "closed 1", f"the method after the reader: {closed}")
				check(not [w for w in channel.ask(do="windows")["windows"] if w["visible"] and w.get("kind_code") == "DLQz"], "the reader closed")
			finally:
				status = qzcontrol.stop(qz)
		errors = open(os.path.join(work, "run.err")).read()
		check(status != -1 and status < 128, f"qz ended with status {status}: {errors}")
		check("AddressSanitizer" not in errors and "runtime error" not in errors, f"sanitizer reports {errors}")
		# What the reader read: the journal lists the six saves.
		listed = subprocess.run([QZAPP, "journal", "list", structure, journal], capture_output=True, text=True)
		rows = [json.loads(line) for line in listed.stdout.split("\n") if line.strip()]
		check(sum(1 for r in rows if r.get("kind") == 1 and r.get("table") == "6C1F3B72D4EA4081B92C3D4E5F607182") == 6, f"the journal's saves: {listed.stdout[:2000]} {listed.stderr}")
	return checks.report("journal_reader_checks")


if __name__ == "__main__":
	sys.exit(main())
