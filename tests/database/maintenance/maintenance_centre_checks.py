#!/usr/bin/env python3
"""The maintenance centre opened on files by qzapp maintenance, read against sqlite3: page 1's
five file rows of kinds 2, 1, 4, 3, 5 with the files' sizes (stat), record counts -1 as the page
opens and sqlite3's counts after the count's end, the index on People.Name; a table sqlite3
cannot count shows 0; switching pages keeps the variables and asking for the page shown changes
nothing; "which_operation" "RollBack" opens page 7 and is cleared; the backup page shows the
settings' destination, attached files and volume space, and a next backup only while a
frequency is set; the restore page lists each
existing archive of this data file's completed backups once, with its entries and the folder
proposed for it; a structure the engine cannot open opens no centre.

  maintenance_centre_checks.py QZAPP QZDATA COLLATION SHARE
"""
import json
import os
import subprocess
import sys
import tempfile

QZAPP, QZDATA, COLLATION, SHARE = (os.path.realpath(a) for a in sys.argv[1:5])
ENV = dict(os.environ, QZ_SHARE_DIR=SHARE)
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL:", message)


def qz(*args, status=0):
    result = subprocess.run(list(args), capture_output=True, text=True, env=ENV)
    check(result.returncode == status, f"{os.path.basename(args[0])} {args[1]} exited {result.returncode}: {result.stderr}")
    return result.stdout


def centre(*args, status=0):
    out = qz(QZAPP, "maintenance", *args, status=status)
    try:
        return json.loads(out)
    except ValueError:
        check(False, f"qzapp maintenance printed no JSON: {out!r}")
        return {}


def build_base(folder, people, orders):
    with open(os.path.join(folder, "tables.json"), "w") as out:
        json.dump({"tables": [
            {"name": "People", "fields": [{"name": "Name", "kind": "alpha", "length": 40, "indexed": True}, {"name": "Age", "kind": "long"}]},
            {"name": "Orders", "fields": [{"name": "Number", "kind": "long"}]}]}, out)
    for name, rows in (("People", [{"Name": f"P{i}", "Age": i % 70} for i in range(people)]), ("Orders", [{"Number": i} for i in range(orders)])):
        with open(os.path.join(folder, name + ".json"), "w") as out:
            json.dump(rows, out)
    base = os.path.join(folder, "Base")
    qz(QZDATA, "create", base, os.path.join(folder, "tables.json"))
    for name in ("People", "Orders"):
        qz(QZDATA, "import", base, name, os.path.join(folder, name + ".json"))
    return os.path.join(base, "structure.qzs"), os.path.join(base, "data.qzd")


def sqlite3_cli(data, statement):
    """The sqlite3 tool's answer lines, with the engine's collations loaded."""
    result = subprocess.run(["sqlite3", "-cmd", ".load " + COLLATION, data, statement], capture_output=True, text=True)
    check(result.returncode == 0, f"sqlite3 {statement}: {result.stderr}")
    return result.stdout.split()


def sqlite_counts(data):
    return [int(n) for n in sqlite3_cli(data, "select count(*) from t1; select count(*) from t2;")]


