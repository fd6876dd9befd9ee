#!/usr/bin/env python3
"""A server's application on a client's display: its form windows and the administration window.

qzserver serves the shop; `qz ann.QzLink` (QZ_DISPLAY=sdl on the check's own Xvfb, driven
through its control channel) opens it: the shop's start-up opens the customers' list window
(`Customers_window`, the project's form "Forms/Customers.json", which the client copies from the
server with the structure's other folders), whose capture shows the three customers' rows; the
cache folder holds the server's form descriptions byte for byte. The start-up then runs
`administration_window_open`: for bob (an administrator) it opens the administration window with
OK 1, the window showing the server's overview page, and its close box closes it; for carl (no administrator) it gives OK 0 and
error -9991, and no window. Each then runs `resource_folder_notify_changed`: ann, watching with
`qzapp remote --watch`, brings her copy of the Resources folder up to date. The list closed, the quit ends qz with status 0. Captures are kept in QZ_CHECK_SHOTS when set.

Usage: remote_forms_checks.py QZSERVER QZAPP QZ EXAMPLES/shop
"""
import filecmp
import json
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
sys.path.insert(0, HERE)
from checklib import check, finish, make_users, start_server, stop_server  # noqa: E402
import qzcontrol  # noqa: E402

QZSERVER, QZAPP, QZ, SHOP = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4]

ADMINISTRATION = """error_method_set("Catch")
<>err:=0
administration_window_open
event_log_write(1;"Administration: "+value_to_text(OK)+" err="+value_to_text(<>err))
<>err:=0
resource_folder_notify_changed(boolean_true)
event_log_write(1;"Notified: "+value_to_text(<>err))
"""

# Waits for the customers' list and the administration window, captures both, then quits; the
# last line is what it found.
CLIENT = r'''
import json, sys, time
import qzcontrol
channel = qzcontrol.connect(sys.argv[1])
out, shots, admin = sys.argv[2], sys.argv[3], sys.argv[4] == "1"
found = {}
def titled(part):
	for _ in range(1200):
		for w in channel.ask(do="windows")["windows"]:
			if w["visible"] and part in w["title"]:
				return w
		time.sleep(0.05)
	return None
found["administration"] = qzcontrol.wait_line(out, "Administration: ")
customers = titled("Customers")
found["customers"] = customers["title"] if customers else None
if customers:
	objects = channel.objects(customers)
	found["customer_objects"] = sorted(objects)
	path = shots + "/customers.png"
	assert channel.ask(do="capture", path=path, window=customers["reference"])["ok"]
	found["customers_capture"] = path
if admin:
	window = titled("dministration")
	found["administration_window"] = window["title"] if window else None
	if window:
		path = shots + "/administration.png"
		time.sleep(2)
		assert channel.ask(do="capture", path=path, window=window["reference"])["ok"]
		found["administration_capture"] = path
found["titles"] = [w["title"] for w in channel.ask(do="windows")["windows"] if w["visible"]]
# As a user ends: the administration window and the list closed by their close boxes.
if admin and window:
	found["administration_closed"] = channel.ask(do="close", window=window["reference"])["ok"]
	for _ in range(400):
		if not any("dministration" in w["title"] for w in channel.ask(do="windows")["windows"] if w["visible"]):
			break
		time.sleep(0.05)
	else:
		found["administration_closed"] = False
if customers:
	channel.ask(do="close", window=customers["reference"])
	for _ in range(400):
		if not any("Customers" in w["title"] for w in channel.ask(do="windows")["windows"] if w["visible"]):
			break
		time.sleep(0.05)
	else:
		found["customers_closed"] = False
channel.ask(do="quit")
print(json.dumps(found))
'''


def colours(png):
	"""The distinct colours of a capture."""
	run = subprocess.run(["convert", png, "-format", "%k", "info:"], capture_output=True, text=True)
	return int(run.stdout.strip() or 0)


