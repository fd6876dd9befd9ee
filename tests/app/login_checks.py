#!/usr/bin/env python3
"""The login at start-up of a structure with users (kept in it: the designer with a password,
the administrator, bob), in qz driven headless through its control channel. "PassBootList"
lists them, the designer chosen; a
wrong password keeps the dialog and onStartup has not logged; the right one lets it log. The
remember box writes the login into an owner-only file (600) and the next start asks nothing;
that file opened to others (644) brings the dialog back; unticking the box empties the entry.
The structure's "LoginImage.png" shows in "Custom_Image", which the form file hides.
Headless without a channel and nothing remembered, no one logs in and the run ends with 1.
Started as bob, current_user_change without a name runs the same dialog: the designer's
password makes the designer the current user (OK 1); its cancel leaves bob, OK 0 and no error.

  login_checks.py QZ QZAPP FIXTURE
"""
import glob
import json
import os
import shutil
import stat
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import qzcontrol  # noqa: E402

QZ, QZAPP, FIXTURE = (os.path.realpath(a) for a in sys.argv[1:4])
checks = qzcontrol.Checks()
check = checks.check

# The clients' common part: the login dialog found (none once the line "until" is logged, when
# given), its objects, clicks and the password typed.
DIALOG_CLIENT = r"""
import json, sys, time
import qzcontrol
path, out, mode = sys.argv[1], sys.argv[2], sys.argv[3]
ask = qzcontrol.connect(path).ask
report = {}
def dialog(until=None):
    for _ in range(400):
        found = [x for x in ask(do="windows")["windows"] if x["visible"] and x.get("kind_code") == "DLQz"]
        if found:
            return found[0]
        if until and any(l == until for l in qzcontrol.log_lines(out)):
            return None
        time.sleep(0.05)
    return None
def objects(d):
    return {o["name"]: o for o in ask(do="objects", window=d["reference"])["objects"]}
def click(o):
    r = o["rect"]
    assert ask(do="click", x=(r["left"] + r["right"]) / 2, y=(r["top"] + r["bottom"]) / 2)["ok"]
def type_password(d, text):
    # Tabbed into, the entry's text is selected: typing replaces it.
    click(objects(d)["password"])
    for key in ("Tab", "Shift+Tab"):
        assert ask(do="key", key=key)["ok"]
    assert ask(do="text", text=text)["ok"]
"""

CLIENT = DIALOG_CLIENT + r"""
d = dialog("started")
report["dialog"] = d is not None
if d is not None:
    o = objects(d)
    report["user"] = o["listpass"]["value"]
    # The settings' picture in "Custom_Image": shown and drawn.
    shot = out + ".png"
    assert ask(do="capture", path=shot, window=d["reference"])["ok"]
    r, c = o["Custom_Image"]["rect"], d["content"]
    report["picture_visible"] = o["Custom_Image"]["visible"]
    report["picture"] = qzcontrol.pixel(shot, int((r["left"] + r["right"]) / 2 - c["left"]), int((r["top"] + r["bottom"]) / 2 - c["top"]))
    type_password(d, "wrong")
    click(objects(d)["bOK"])
    # A refused login answers after a wait.
    for _ in range(60):
        time.sleep(0.1)
        if objects(d)["vError"]["value"]:
            break
    report["kept"] = dialog("started") is not None
    report["error"] = objects(d)["vError"]["value"]
    report["masked"] = objects(d)["password"]["value"]
    report["started_early"] = "started" in qzcontrol.log_lines(out)
    type_password(d, "adapass")
    if mode != "keep":
        click(objects(d)["cbRememberPassword"])
    click(objects(d)["bOK"])
qzcontrol.wait_line(out, "started")
print(json.dumps(report))
"""


SWITCH_CLIENT = DIALOG_CLIENT + r"""
qzcontrol.wait_line(out, "started")
d = dialog()
report["dialog"] = d is not None
if d is not None:
    o = objects(d)
    report["user"] = o["listpass"]["value"]
    if mode == "cancel":
        click(o["bCancel"])
    else:
        type_password(d, "adapass")
        click(objects(d)["bOK"])
qzcontrol.wait_line(out, "switched")
report["lines"] = [l for l in qzcontrol.log_lines(out) if l.startswith("switched")]
print(json.dumps(report))
"""


