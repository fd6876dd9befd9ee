"""The opening's dialogs in a real run, before any database is open: a structure whose data file
is missing shows "MissingDataFile" on the control channel (its message names the structure, no
"bCreate" unless offered) and, cancelled, the opening's failure in an alert, and Alt held down before qz starts shows "OpenWithAltKey" on an Xvfb
display (captured), whose Quit ends the run without a second dialog. "--custom-dialog" shows
its internal dialog with "--custom-dialog-param" in "C_DIALOG_PARAM" even when no database is
named, and the run then ends as having nothing to open; with a database, its opening follows.

usage: opening_dialogs_checks.py QZ QZAPP EXAMPLES_DIR
       opening_dialogs_checks.py --alt QZ WORK   (on its own X server: the Alt-key run)
"""
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from qzcontrol import Checks, build_app, connect, run_env, wait  # noqa: E402


def start(qz, work, structure, env):
	sock = os.path.join(work, "c.sock")
	if os.path.exists(sock):
		os.remove(sock)
	env = dict(env, QZ_CONTROL=sock)
	out = open(os.path.join(work, "run.out"), "w")
	err = open(os.path.join(work, "run.err"), "w")
	return subprocess.Popen([qz, structure], stdout=out, stderr=err, env=env), connect(sock)


def dialogs(channel):
	return [w for w in channel.ask(do="windows")["windows"] if w["visible"] and w.get("kind_code") == "DLQz"]


def missing_data_file(checks, qz, work, structure):
	os.remove(os.path.join(os.path.dirname(structure), "Shop.QzD"))
	process, channel = start(qz, work, structure, run_env(work))
	try:
		dialog = channel.new_dialog(set())
		objects = channel.objects(dialog)
		checks.check("Shop.QzB" in objects["Mess0"].get("value", ""), "MissingDataFile: the message names the structure: %r" % objects["Mess0"])
		checks.check(objects["bOpen"]["visible"] and objects["bNoData"]["visible"], "MissingDataFile: open and no-data are offered")
		checks.check(not objects["bCreate"]["visible"], "MissingDataFile: no create button unless offered")
		channel.click_object(objects["bCancel"])
		# The opening's failure is told in an alert, whose OK ends the run.
		said = channel.dismiss_alerts(process)
		checks.check(len(said) == 1 and 'The database "Shop.QzB" could not be opened.' in said[0], "MissingDataFile: cancelled, the failure's alert: %r" % said)
	finally:
		status = wait(process, 30)
	checks.check(status not in (0, -1), "MissingDataFile: cancelled, the run ends as not opened (status %d)" % status)


# An internal dialog of a resources folder of the test's own: the shipped one's contents with one
# more form, which shows its parameter.
CUSTOM_FORM = """{
	"windowTitle": "Welcome",
	"width": 300,
	"height": 90,
	"pages": [
		{"objects": {
			"Param": {"dataSource": "C_DIALOG_PARAM", "type": "input", "left": 10, "top": 10, "width": 280, "height": 20, "enterable": false},
			"bOK": {"type": "button", "text": "OK", "action": "accept", "left": 210, "top": 56, "width": 80, "height": 24}
		}}
	]
}
"""


