#!/usr/bin/env python3
"""The maintenance centre's window in a real qz run, on the control channel (headless): the
start-up method's maintenance_center_open shows the "Maintenance" window on the open database's
files, its information page naming the structure and listing the files and tables; a click on
the toolbar's "Restore" shows the restore page's form in the same window; "Backup" is enabled on
the open database; its page's "BAK_C_b_Backup" starts a backup whose archive `qzapp archive list`
reads whole (its data file passes SQLite's integrity check once extracted), and the page shows the last backup once it ended; the restore page then lists that archive and its Restore brings the data back into the folder it proposes (sqlite3 counts the rows); with the data file made with its journal,
Analysis and Rollback are enabled and the analysis page reads the journal. With MC_SHOT set, captures of the pages are written to that folder.

  maintenance_centre_window_checks.py QZ QZAPP EXAMPLES
"""
import os
import shutil
import sqlite3
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import qzcontrol  # noqa: E402

QZ, QZAPP, EXAMPLES = (os.path.realpath(a) for a in sys.argv[1:4])
checks = qzcontrol.Checks()
check = checks.check
SHOTS = os.environ.get("MC_SHOT")

ON_STARTUP = """Customer_list
$later:=process_start("Later_customers";0;"Later")
maintenance_center_open
event_log_write(1;"opened")
"""

LATER = """While (path_kind("{go}")#1)
	process_delay(process_current;10)
End while
Add_customer("Dora";boolean_true)
Add_customer("Eve";boolean_true)
Add_customer("Finn";boolean_true)
event_log_write(1;"later")
"""


def page_objects(channel, wanted, tries=600):
	"""The window's objects once the named object is among them."""
	for _ in range(tries):
		window = channel.window("Maintenance - Shop.QzB")
		objects = channel.objects(window)
		if wanted in objects:
			return window, objects
		qzcontrol.time.sleep(0.05)
	raise AssertionError("no object " + wanted)


