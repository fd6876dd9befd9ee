#!/usr/bin/env python3
"""The opening's cache question in a real run, on the control channel. The structure's settings
fix the cache at 50 MB and let a data file elsewhere have settings of its own; those ask for
more than the cache the opening made from the structure's:
- 51 MB, a shortfall of exactly 1 MB: "CacheAlert" shows "bestcachesize" 51 and "realcache"
  50, once; Continue opens the database, Quit ends the run unopened;
- far more than the machine has: the not-enough-memory alert instead, and the run ends
  unopened.
A run that ends unopened tells it in an alert ("could not be opened"), whose OK ends it. With
QZ_ALERTS=stderr the same alerts print on standard error and the run ends by itself.

  cache_alert_checks.py QZ QZAPP FIXTURE
"""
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

FIXED_51 = '<preferences><com.qz><database><cache adaptative="false" size_fixed="51"/></database></com.qz></preferences>'
ABOVE_MEMORY = '<preferences><com.qz><database><cache adaptative="true" size_minimum="100000"/></database></com.qz></preferences>'

NOT_ENOUGH = "There is not enough memory to open the database with the cache size its settings ask for."

# What the data file's settings ask for, the objects the cache question shows (none: no
# question is asked), the button clicked, and whether the database opens.
CASES = [
	("51 MB, continued", FIXED_51, {"bestcachesize": "51", "realcache": "50"}, "bOK", True),
	("51 MB, quit", FIXED_51, {"bestcachesize": "51", "realcache": "50"}, "bCancel", False),
	("above memory", ABOVE_MEMORY, None, None, False),
]


def dialogs(channel):
	return [w for w in channel.ask(do="windows")["windows"] if w["visible"] and w.get("kind_code") == "DLQz"]


def answer_question(channel, qz, run_out, case):
	what, _, expected, button, opens = case
	dialog = channel.new_dialog(set())
	objects = channel.objects(dialog)
	check(dialog["title"] == "Database cache", f"{what}: the dialog {dialog}")
	for name, value in expected.items():
		check(objects.get(name, {}).get("value") == value, f"{what}: {name} {objects.get(name)}")
	channel.click_object(objects[button])
	if not opens:
		said = channel.dismiss_alerts(qz)
		check(len(said) == 1 and "could not be opened" in said[0], f"{what}: the failure's alert {said}")
		return qzcontrol.wait(qz)
	qzcontrol.wait_line(run_out, "opened")
	check(len(dialogs(channel)) == 0, f"{what}: asked once: {dialogs(channel)}")
	return qzcontrol.stop(qz)


def run_case(work, structure, data, case, alerts_env=None):
	what, settings, expected, _, opens = case
	with open(os.path.join(os.path.dirname(data), "Preferences", "settings.QzSettings"), "w") as out:
		out.write(settings)
	sock = os.path.join(work, "c.sock")
	if os.path.exists(sock):
		os.remove(sock)
	env = dict(qzcontrol.run_env(work, sock), **(alerts_env or {}))
	run_out = os.path.join(work, "run.out")
	with open(run_out, "w") as out, open(os.path.join(work, "run.err"), "w") as err:
		qz = subprocess.Popen([QZ, "-s", structure, "-d", data], stdout=out, stderr=err, env=env)
		try:
			if alerts_env:
				# The run ends by itself, often before a channel could be connected.
				status = qzcontrol.wait(qz)
			elif expected:
				status = answer_question(qzcontrol.connect(sock), qz, run_out, case)
			else:
				# Without a question the opening stops after its alerts.
				said = qzcontrol.connect(sock).dismiss_alerts(qz)
				check(len(said) == 2 and said[0].startswith(NOT_ENOUGH) and "could not be opened" in said[1], f"{what}: the alerts {said}")
				status = qzcontrol.wait(qz)
		finally:
			if qz.poll() is None:
				qz.kill()
				qz.wait()
	log = qzcontrol.log_lines(run_out)
	errors = open(os.path.join(work, "run.err")).read()
	check(status != -1 and status < 128, f"{what}: qz ended with status {status}: {errors}")
	check(("opened" in log) == opens, f"{what}: opened {opens}: {log} {errors}")
	if not opens:
		check(status != 0, f"{what}: an unopened run ends in failure: {status}")
	if alerts_env:
		printed = [line for line in errors.split("\n") if line.startswith("alert: ")]
		check(len(printed) == 2 and printed[0].startswith("alert: " + NOT_ENOUGH) and printed[1] == "alert: Error -10509 (QzRT)" and "could not be opened" in errors, f"{what}: the printed alerts {errors}")
	else:
		check("alert:" not in errors, f"{what}: an alert printed: {errors}")


def main():
	with tempfile.TemporaryDirectory() as work:
		if not qzcontrol.build_app(QZAPP, FIXTURE, os.path.join(work, "out")):
			return 1
		structure = os.path.join(work, "out", "Cache.qzbase", "Cache.QzB")
		# The data file in a folder of its own, so that its settings level exists.
		elsewhere = os.path.join(work, "elsewhere")
		os.makedirs(os.path.join(elsewhere, "Preferences"))
		data = os.path.join(elsewhere, "Cache.QzD")
		shutil.copy(os.path.join(work, "out", "Cache.qzbase", "Cache.QzD"), data)
		for case in CASES:
			run_case(work, structure, data, case)
		run_case(work, structure, data, ("above memory, alerts on standard error",) + CASES[2][1:], {"QZ_ALERTS": "stderr"})
	return checks.report("cache_alert_checks")


if __name__ == "__main__":
	sys.exit(main())