def custom_dialog(checks, qz, work, share, structure):
	resources = os.path.join(work, "share")
	os.makedirs(os.path.join(resources, "dialogs"))
	for name in os.listdir(share):
		if name != "dialogs":
			os.symlink(os.path.join(share, name), os.path.join(resources, name))
	for name in os.listdir(os.path.join(share, "dialogs")):
		os.symlink(os.path.join(share, "dialogs", name), os.path.join(resources, "dialogs", name))
	with open(os.path.join(resources, "dialogs", "Welcome.json"), "w") as form:
		form.write(CUSTOM_FORM)
	sock = os.path.join(work, "custom.sock")
	env = dict(run_env(work), QZ_CONTROL=sock, QZ_SHARE_DIR=resources)
	cases = [
		# (arguments, the parameter the dialog shows)
		(["--custom-dialog", "Welcome", "--custom-dialog-param", "from the command line"], "from the command line"),
		(["--custom-dialog", "Welcome"], ""),
	]
	for arguments, shown in cases:
		if os.path.exists(sock):
			os.remove(sock)
		with open(os.path.join(work, "custom.err"), "w") as err:
			process = subprocess.Popen([qz] + arguments, stdout=subprocess.DEVNULL, stderr=err, env=env)
		try:
			channel = connect(sock)
			dialog = channel.new_dialog(set())
			objects = channel.objects(dialog)
			checks.check(dialog["title"] == "Welcome", "custom dialog %s: the form's window: %r" % (arguments, dialog["title"]))
			checks.check(objects.get("Param", {}).get("value") == shown, "custom dialog %s: C_DIALOG_PARAM shown: %r" % (arguments, objects.get("Param")))
			checks.check(bool(channel.visible("Welcome")) and process.poll() is None, "custom dialog %s: the run waits for it" % arguments)
			channel.click_object(objects["bOK"])
		finally:
			status = wait(process, 30)
		with open(os.path.join(work, "custom.err")) as err:
			said = err.read()
		checks.check(status not in (0, -1) and "no application to open" in said, "custom dialog %s: then nothing to open (status %d): %r" % (arguments, status, said))
	# With a database named, its opening goes on once the dialog is closed: the structure
	# whose data file is missing asks for it next.
	if os.path.exists(sock):
		os.remove(sock)
	process = subprocess.Popen([qz, "--custom-dialog", "Welcome", structure], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
	try:
		channel = connect(sock)
		seen = set()
		first = channel.new_dialog(seen)
		checks.check(first["title"] == "Welcome", "custom dialog with a database: it comes first: %r" % first["title"])
		channel.click_object(channel.objects(first)["bOK"])
		objects = channel.objects(channel.new_dialog(seen))
		checks.check("Shop.QzB" in objects.get("Mess0", {}).get("value", ""), "custom dialog with a database: then the opening goes on: %s" % sorted(objects))
		if "bCancel" in objects:
			channel.click_object(objects["bCancel"])
			channel.dismiss_alerts(process)
	finally:
		wait(process, 30)
	# A name that is no internal dialog shows nothing and is said so.
	run = subprocess.run([qz, "--custom-dialog", "NoSuchDialog"], capture_output=True, text=True, env=dict(env, QZ_CONTROL=os.path.join(work, "none.sock")), timeout=60)
	checks.check('"NoSuchDialog" is not one of the internal dialogs' in run.stderr and run.returncode not in (0, -1), "an unknown custom dialog: %r" % run.stderr)


def alt_key_run(qz, work):
	"""Inside the display: Alt held before the start; the dialog, its capture and its Quit."""
	checks = Checks()
	env = dict(run_env(work), QZ_DISPLAY="sdl")
	subprocess.run(["xdotool", "keydown", "Alt_L"], check=True)
	process, channel = start(qz, work, os.path.join(work, "out", "Shop.qzbase"), env)
	try:
		seen = set()
		dialog = channel.new_dialog(seen)
		objects = channel.objects(dialog)
		checks.check({"rContinue", "rSelectOther", "rCreateNew", "oCancel"} <= set(objects), "OpenWithAltKey: its choices: %s" % sorted(objects))
		shot = os.path.join(work, "alt.png")
		subprocess.run(["import", "-window", "root", shot], check=True)
		size = subprocess.run(["identify", "-format", "%wx%h", shot], capture_output=True, text=True).stdout
		checks.check(size == "1280x1024", "OpenWithAltKey: the display is captured: %r" % size)
		subprocess.run(["xdotool", "keyup", "Alt_L"], check=True)
		channel.click_object(objects["oCancel"])
		# Quitting from the dialog says nothing more: no "now quitting" alert follows.
		status = wait(process, 30)
		checks.check(status != -1, "OpenWithAltKey: Quit ends the run")
	finally:
		if process.poll() is None:
			process.kill()
	with open(os.path.join(work, "run.out")) as out:
		checks.check("Customers:" not in out.read(), "OpenWithAltKey: Quit opens nothing")
	return checks.report("alt key run")


def main():
	if sys.argv[1] == "--alt":
		return alt_key_run(sys.argv[2], sys.argv[3])
	qz, qzapp, examples = (os.path.realpath(a) for a in sys.argv[1:4])
	checks = Checks()
	work = tempfile.mkdtemp()
	try:
		shutil.copytree(os.path.join(examples, "shop"), os.path.join(work, "src"))
		if not build_app(qzapp, os.path.join(work, "src"), os.path.join(work, "out")):
			return 1
		alt_work = os.path.join(work, "alt")
		os.makedirs(alt_work)
		shutil.copytree(os.path.join(work, "out"), os.path.join(alt_work, "out"))
		missing_data_file(checks, qz, work, os.path.join(work, "out", "Shop.qzbase", "Shop.QzB"))
		custom_dialog(checks, qz, work, os.path.join(os.path.dirname(examples), "share"), os.path.join(work, "out", "Shop.qzbase", "Shop.QzB"))
		# The server must not reset between xdotool's key press and qz's start.
		if shutil.which("Xvfb") and shutil.which("xdotool"):
			xvfb_run = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support", "qz_xvfb_run")
			run = subprocess.run([xvfb_run, "-screen 0 1280x1024x24 -noreset", sys.executable, os.path.abspath(__file__), "--alt", qz, alt_work], capture_output=True, text=True, timeout=120)
			print(run.stdout, run.stderr)
			checks.check(run.returncode == 0, "the Alt-key run failed")
		else:
			print("Xvfb or xdotool missing: the Alt-key run is skipped")
	finally:
		shutil.rmtree(work, ignore_errors=True)
	return checks.report("opening_dialogs_checks")


if __name__ == "__main__":
	sys.exit(main())