with tempfile.TemporaryDirectory() as work:
	src = os.path.join(work, "src")
	shutil.copytree(os.path.join(EXAMPLES, "shop"), src)
	os.remove(os.path.join(src, "expected.txt"))
	with open(os.path.join(src, "database", "onStartup.qzm"), "w") as out:
		out.write(ON_STARTUP)
	# Three more customers once the check says so (after the backup).
	go = os.path.join(work, "go")
	with open(os.path.join(src, "methods", "Later_customers.qzm"), "w") as out:
		out.write(LATER.format(go=go))
	if not qzcontrol.build_app(QZAPP, src, os.path.join(work, "out")):
		sys.exit(1)
	# A data file made afresh with its journal.
	structure = [os.path.join(root, f) for root, _, files in os.walk(os.path.join(work, "out")) for f in files if f == "Shop.QzB"][0]
	os.remove(os.path.join(os.path.dirname(structure), "Shop.QzD"))
	made = subprocess.run([QZAPP, "open", "--journal", "yes", structure], capture_output=True, text=True)
	check(made.returncode == 0 and "with journal" in made.stdout, f"journal: {made.stdout} {made.stderr}")
	socket_path = os.path.join(work, "c.sock")
	env = qzcontrol.run_env(work, socket_path)
	if not SHOTS:
		env.pop("QZ_DISPLAY", None)
	log = os.path.join(work, "run.out")
	proc = None
	with open(log, "w") as out, open(os.path.join(work, "run.err"), "w") as err:
		proc = subprocess.Popen([QZ, os.path.join(work, "out", "Shop.qzbase")], stdout=out, stderr=err, env=env)
	try:
		channel = qzcontrol.connect(socket_path)
		qzcontrol.wait_line(log, "opened")
		window, objects = page_objects(channel, "DT_W_Tables_LB")
		check(objects["DT_Path"]["value"].endswith("Shop.QzB"), f"DT_Path: {objects['DT_Path']}")
		check("DT_W_Path_LB" in objects, "no file list on the information page")
		check(objects["SecureCenter_03"]["enabled"], "Backup disabled on the open database")
		if SHOTS:
			channel.ask(do="capture", path=os.path.join(SHOTS, "centre_page1.png"), window=window["reference"])
		# Analysis and Rollback are there when the open database writes a journal, as the shop does;
		# the analysis page reads the operations of the start-up method.
		journals = [f for root, _, files in os.walk(os.path.join(work, "out")) for f in files if f.endswith(".journal")]
		objects = channel.objects(window)
		check(bool(journals) and objects["SecureCenter_05"]["enabled"] and objects["SecureCenter_07"]["enabled"], f"journals {journals}: analysis {objects['SecureCenter_05']['enabled']}, rollback {objects['SecureCenter_07']['enabled']}")
		if objects["SecureCenter_05"]["enabled"]:
			channel.click_object(objects["SecureCenter_05"])
			qzcontrol.until(lambda: channel.objects(window), lambda o: "LB_Backup" in o and o["BAK_C_b_ExportLog"]["enabled"])
			if SHOTS:
				qzcontrol.time.sleep(1)
				channel.ask(do="capture", path=os.path.join(SHOTS, "centre_page5.png"), window=window["reference"])
			# A journal picked above 100 MiB asks before the page is left; refused, the page stays.
			big = os.path.join(os.path.dirname(structure), "Big.journal")
			with open(big, "wb") as out:
				out.truncate(104857601)
			channel.click_object(channel.objects(window)["BAK_C_b_Browse"])
			chooser = channel.window("Choose")
			channel.click_object(channel.objects(chooser)["vName"])
			channel.ask(do="text", text="Big.journal")
			channel.click_object(channel.objects(chooser)["bOK"])
			qzcontrol.until(lambda: channel.objects(window), lambda o: o["BAK_C_b_ExportLog"]["enabled"])
			channel.click_object(channel.objects(window)["SecureCenter_01"])
			asked = channel.window("Confirmation")
			check(channel.objects(asked)["mess0"]["value"] == "The journal is large: leave its analysis?", f"the question: {channel.objects(asked)['mess0']}")
			channel.click_object(channel.objects(asked)["bCancel"])
			qzcontrol.time.sleep(1)
			check("LB_Backup" in channel.objects(window), "the page left although the question was refused")
			channel.click_object(channel.objects(window)["SecureCenter_01"])
			asked = channel.window("Confirmation")
			channel.click_object(channel.objects(asked)["bOK"])
			page_objects(channel, "DT_W_Tables_LB")
			os.remove(big)
		objects = channel.objects(window)
		channel.click_object(objects["SecureCenter_06"])
		window6, objects = page_objects(channel, "BAK_X_Backup_list_LB")
		check(window6["reference"] == window["reference"], f"the restore page opened in another window: {window6} {window}")
		check("DT_W_Tables_LB" not in objects, "the information page's list stayed")
		check(objects["BAK_C_txt_DestFolderRe"]["value"] != "" or not objects["BAK_C_b_Restore"]["enabled"], f"restore: {objects['BAK_C_txt_DestFolderRe']}")
		if SHOTS:
			qzcontrol.time.sleep(1)
			channel.ask(do="capture", path=os.path.join(SHOTS, "centre_page6.png"), window=window6["reference"])
		channel.click_object(objects["SecureCenter_03"])
		window3, objects = page_objects(channel, "BAK_C_b_Backup")
		check(objects["BAK_C_b_Backup"]["enabled"] and objects["BAK_C_b_Prefs"]["enabled"], "the backup page's buttons disabled before a backup")
		check(objects["BAK_C_txt_LastDate"]["value"] == "", f"a last backup before any: {objects['BAK_C_txt_LastDate']}")
		channel.click_object(objects["BAK_C_b_Backup"])
		objects = qzcontrol.until(lambda: channel.objects(window3), lambda o: o["BAK_C_txt_LastDate"]["value"] != "" and o["BAK_C_b_Backup"]["enabled"])
		check(objects["BAK_C_txt_LastDate"]["value"] != "", f"no last backup shown: {objects['BAK_C_txt_LastDate']}")
		check(objects["SecureCenter_01"]["enabled"] and objects["BAK_C_b_Prefs"]["enabled"], "the toolbar or the settings stayed disabled after the backup")
		if SHOTS:
			qzcontrol.time.sleep(1)
			channel.ask(do="capture", path=os.path.join(SHOTS, "centre_page3.png"), window=window3["reference"])
		archives = [os.path.join(root, f) for root, _, files in os.walk(work) for f in files if f.endswith(".QZBK")]
		check(len(archives) == 1, f"archives: {archives}")
		if archives:
			listed = subprocess.run([QZAPP, "archive", "list", archives[0]], capture_output=True, text=True)
			check(listed.returncode == 0 and "./Shop.QzD\tDataFile" in listed.stdout, f"archive list: {listed.stdout} {listed.stderr}")
			dest = os.path.join(work, "extracted")
			extracted = subprocess.run([QZAPP, "archive", "extract", archives[0], dest], capture_output=True, text=True)
			check(extracted.returncode == 0, f"extracted: {extracted.stderr}")
			base = sqlite3.connect(os.path.join(dest, "Shop.QzD"))
			# The text indexes' collation, as the runtime registers it: no case, no accent for these rows.
			base.create_collation("qz_0409_01", lambda a, b: (a.casefold() > b.casefold()) - (a.casefold() < b.casefold()))
			check(base.execute("PRAGMA integrity_check").fetchone()[0] == "ok", "the archived data file is unsound")
			base.close()
		# The restore page lists the archive just made; its Restore brings the data back into
		# the folder the page proposes, as sqlite3 counts it.
		channel.click_object(objects["SecureCenter_06"])
		objects = qzcontrol.until(lambda: channel.objects(window3), lambda o: "BAK_C_b_Restore" in o and o["BAK_C_txt_Path"]["value"] != "" and o["BAK_C_b_Restore"]["enabled"])
		check(objects["BAK_C_txt_Path"]["value"] in archives, f"the page's archive: {objects['BAK_C_txt_Path']} {archives}")
		dest = objects["BAK_C_txt_DestFolderRe"]["value"]
		check(dest != "" and not os.path.exists(dest), f"the proposed folder: {dest}")
		channel.click_object(objects["BAK_C_b_Restore"])
		alert = channel.window("Attention")
		said = channel.objects(alert)["mess0"]["value"]
		check(said == "The restore is complete.", f"the restore's alert: {said}")
		if SHOTS:
			channel.ask(do="capture", path=os.path.join(SHOTS, "centre_restore_alert.png"))
		channel.click_object(channel.objects(alert)["bOK"])
		restored = os.path.join(dest, "Shop.QzD")
		live = [os.path.join(os.path.dirname(structure), "Shop.QzD")]
		count = lambda path: subprocess.run(["sqlite3", path, "select count(*) from t1"], capture_output=True, text=True).stdout.strip()
		check(os.path.isfile(restored) and live and count(restored) == count(live[0]) == "3", f"restored {restored}: {count(restored) if os.path.isfile(restored) else 'missing'} rows, live {count(live[0]) if live else '?'}")
		# The thermometer goes and the toolbar comes back once the process has ended.
		ended = lambda o: not o["BAK_C_the_ThermoRe"]["visible"] and o["SecureCenter_01"]["enabled"]
		check(ended(qzcontrol.until(lambda: channel.objects(window3), ended)), "the restore's thermometer or disabled toolbar stayed after it ended")
		# Three customers saved after the backup; the rollback page lists them from the journal.
		open(go, "w").close()
		qzcontrol.wait_line(log, "later")
		# Restored again with the journal integrated: the backup's customers and the three later.
		channel.click_object(channel.objects(window3)["SecureCenter_06"])
		objects = qzcontrol.until(lambda: channel.objects(window3), lambda o: "BAK_C_b_Restore" in o and o["BAK_C_b_Restore"]["enabled"])
		channel.click_object(objects["BAK_C_b_IntegrateLog"])
		qzcontrol.until(lambda: channel.objects(window3), lambda o: o["BAK_C_b_IntegrateLog"]["value"] in ("1", "true", "True"))
		channel.click_object(objects["BAK_C_b_Restore"])
		asked = channel.window("Confirmation")
		channel.click_object(channel.objects(asked)["bOK"])
		chooser = channel.window("Choose the journal to integrate into the restored database:")
		names = channel.objects(chooser)
		channel.click_object(names["vName"])
		check(names["vFolder"]["value"] == os.path.dirname(structure) + "/", f"the journals' folder: {names['vFolder']}")
		channel.ask(do="text", text="Shop.journal")
		channel.click_object(names["bOK"])
		told = qzcontrol.until(lambda: channel.visible("Confirmation"), lambda w: w and w[0]["reference"] != asked["reference"])[0]
		said = channel.objects(told)["mess0"]["value"]
		check(said.startswith("3 operations were integrated"), f"after the integration: {said}")
		channel.click_object(channel.objects(told)["bCancel"])
		check(ended(qzcontrol.until(lambda: channel.objects(window3), ended)), "the thermometer or disabled toolbar stayed after the integration")
		check(count(restored) == "6", f"restored with the journal: {count(restored)} customers")
		channel.click_object(channel.objects(window3)["SecureCenter_07"])
		objects = qzcontrol.until(lambda: channel.objects(window3), lambda o: "BAK_C_b_Rollback" in o and not o["BAK_C_the_ThermoRollBk"]["visible"])
		check(not objects["BAK_C_b_Rollback"]["enabled"], "Rollback enabled before a row is chosen")
		channel.click_row(objects["LB_Backup"]["rect"], 3)
		objects = qzcontrol.until(lambda: channel.objects(window3), lambda o: o["BAK_C_b_Rollback"]["enabled"])
		chosen = channel.ask(do="object", window=window3["reference"], name="LB_Backup")["object"]["selection"]["elements"]
		kept = chosen.index(True) + 1 if True in chosen else 0
		check(len(chosen) == 3 and kept > 0, f"the operations listed and the one chosen: {chosen}")
		if SHOTS:
			channel.ask(do="capture", path=os.path.join(SHOTS, "centre_page7.png"), window=window3["reference"])
		# The rollback on the open database asks, then the program opens the files again in the
		# centre alone, on the rollback page, which rolls back at once: the backup's customers and
		# those of the journal up to the chosen one.
		channel.click_object(objects["BAK_C_b_Rollback"])
		confirm = channel.window("Confirmation")
		channel.click_object(channel.objects(confirm)["bOK"])
		reopened = qzcontrol.until(lambda: channel.visible("Maintenance - Shop.QzB"), lambda w: w and w[0]["reference"] != window3["reference"])[0]
		rolled = lambda o: "BAK_C_b_Rollback" in o and o["SecureCenter_01"]["enabled"] and not o["BAK_C_the_ThermoRollBk"]["visible"]
		objects = qzcontrol.until(lambda: channel.objects(reopened), rolled)
		check(rolled(objects), f"the rollback's thermometer stayed after it ended: {objects.get('BAK_C_the_ThermoRollBk')}")
		check(not objects["SecureCenter_03"]["enabled"], "Backup enabled on files")
		check(count(live[0]) == str(3 + kept), f"after the rollback to row {kept}: {count(live[0])} customers")
		folder = os.path.dirname(live[0])
		dated = [f for f in os.listdir(folder) if f.startswith("Shop 2") and f.endswith(".QzD")]
		check(len(dated) == 1 and count(os.path.join(folder, dated[0])) == "6" if dated else False, f"the replaced data file: {os.listdir(folder)}")
		# Leaving the page removes its temporary folder; the compaction runs on the files.
		before = count(live[0])
		channel.click_object(objects["SecureCenter_04"])
		objects = qzcontrol.until(lambda: channel.objects(reopened), lambda o: "DT_CompactDataFileBasic" in o)
		check(not os.path.exists(os.path.join(folder, "rollback.tmp")), "rollback.tmp left after the page closed")
		channel.click_object(objects["DT_CompactDataFileBasic"])
		objects = qzcontrol.until(lambda: channel.objects(reopened), lambda o: o["DT_W_Result"]["value"] != "")
		check(objects["DT_W_Result"]["value"] == "Done: no error found.", f"the compaction: {objects['DT_W_Result']}")
		if SHOTS:
			qzcontrol.time.sleep(1)
			channel.ask(do="capture", path=os.path.join(SHOTS, "centre_page4_files.png"), window=reopened["reference"])
		archived = [d for d in os.listdir(folder) if os.path.isfile(os.path.join(folder, d, "Shop.QzD"))]
		check(len(archived) == 1 and count(live[0]) == before == str(3 + kept), f"archive folders {archived} in {os.listdir(folder)}, rows {count(live[0])} against {before}")
		# Closing the centre opened for maintenance alone quits the program after an alert.
		channel.ask(do="close", window=reopened["reference"])
		message = channel.window("Message")
		check(channel.objects(message)["mess0"]["value"] != "", "the closing alert says nothing")
		channel.click_object(channel.objects(message)["bOK"])
		check(qzcontrol.wait(proc, 60) == 0, f"the program's status after the centre closed: {proc.returncode}")
	except (AssertionError, OSError, ValueError, KeyError, subprocess.TimeoutExpired) as error:
		checks.failures.append(f"{error!r}: {qzcontrol.log_lines(log)} {open(os.path.join(work, 'run.err')).read()}")
	finally:
		if proc and proc.poll() is None:
			proc.kill()
			proc.wait()

sys.exit(checks.report("maintenance_centre_window_checks"))
