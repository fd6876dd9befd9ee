#!/usr/bin/env python3
"""The opening's backup questions in a real run, on the control channel, over an application
whose data file has a journal (three records imported after a copy of the empty data file):
- the copy put back, and the backup settings integrating only when asked: "BackupIntegrat"
  shows "Journal" with "br_Integrate" on; OK integrates the three records, and the journal
  attaches again at the next opening;
- after a backup, two more records and the data file cut in half, with the settings restoring
  only when asked: the opening goes on in restore mode without an alert, "BackupRestoreManual"
  names the file the damaged one would become; "rd_Delete" then "b_next" restores the backup,
  the integration question's OK integrates the two records, and the damaged file is deleted;
- the journal moved away: "LogFileNotFound" shows; "bDebug" turns journaling off.
Each dialog is captured and its capture read by ImageMagick.

  opening_questions_checks.py QZ QZAPP
"""
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
import qzcontrol  # noqa: E402

QZ, QZAPP = (os.path.realpath(a) for a in sys.argv[1:3])
checks = qzcontrol.Checks()
check = checks.check

STRUCTURE = ('<base name="Tools" uuid="6A1C0B6E2F3D4B8C9E0A1B2C3D4E5F70"><table name="Notes" id="1" uuid="6A1C0B6E2F3D4B8C9E0A1B2C3D4E5F71">'
             '<field name="Text" id="1" uuid="6A1C0B6E2F3D4B8C9E0A1B2C3D4E5F72" kind="alpha" limiting_length="40"/></table></base>')


def qzapp(*args):
    return subprocess.run([QZAPP, *args], capture_output=True, text=True)


def count(data):
    return subprocess.run(["sqlite3", data, "PRAGMA integrity_check; SELECT count(*) FROM t1"], capture_output=True, text=True).stdout.split()


def import_lines(work, structure, lines):
    source = os.path.join(work, "lines.txt")
    with open(source, "w") as out:
        out.write("".join(line + "\n" for line in lines))
    check(qzapp("ie", "import", structure, source).returncode == 0, "the import failed")


def write_settings(folder, automatic):
    path = os.path.join(folder, "Preferences", "Backup", "Backup.xml")
    result = qzapp("backup", "settings", os.path.join(folder, "Tools.QzB"), os.path.join(folder, "Tools.QzD"),
                   "--set", f"automatic_integration={automatic}", "--set", f"automatic_restore={automatic}", "--save")
    check(result.returncode == 0 and os.path.exists(path), f"the settings: {result.stdout} {result.stderr}")


def run(work, structure, data, answer):
    """qz on the files while answer(channel, run_out) answers the opening; its status and output."""
    sock = os.path.join(work, "c.sock")
    if os.path.exists(sock):
        os.remove(sock)
    env = qzcontrol.run_env(work, sock)
    run_out = os.path.join(work, "run.out")
    with open(run_out, "w") as out, open(os.path.join(work, "run.err"), "w") as err:
        qz = subprocess.Popen([QZ, "-s", structure, "-d", data], stdout=out, stderr=err, env=env)
        try:
            channel = qzcontrol.connect(sock)
            answer(channel, run_out)
            status = qzcontrol.stop(qz)
        finally:
            if qz.poll() is None:
                qz.kill()
                qz.wait()
    errors = open(os.path.join(work, "run.err")).read()
    check(status < 128, f"qz ended with {status}: {errors}")
    return qzcontrol.log_lines(run_out)


def answer_dialogs(work, name, steps, report):
    """Answers the opening's dialogs in turn, each step the clicks of the next one (alerts
    dismissed on the way), captures the first and waits for the opening's end; the first
    dialog's title, values, texts and capture, and the titles of the others, in the report."""
    def answer(channel, run_out):
        seen, alerts, titles = set(), [], []
        for clicks in steps:
            dialog = channel.new_dialog(seen)
            # A damaged data file's opening fails with its alert first, then goes on in
            # restore mode.
            while dialog["title"] == "Attention":
                objects = channel.objects(dialog)
                alerts.append(objects["mess0"]["value"])
                channel.click_object(objects["bOK"])
                dialog = channel.new_dialog(seen)
            titles.append(dialog["title"])
            objects = channel.objects(dialog)
            if "title" not in report:
                report["title"] = dialog["title"]
                report["objects"] = {n: o.get("value") for n, o in objects.items()}
                report["texts"] = {n: o.get("title") for n, o in objects.items()}
                shot = os.path.join(work, name + ".png")
                report["captured"] = channel.ask(do="capture", path=shot, window=dialog["reference"])["ok"]
                report["identify"] = subprocess.run(["identify", "-format", "%m %w %h", shot], capture_output=True, text=True).stdout
            for clicked in clicks:
                channel.click_object(channel.objects(dialog)[clicked])
        report["alerts"], report["titles"] = alerts, titles
        qzcontrol.wait_line(run_out, "opened")
    return answer