with tempfile.TemporaryDirectory() as folder:
    structure, data = build_base(folder, 1200, 700)
    os.makedirs(os.path.join(os.path.dirname(structure), "Logs"), exist_ok=True)

    # Page 1: the files, the tables, the counts.
    shown = centre(structure, data)
    check(shown.get("opened") is True and shown.get("page") == 1 and shown.get("form") == "SecureCenter_01" and shown.get("class") == "MSC_Information", f"page 1: {shown.get('page')} {shown.get('form')}")
    variables = shown.get("variables", {})
    check(variables.get("DT_W_PathType") == [2, 1, 4, 3, 5], f"file kinds {variables.get('DT_W_PathType')}")
    paths = variables.get("DT_W_Path", [])
    check(len(paths) == 5 and paths[0] == structure and paths[1] == data and paths[4] == os.path.join(os.path.dirname(structure), "Logs"), f"file rows {paths}")
    check(variables.get("DT_W_FileSize", [])[:2] == [os.stat(structure).st_size, os.stat(data).st_size], f"sizes {variables.get('DT_W_FileSize')} against stat")
    check(variables.get("DT_W_TableNames") == ["People", "Orders"], f"tables {variables.get('DT_W_TableNames')}")
    check(shown.get("at_open", {}).get("DT_W_TableRecords") == [-1, -1], f"counts as the page opens {shown.get('at_open', {}).get('DT_W_TableRecords')}")
    check(variables.get("DT_W_TableRecords") == sqlite_counts(data) == [1200, 700], f"counts {variables.get('DT_W_TableRecords')} against sqlite3 {sqlite_counts(data)}")
    check(variables.get("DT_W_TableIndexes") == [1, 0] and variables.get("DT_W_MapFieldNames") == [["Name"], []], f"indexes {variables.get('DT_W_TableIndexes')} {variables.get('DT_W_MapFieldNames')}")
    check(shown.get("toolbar", {}).get("enabled") == [1, 2, 4, 5, 6, 7, 8] and shown.get("toolbar", {}).get("selected") == [1], f"toolbar {shown.get('toolbar')}")

    # Switching pages keeps the variables; the page shown changes nothing.
    script = os.path.join(folder, "script.json")
    with open(script, "w") as out:
        json.dump({"commands": ["timer", "SecureCenter_01", "SecureCenter_02", "SecureCenter_02", "SecureCenter_05", "timer"]}, out)
    played = centre(structure, data, "--script", script)
    steps = [(step["command"], step["changed"], step["page"]) for step in played.get("steps", [])]
    check(steps == [("timer", True, 1), ("SecureCenter_01", False, 1), ("SecureCenter_02", True, 2), ("SecureCenter_02", False, 2), ("SecureCenter_05", True, 5), ("timer", False, 5)], f"steps {steps}")
    check(played.get("page") == 5 and played.get("variables") == variables, "the variables after switching pages differ from page 1's")

    # "RollBack" opens the rollback page and is cleared.
    rolled = centre(structure, data, "--page", "2", "--operation", "RollBack")
    check(rolled.get("page") == 7 and rolled.get("class") == "MSC_Rollback" and rolled.get("variables", {}).get("DT_W_Action") == "", f"rollback {rolled.get('page')} {rolled.get('variables', {}).get('DT_W_Action')!r}")
    kept = centre(structure, data, "--page", "3", "--operation", "Verify")
    check(kept.get("page") == 3 and kept.get("variables", {}).get("DT_W_Action") == "Verify", f"another operation {kept.get('page')}")

    # A table the count cannot read shows 0; the data file is unchanged by the centre.
    before = os.stat(data)
    sqlite3_cli(data, "alter table t2 rename to t2_away")
    after_rename = os.stat(data)
    missed = centre(structure, data)
    missed_vars = missed.get("variables", {})
    check(missed_vars.get("DT_W_TableNames") == ["People", "Orders"] and missed_vars.get("DT_W_TableRecords") == [1200, 0], f"counts with Orders unreadable {missed_vars.get('DT_W_TableRecords')}")
    check(os.stat(data).st_mtime_ns == after_rename.st_mtime_ns and os.stat(data).st_size == after_rename.st_size, "the centre wrote the data file")
    check(before.st_size == after_rename.st_size, "the rename changed the file's size")

    # The restore page: the completed backups of this data file whose archive is there, each
    # archive once; the chosen archive's entries as qzapp archive list reads them; the folder
    # proposed beside the data file's folder.
    backups = os.path.join(folder, "backups")
    os.makedirs(os.path.join(backups, "src", "sub"))
    for name, text in (("a.txt", "hello"), ("sub/b.txt", "world")):
        with open(os.path.join(backups, "src", name), "w") as out:
            out.write(text)
    archives = [os.path.join(backups, f"Base[000{n}].QZBK") for n in (1, 2, 3)]
    for archive in archives:
        qz(QZAPP, "archive", "create", archive, "--base", os.path.join(backups, "src"), os.path.join(backups, "src", "a.txt"), os.path.join(backups, "src", "sub"))
    os.remove(archives[1])
    listed = [line.split("\t")[0] for line in qz(QZAPP, "archive", "list", archives[2]).splitlines() if line.startswith("./")]
    records = [(archives[0], data), (archives[1], data), (archives[2], data), (archives[0], data), (archives[2], "/elsewhere/Other.QzD")]
    preferences = os.path.join(folder, "preferences.xml")
    with open(preferences, "w") as out:
        out.write("<preferences><internal_prefs_qz><backup>" + "".join(
            f'<completion backup_path="{a}" structure_path="{structure}" data_path="{d}"/>' for a, d in records) + "</backup></internal_prefs_qz></preferences>")
    extra = os.path.join(backups, "Extra.QZBK")
    qz(QZAPP, "archive", "create", extra, "--base", os.path.join(backups, "src"), os.path.join(backups, "src", "a.txt"))
    with open(script, "w") as out:
        json.dump({"commands": ["select:2", "BAK_C_b_UncheckAll", "select:0", "browse:" + archives[2], "browse:" + extra, "BAK_C_b_UncheckAll"]}, out)
    restore_page = centre(structure, data, "--page", "6", "--preferences", preferences)
    shown = restore_page.get("restore", {})
    check(restore_page.get("class") == "MSC_Restore" and shown.get("BAK_X_Backup_list") == ["Base[0001].QZBK", "Base[0003].QZBK"], f"archives listed {shown.get('BAK_X_Backup_list')}")
    check(shown.get("BAK_C_txt_Path") == archives[0] and shown.get("BAK_C_b_Restore") is True, f"the first archive chosen {shown.get('BAK_C_txt_Path')}")
    check(shown.get("BAK_C_ContentName") == listed and shown.get("BAK_C_ContentSel") == [True] * len(listed), f"entries {shown.get('BAK_C_ContentName')} against {listed}")
    check(shown.get("BAK_C_txt_DestFolderRe") == os.path.join(os.path.dirname(os.path.dirname(data)), "Base[0001]") + "/", f"destination {shown.get('BAK_C_txt_DestFolderRe')}")
    check(len(shown.get("BAK_C_txt_DateTime", "").split(" ")) >= 2, f"date and time {shown.get('BAK_C_txt_DateTime')!r}")
    clicked = centre(structure, data, "--page", "6", "--preferences", preferences, "--script", script).get("restore", {})
    check(clicked.get("BAK_X_Backup_list") == ["Base[0001].QZBK", "Base[0003].QZBK", "Extra.QZBK"] and clicked.get("BAK_X_Backup_list_current") == 3, f"after the clicks {clicked.get('BAK_X_Backup_list')} {clicked.get('BAK_X_Backup_list_current')}")
    check(clicked.get("BAK_C_txt_Path") == extra and clicked.get("BAK_C_ContentName") == ["./a.txt"] and clicked.get("BAK_C_ContentSel") == [False], f"the added archive {clicked.get('BAK_C_ContentName')} {clicked.get('BAK_C_ContentSel')}")
    none = centre(structure, data, "--page", "6").get("restore", {})
    check(none.get("BAK_X_Backup_list") == [] and none.get("BAK_C_b_Restore") is False and none.get("BAK_C_txt_DestFolderRe") == "", f"no preferences, no archives {none}")

    # The backup page: the settings' destination and attached files, the destination volume's
    # space against statvfs, no last backup yet, the next one only while a frequency is set.
    def backup_page():
        return centre(structure, data, "--page", "3").get("backup", {})
    settings = json.loads(qz(QZAPP, "backup", "settings", structure, data))
    never = backup_page()
    check(never.get("BAK_C_txt_DestFolderBK") == settings.get("destination") and len(never.get("BAK_C_ContentName", [])) == len(settings.get("attached_files", [])) > 0, f"backup page settings {never}")
    volume = os.statvfs(settings.get("destination", "/"))
    free = (volume.f_bavail * volume.f_frsize) >> 20
    shown_free = never.get("BAK_C_txt_FreeSize", "")
    check(shown_free.endswith(" MB") and abs(int(shown_free.split()[0] or -1) - free) < 256, f"free space {shown_free} against statvfs {free}")
    used = never.get("BAK_C_txt_UsedSize", "")
    capacity = (volume.f_blocks * volume.f_frsize) >> 20
    check(used.endswith(" MB") and abs(int(used.split()[0]) + int(shown_free.split()[0]) - capacity) <= 1, f"used space {used} and free {shown_free} against the capacity {capacity}")
    check(never.get("txt_NextSaveDate") == "" and never.get("txt_NextSaveTime") == "" and never.get("BAK_C_txt_LastDate") == "" and never.get("txt_LastBkStatusNr") == "", f"frequency never: {never}")
    qz(QZAPP, "backup", "settings", structure, data, "--set", "frequency=1", "--set", "hourly_every=1", "--save")
    hourly = backup_page()
    check(hourly.get("txt_NextSaveDate", "") != "" and hourly.get("txt_NextSaveTime", "") != "", f"hourly: {hourly}")
    qz(QZAPP, "backup", "settings", structure, data, "--set", "frequency=0", "--save")
    check(backup_page().get("txt_NextSaveDate") == "", "frequency never again: a next backup shown")

    # A structure that is no database opens nothing.
    junk = os.path.join(folder, "junk.QzB")
    with open(junk, "wb") as out:
        out.write(b"not a database" * 100)
    refused = centre(junk, status=1)
    check(refused.get("opened") is False, f"junk structure {refused.get('opened')}")

print("failures:", len(failures))
sys.exit(1 if failures else 0)
