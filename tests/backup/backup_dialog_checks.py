#!/usr/bin/env python3
"""The backup dialog from the File menu of a real run (user_mode_run.py's application): it shows
the destination folder, its start button starts the backup process and closes the dialog; opened
again while that backup runs the button offers the stop and the dialog closes by itself at the
end. The archive made holds the structure and the data file, which sqlite3 finds sound; the
restore dialog of the File menu restores it into the folder beside it.

  backup_dialog_checks.py QZ QZAPP FIXTURE
"""
import os
import sqlite3
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "app"))
from user_mode_run import run_script  # noqa: E402

CLIENT = r"""
report = {}
wait_kind("CUST")
choose("Mode", "Design")
app_window("Customers: 10 000 of 10 000")
choose("File", "Backup...")
d = wait_dialog()
o = objects(d)
report["title"] = d["title"]
report["destination"] = o["txt_BackupFullName"]["value"]
report["date before"] = o["txt_LastSaveDate"]["value"]
click(o["b_Save"])
wait_no_dialog()
# Until the backup is over: while it runs the dialog offers the stop and closes by itself.
report["seen running"] = False
for _ in range(200):
    choose("File", "Backup...")
    d = wait_dialog()
    o = objects(d)
    if o["b_Save"]["title"] != "Stop":
        report["date after"] = o["txt_LastSaveDate"]["value"]
        click(o["b_Cancel"])
        wait_no_dialog()
        break
    report["seen running"] = True
    report["cancel while running"] = o["b_Cancel"]["enabled"]
    wait_no_dialog()
# The restore of that archive: chosen by its path in the file dialog, into the folder proposed
# beside it; the dialog closes by itself once the restore process is over.
choose("File", "Restore...")
import os
d = wait_dialog()
o = objects(d)
click(o["vName"])
archive = report["destination"] + "UserMode[0001].QZBK"
report["typed"] = os.path.relpath(archive, o["vFolder"]["value"])
assert ask(do="text", text=report["typed"])["ok"]
click(objects(d)["bOK"])
d = wait_for(lambda: next((x for x in dialogs() if x["title"] == "Restore"), None), lambda: "no restore dialog: " + json.dumps(report) + json.dumps([(x["title"], {k: v.get("value") for k, v in objects(x).items()}) for x in dialogs()]))
o = objects(d)
report["restore into"] = o["var_DestinationFolder"]["value"]
click(o["b_ok"])
wait_no_dialog()
print(json.dumps(report))
"""


def verify(run, report, check):
	folder = os.path.dirname(run.structure)
	check(report.get("title") == "Backup", f"the dialog {report}")
	check(os.path.realpath(report.get("destination", "").rstrip("/")) == os.path.realpath(folder), f"the destination shown {report}")
	check(report.get("date before") == "", f"no last backup before the first {report}")
	check(report.get("date after", "") != "", f"the last backup's date once made {report}")
	if report.get("seen running"):
		check(report.get("cancel while running") is False, f"no cancel while the backup runs {report}")
	name = os.path.splitext(os.path.basename(run.data))[0]
	restored = os.path.join(folder, name + "[0001]")
	check(os.path.realpath(report.get("restore into", "").rstrip("/")) == os.path.realpath(restored), f"the folder proposed for the restore {report}")
	restored_data = os.path.join(restored, os.path.basename(run.data))
	check(os.path.exists(restored_data), f"the restored data file {os.listdir(folder)}")
	if os.path.exists(restored_data):
		base = sqlite3.connect(restored_data)
		check(base.execute("PRAGMA integrity_check").fetchone()[0] == "ok", "the restored data file is sound")
		check(base.execute("SELECT count(*) FROM t1").fetchone()[0] == 10000, "every customer restored")
		base.close()
	archive = os.path.join(folder, name + "[0001].QZBK")
	check(os.path.exists(archive), f"the archive {os.listdir(folder)}")
	listed = subprocess.run([run.qzapp, "archive", "list", archive], capture_output=True, text=True)
	check(f"./{os.path.basename(run.data)}\tDataFile" in listed.stdout, f"the archive's entries {listed.stdout} {listed.stderr}")
	with tempfile.TemporaryDirectory() as out:
		extracted = subprocess.run([run.qzapp, "archive", "extract", archive, out], capture_output=True, text=True)
		data = os.path.join(out, os.path.basename(run.data))
		check(extracted.returncode == 0 and os.path.exists(data), f"the extraction {extracted.stdout} {extracted.stderr}")
		if os.path.exists(data):
			base = sqlite3.connect(data)
			check(base.execute("PRAGMA integrity_check").fetchone()[0] == "ok", "the archived data file is sound")
			check(base.execute("SELECT count(*) FROM t1").fetchone()[0] == 10000, "every customer archived")
			base.close()


if __name__ == "__main__":
	sys.exit(run_script("backup_dialog_checks", CLIENT, verify))