with tempfile.TemporaryDirectory() as work:
    keep = os.environ.get("QZ_KEEP_CAPTURES")
    os.makedirs(os.path.join(work, "src", "database"))
    with open(os.path.join(work, "src", "structure.xml"), "w") as out:
        out.write(STRUCTURE)
    # The run tells when it has opened.
    with open(os.path.join(work, "src", "database", "onStartup.qzm"), "w") as out:
        out.write('event_log_write(1;"opened")\n')
    check(qzapp("build", os.path.join(work, "src"), os.path.join(work, "out")).returncode == 0, "qzapp build")
    folder = os.path.join(work, "out", "Tools.qzbase")
    structure, data = os.path.join(folder, "Tools.QzB"), os.path.join(folder, "Tools.QzD")
    for extra in ("", "-wal", "-shm"):
        if os.path.exists(data + extra):
            os.remove(data + extra)
    made = qzapp("open", "--journal", "yes", structure, data)
    check("data: created with journal Tools.journal" in made.stdout, f"the journal: {made.stdout}")
    shutil.copy(data, os.path.join(work, "empty.QzD"))
    import_lines(work, structure, ["a", "b", "c"])
    check(count(data) == ["ok", "3"], f"imported {count(data)}")

    # --- The integration question.
    shutil.copy(os.path.join(work, "empty.QzD"), data)
    write_settings(folder, 0)
    report = {}
    lines = run(work, structure, data, answer_dialogs(work, "integrate", [["b_OK"]], report))
    check(report.get("title") == "Journal" and report["objects"].get("br_Integrate") in ("1", 1), f"the question: {report}")
    check(report.get("captured") and report.get("identify", "").startswith("PNG "), f"the capture: {report}")
    check(count(data) == ["ok", "3"], f"integrated {count(data)} {lines}")
    again = qzapp("open", structure, data)
    check("journal: attached Tools.journal" in again.stdout, f"attached again: {again.stdout}")

    # --- The restore offer.
    backup = qzapp("backup", "run", structure, data)
    check("archive" in backup.stdout, f"the backup: {backup.stdout} {backup.stderr}")
    import_lines(work, structure, ["d", "e"])
    check(count(data) == ["ok", "5"], f"after the backup {count(data)}")
    for extra in ("-wal", "-shm"):
        if os.path.exists(data + extra):
            os.remove(data + extra)
    os.truncate(data, os.path.getsize(data) // 2)
    report = {}
    lines = run(work, structure, data, answer_dialogs(work, "restore", [["rd_Delete", "b_next"], ["b_OK"]], report))
    named = " ".join(str(t) for t in report.get("texts", {}).values())
    check(report.get("title") == "Restore" and re.search(r"Tools \d{4}-\d\d-\d\d \d\dh\d\dm\d\d\.QzD", named), f"the offer: {report}")
    check(report.get("titles") == ["Restore", "Journal"] and report.get("alerts") == [], f"the offer and the integration, no alert: {report}")
    check(count(data) == ["ok", "5"], f"restored {count(data)} {lines}")
    check(not glob.glob(os.path.join(folder, "Tools 20*")), f"the damaged file kept: {os.listdir(folder)}")
    check(not os.path.exists(os.path.join(folder, "rollback.tmp")), "rollback.tmp left")

    # --- The missing journal.
    os.rename(os.path.join(folder, "Tools.journal"), os.path.join(work, "away.journal"))
    report = {}
    lines = run(work, structure, data, answer_dialogs(work, "journal", [["bDebug"]], report))
    check(report.get("title") == "Journal" and "bOpen" in report.get("objects", {}), f"the journal question: {report}")
    after = qzapp("open", structure, data)
    check("journal: none" in after.stdout, f"journaling off: {after.stdout}")

    if keep:
        for shot in glob.glob(os.path.join(work, "*.png")):
            shutil.copy(shot, keep)

sys.exit(checks.report("opening_questions_checks"))