def main():
	with tempfile.TemporaryDirectory() as work:
		src = os.path.join(work, "src")
		os.makedirs(os.path.join(src, "database"))
		shutil.copy(os.path.join(FIXTURE, "structure.xml"), src)
		switch = os.path.join(work, "switch")
		with open(os.path.join(src, "database", "onStartup.qzm"), "w") as out:
			out.write('event_log_write(1;"started")\n'
				f'If (path_kind("{switch}")=1)\n'
				'error_method_set("Catch")\n<>err:=0\n'
				'current_user_change\n'
				'event_log_write(1;"switched "+value_to_text(OK)+" "+current_user_name+" err="+value_to_text(<>err))\n'
				'End if\n')
		os.makedirs(os.path.join(src, "methods"))
		with open(os.path.join(src, "methods", "Catch.qzm"), "w") as out:
			out.write("<>err:=Error\n")
		if not qzcontrol.build_app(QZAPP, src, os.path.join(work, "out")):
			return 1
		base = os.path.join(work, "out", "Dialogs.qzbase")
		structure = glob.glob(os.path.join(base, "*.QzB"))[0]
		for verb in (["add-user", "bob"],):
			subprocess.run([QZAPP, "users", structure] + verb, check=True, capture_output=True)
		for number, password in (("1", "adapass"), ("3", "bobpass")):
			pw = os.path.join(work, "pw" + number)
			with open(pw, "w") as out:
				out.write(password + "\n")
			os.chmod(pw, 0o600)
			subprocess.run([QZAPP, "users", structure, "passwd", number, "--password-file", pw], check=True)
		# The login's own picture, found by name in the structure's Resources folder.
		os.makedirs(os.path.join(base, "Resources"), exist_ok=True)
		subprocess.run(["convert", "-size", "64x64", "xc:#FF0000", os.path.join(base, "Resources", "LoginImage.png")], check=True)

		def run(mode, client=CLIENT, arguments=()):
			env = qzcontrol.run_env(work, os.path.join(work, "c.sock"))
			if not os.path.isdir(os.path.join(env["XDG_CONFIG_HOME"], "qz", "Qz Window Bounds v17")):
				qzcontrol.write_mdi_bounds(env)
			run_out = os.path.join(work, "run.out")
			report = {}
			with open(run_out, "w") as out, open(os.path.join(work, "run.err"), "w") as err:
				qz = subprocess.Popen([QZ, base] + list(arguments), stdout=out, stderr=err, env=env)
				try:
					client = qzcontrol.run_client(client, env["QZ_CONTROL"], run_out, mode, timeout=40)
					check(client.returncode == 0, f"{mode}: the client failed: {client.stderr}")
					if client.returncode == 0:
						report = json.loads(client.stdout.strip().split("\n")[-1])
				except subprocess.TimeoutExpired:
					check(False, f"{mode}: the client did not finish: {qzcontrol.log_lines(run_out)} {open(os.path.join(work, 'run.err')).read()}")
				status = qzcontrol.stop(qz)
			errors = open(os.path.join(work, "run.err")).read()
			check(status < 128, f"{mode}: qz ended with status {status}: {errors}")
			check("adapass" not in errors and "adapass" not in open(run_out).read(), f"{mode}: the password was printed")
			return report, env

		def remembered(env):
			found = glob.glob(os.path.join(env["XDG_CONFIG_HOME"], "qz", "Logins", "*.login"))
			return found[0] if found else None

		# Asked: a wrong password kept, the right one taken and remembered.
		report, env = run("remember")
		check(report.get("dialog") is True and report.get("user") == "Designer", f"the login dialog lists the designer first {report}")
		check(report.get("kept") is True and report.get("error") and report.get("started_early") is False, f"the wrong password {report}")
		check(report.get("masked") == "\u2022" * 5, f"the password as the channel shows it {report}")
		check(report.get("picture_visible") is True and report.get("picture") in ("srgb(255,0,0)", "srgba(255,0,0,1)", "red"), f"the login's picture is shown and drawn {report}")
		entry = remembered(env)
		check(entry is not None and stat.S_IMODE(os.stat(entry).st_mode) == 0o600, f"the remembered login {entry}")
		check(entry is not None and stat.S_IMODE(os.stat(os.path.dirname(entry)).st_mode) == 0o700, "the remembered login's folder")
		check(entry is not None and "adapass" not in open(entry).read(), "the password itself was remembered")
		# Remembered: nothing asked.
		report, env = run("none")
		check(report.get("dialog") is False, f"a remembered login asked again {report}")
		# Opened to others: ignored, asked again; the box left unticked forgets it.
		if entry:
			os.chmod(entry, 0o644)
		report, env = run("keep")
		check(report.get("dialog") is True, f"a login others may read was taken {report}")
		check(entry is not None and "Designer" not in open(entry).read(), "unticking the box kept the entry")

		# Started as bob, the change of user without a name asks in the same dialog.
		open(switch, "w").close()
		for mode, wanted in (("designer", "switched 1 Designer err=0"), ("cancel", "switched 0 bob err=0")):
			report, env = run(mode, SWITCH_CLIENT, ("--user", "bob", "--password-file", os.path.join(work, "pw3")))
			check(report.get("dialog") is True and report.get("lines") == [wanted], f"the change of user, {mode}: {report}")
		os.remove(switch)

		# Headless without a channel, nothing remembered: no one logs in.
		result = subprocess.run([QZ, base], capture_output=True, text=True, env=qzcontrol.run_env(work), timeout=40)
		check(result.returncode == 1 and "started" not in result.stdout, f"the headless run {result.returncode} {result.stdout} {result.stderr}")
	return checks.report("login_checks")


if __name__ == "__main__":
	sys.exit(main())