def main():
	if not shutil.which("convert") or not os.environ.get("DISPLAY"):
		print("remote_forms_checks: imagemagick or the display is missing")
		return 0
	with tempfile.TemporaryDirectory(prefix="remote-forms-checks-") as folder:
		source = os.path.join(folder, "src")
		shutil.copytree(SHOP, source)
		os.remove(os.path.join(source, "expected.txt"))
		with open(os.path.join(source, "database", "onStartup.qzm"), "a") as handle:
			handle.write("\n" + ADMINISTRATION)
		with open(os.path.join(source, "methods", "Catch.qzm"), "w") as handle:
			handle.write("<>err:=Error\n")
		subprocess.run([QZAPP, "build", source, folder], check=True, stdout=subprocess.DEVNULL)
		app = os.path.join(folder, "Shop.qzbase", "Shop.QzB")
		users, passwords = make_users(folder, more_users=(("carl", "third"),))
		server, address, _, pin = start_server(QZSERVER, folder, app, users, os.path.join(folder, "status.json"))
		shots = os.environ.get("QZ_CHECK_SHOTS") or os.path.join(folder, "shots")
		os.makedirs(shots, exist_ok=True)
		# ann watches: the notice of a client's 1052 brings her copy of the Resources folder
		# up to date.
		ann_link = os.path.join(folder, "ann.QzLink")
		with open(ann_link, "w") as handle:
			handle.write(f'<?xml version="1.0" encoding="UTF-8"?>\n<database_shortcut is_remote="true" server_path="{address}" '
				f'server_database_name="Shop" user_name="ann" server_certificate_sha256="{pin}"/>\n')
		watcher = subprocess.Popen([QZAPP, "remote", ann_link, "--password-file", passwords["ann"], "--sync-only", "--watch", "120"],
			stdout=subprocess.PIPE, text=True, env=dict(os.environ, XDG_CACHE_HOME=os.path.join(folder, "cache-ann")))
		try:
			for name, password, admin in (("bob", "other", True), ("carl", "third", False)):
				link = os.path.join(folder, name + ".QzLink")
				with open(link, "w") as handle:
					handle.write(f'<?xml version="1.0" encoding="UTF-8"?>\n<database_shortcut is_remote="true" server_path="{address}" '
						f'server_database_name="Shop" user_name="{name}" password="{password}" server_certificate_sha256="{pin}"/>\n')
				work = os.path.join(folder, name)
				os.makedirs(work)
				env = qzcontrol.on_display(qzcontrol.run_env(work, os.path.join(work, "c.sock")))
				qzcontrol.write_mdi_bounds(env)
				out_path = os.path.join(work, "run.out")
				with open(out_path, "w") as out, open(os.path.join(work, "run.err"), "w") as err:
					run = subprocess.Popen([QZ, link], stdout=out, stderr=err, env=env)
				own = os.path.join(shots, name)
				os.makedirs(own, exist_ok=True)
				answer = qzcontrol.run_client(CLIENT, env["QZ_CONTROL"], out_path, own, "1" if admin else "0", timeout=150)
				status = qzcontrol.wait(run, 60)
				with open(os.path.join(work, "run.err")) as errors:
					error_text = errors.read()
				check(answer.returncode == 0, f"{name}: the client failed: {answer.stderr} {error_text}")
				if answer.returncode != 0:
					continue
				found = json.loads(answer.stdout.strip().split("\n")[-1])
				check(status == 0, f"{name}: qz ended with {status}: {error_text} {found}")
				check("Notified: 0" in qzcontrol.log_lines(out_path), f"{name}: resource_folder_notify_changed sends the notice")
				check(found.get("customers"), f"{name}: the customers' window is shown: {found}")
				if found.get("customers_capture"):
					check(colours(found["customers_capture"]) > 8, f"{name}: the customers' window draws its list: {found['customers_capture']}")
				cache = os.path.join(work, "cache", "qz", "ClientLocal")
				copies = [os.path.join(cache, entry) for entry in os.listdir(cache)] if os.path.isdir(cache) else []
				forms = os.path.join(folder, "Shop.qzbase", "Forms")
				for form in ("Customers.json", "Customer.json"):
					check(copies and os.path.isfile(os.path.join(copies[0], "Forms", form)) and filecmp.cmp(os.path.join(forms, form), os.path.join(copies[0], "Forms", form), shallow=False),
						f"{name}: the server's {form} in the cache folder: {copies}")
				if admin:
					check(found.get("administration") == "Administration: 1 err=0", f"{name}: 1047 opens the window: {found}")
					check(found.get("administration_window"), f"{name}: the administration window is shown: {found}")
					check(found.get("administration_closed"), f"{name}: its close box closes the administration window: {found}")
					if found.get("administration_capture"):
						check(colours(found["administration_capture"]) > 8, f"{name}: the administration window draws its page")
				else:
					check(found.get("administration") == "Administration: 0 err=-9991", f"{name}: 1047 is refused: {found}")
					check(not any("dministration" in title for title in found.get("titles", [])), f"{name}: no administration window: {found}")
			watched, _ = watcher.communicate(timeout=150)
			answer = json.loads(watched.strip().split("\n")[-1]) if watched.strip() else {}
			check(answer.get("folder_updates", 0) >= 1, f"a client's resource_folder_notify_changed reaches the others: {answer}")
		finally:
			if watcher.poll() is None:
				watcher.kill()
				watcher.wait()
			stop_server(server)
	finish()


if __name__ == "__main__":
	main()
