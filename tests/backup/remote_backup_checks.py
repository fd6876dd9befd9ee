#!/usr/bin/env python3
"""A client's backup commands reach the server's backup.

qzserver serves the shop example, its next journal file set. ann's headless `qz ann.QzLink`
asks for the last backup before any (date and time 0, status unknown), backs the server up
with `backup_start`, reads the status, the last backup's date, the next scheduled one (none
yet), the last restore and the server's journal path. The archive is in the server's folder,
lists whole with `qzapp archive list` and its data file passes sqlite3's integrity check.
Over raw requests the settings file's text is read (xmllint takes it); bob, an administrator,
stores it with a daily schedule, which "Backup.xml" on the server then holds; carl, who is
none, is refused and the file stays. carl's own `qz` backs up (a second archive) and reads
the next backup the server now schedules.

Usage: remote_backup_checks.py QZSERVER QZAPP QZ EXAMPLES/shop
"""
import glob
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "network"))
from checklib import Client, check, finish, make_users, start_server, stop_server  # noqa: E402

QZSERVER, QZAPP, QZ, SHOP = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4]

METHODS = {
	"Say": """event_log_write(1;$1+": "+$2)
""",
	"Catch": """<>err:=Error
""",
	"Info": """variable_declare_date($d)
variable_declare_time($t)
variable_declare_long($s)
variable_declare_text($x)
backup_info_get(0;$d;$t)
Say("Last";value_to_text($d=!00/00/00!)+" "+value_to_text($t=?00:00:00?)+" "+value_to_text($d=date_today))
backup_info_get(2;$s;$x)
Say("Status";value_to_text($s)+" "+$x)
""",
}

ANN = """error_method_set("Catch")
Info
backup_start
Say("Backup";value_to_text(OK=1))
Info
variable_declare_date($d)
variable_declare_time($t)
backup_info_get(4;$d;$t)
Say("Next";value_to_text($d>=date_today))
restore_info_get(0;$d;$t)
Say("Restore";value_to_text($d=!00/00/00!))
Say("Journal";journal_file_path+" "+value_to_text(OK=1))
"""

CARL = """error_method_set("Catch")
backup_start
Say("Carl's backup";value_to_text(OK=1))
Info
variable_declare_date($d)
variable_declare_time($t)
backup_info_get(4;$d;$t)
Say("Next";value_to_text($d>=date_today)+" "+value_to_text($d<=(date_today+1)))
"""

START = """If (current_user_name="ann")
{ann}
Else
{carl}
End if
"""


def run_qz(link, cache):
	environment = dict(os.environ, XDG_CACHE_HOME=cache, XDG_STATE_HOME=os.path.join(os.path.dirname(cache), "state"))
	environment.pop("QZ_DISPLAY", None)
	run = subprocess.run([QZ, link], capture_output=True, text=True, env=environment, timeout=240)
	return run.returncode, [line for line in run.stdout.splitlines() if ": " in line and not line.startswith("Customers")], run.stderr


def text_of(body_hex):
	"""A text as the toolkit's stream writes it: a 32-bit count of UTF-16 units, then them."""
	data = bytes.fromhex(body_hex)
	count = int.from_bytes(data[:4], "little")
	return data[4:4 + 2 * count].decode("utf-16-le")


def hex_of_text(text):
	units = text.encode("utf-16-le")
	return (len(units) // 2).to_bytes(4, "little").hex() + units.hex()


with tempfile.TemporaryDirectory(prefix="remote-backup-checks-") as folder:
	source = os.path.join(folder, "src")
	shutil.copytree(SHOP, source)
	os.remove(os.path.join(source, "expected.txt"))
	with open(os.path.join(source, "database", "onStartup.qzm"), "w") as handle:
		handle.write(START.replace("{ann}", ANN).replace("{carl}", CARL))
	for name, text in METHODS.items():
		with open(os.path.join(source, "methods", name + ".qzm"), "w") as handle:
			handle.write(text)
	subprocess.run([QZAPP, "build", source, folder], check=True, stdout=subprocess.DEVNULL)
	base = os.path.join(folder, "Shop.qzbase")
	app = os.path.join(base, "Shop.QzB")
	journal = os.path.join(base, "Shop.journal")
	subprocess.run([QZAPP, "backup", "journal", app, "--next", journal], check=True, stdout=subprocess.DEVNULL)
	users, passwords = make_users(folder, more_users=(("carl", "third"),))
	server, address, port, pin = start_server(QZSERVER, folder, app, users, os.path.join(folder, "status.json"))
	collations = os.path.join(os.path.dirname(QZSERVER), "platform", "engine", "extension", "libqzcollation.so")
	links = {}
	for name, password in (("ann", "secret"), ("carl", "third")):
		links[name] = os.path.join(folder, name + ".QzLink")
		with open(links[name], "w") as handle:
			handle.write(f'<?xml version="1.0" encoding="UTF-8"?>\n<database_shortcut is_remote="true" server_path="{address}" '
				f'server_database_name="Shop" user_name="{name}" password="{password}" server_certificate_sha256="{pin}"/>\n')
	try:
		status, said, err = run_qz(links["ann"], os.path.join(folder, "cache-ann"))
		check(status == 0, f"ann's qz ended with {status}: {err[-800:]}")
		archives = sorted(glob.glob(os.path.join(base, "Shop[[]*[]].QZBK")))
		check(len(archives) == 1, f"one archive beside the server's structure: {os.listdir(base)}")
		expected = [
			"Last: True True False",
			"Status: -1 ",
			"Backup: True",
			"Last: False False True",
			"Status: 0 The last backup was successful.",
			"Next: False",
			"Restore: True",
			f"Journal: {journal} True",
		]
		check(said == expected, f"ann's backup:\n{said}\nexpected\n{expected}\n{err[-600:]}")
		if archives:
			listing = subprocess.run([QZAPP, "archive", "list", archives[0]], capture_output=True, text=True)
			check(listing.returncode == 0 and "./Shop.QzD\tDataFile" in listing.stdout, f"the archive lists whole: {listing.stdout[-400:]} {listing.stderr}")
			out = os.path.join(folder, "extracted")
			extract = subprocess.run([QZAPP, "archive", "extract", archives[0], out], capture_output=True, text=True)
			check(extract.returncode == 0, f"the archive extracts: {extract.stderr}")
			sound = subprocess.run(["sqlite3", "-batch", "-readonly", "-cmd", ".load " + collations, os.path.join(out, "Shop.QzD"), "PRAGMA integrity_check;"], capture_output=True, text=True)
			check(sound.stdout.strip() == "ok", f"the backed-up data file is sound: {sound.stdout} {sound.stderr}")

		settings_file = os.path.join(base, "Preferences", "Backup", "Backup.xml")
		bob = Client(QZAPP, address, pin, "bob", passwords["bob"])
		carl = Client(QZAPP, address, pin, "carl", passwords["carl"])
		try:
			answer = carl.tell("request 48 01")
			check(answer and answer["status"] == 0, f"the settings' text read: {answer}")
			text = text_of(answer["body_hex"]) if answer and answer["status"] == 0 else ""
			lint = subprocess.run(["xmllint", "--noout", "-"], input=text, capture_output=True, text=True)
			check("Frequency" in text and lint.returncode == 0, f"the text is the settings file: {lint.stderr} {text[:300]}")
			daily = text.replace('Frequency="Never"', 'Frequency="Daily"') if 'Frequency="Never"' in text else text.replace(">Never<", ">Daily<")
			check(daily != text, f"a schedule to change: {text[:600]}")
			with open(settings_file) as handle:
				before = handle.read()
			answer = carl.tell("request 49 01" + hex_of_text(daily))
			with open(settings_file) as handle:
				check(answer and answer["status"] == -9991 and handle.read() == before, f"carl may not store the settings: {answer}")
			answer = bob.tell("request 49 01" + hex_of_text(daily))
			check(answer and answer["status"] == 0 and answer["body_hex"] == "00" * 8, f"bob stores them: {answer}")
			stored = subprocess.run(["xmllint", "--noout", settings_file], capture_output=True, text=True)
			with open(settings_file) as handle:
				check(stored.returncode == 0 and handle.read() != before, f"the server's file holds the daily schedule: {stored.stderr}")
			answer = bob.tell("request 50")
			check(answer and answer["status"] == 0, f"the last restore: {answer}")
		finally:
			bob.close()
			carl.close()
		status, said, err = run_qz(links["carl"], os.path.join(folder, "cache-carl"))
		check(status == 0, f"carl's qz ended with {status}: {err[-800:]}")
		expected = ["Carl's backup: True", "Last: False False True", "Status: 0 The last backup was successful.", "Next: True True"]
		check(said == expected, f"carl's backup:\n{said}\nexpected\n{expected}\n{err[-600:]}")
		archives = sorted(glob.glob(os.path.join(base, "Shop[[]*[]].QZBK")))
		check(len(archives) == 2, f"a second archive: {archives}")
	finally:
		stop_server(server)

finish()
