#!/usr/bin/env python3
"""The data tools run as a user runs them, on a database "Base" (People with an index on Name,
Orders, 10,000 records each) made by qzdata:
- qzapp verify-data of the sound file: a log xmllint accepts, root verifylog with its paths, one
  step per table and index, stop_timer success "true"; objects 16 writes no table step; 0x4000
  writes no file;
- 250 values of the wrong kind: 199 error elements and one ending " : 51";
- a zeroed leaf page of Orders: errors in the structure step and in Orders' step, none in
  People's, success "false", as sqlite3's integrity check says;
- qzapp compact after half of People is deleted: a smaller file, sound, every remaining record
  with its number, the old file in the dated folder, move elements; a taken name gives _1;
- the repair of the damaged file: sound, People whole, Orders every row outside the page;
- kill -9 at random moments of compactions: the data file is always a whole database holding
  the old content or the compacted one.

- data_file_verify in an application with a progress method: kinds 1, 2 and 4, the end last;
  a method answering 1 at its first call stops the run: user_canceled "true", no further call,
  and the command raises -999 (the result 1 less 1000); data_file_is_closed is false in the
  application and true without one; data_file_verify_current checks the open files beside their
  use; a tables array limits the records' check; data_file_compact with an archive path naming
  no folder raises -120.

  data_tools_checks.py QZAPP QZDATA QZLANG COLLATION SHARE
"""
import glob
import json
import os
import random
import re
import shutil
import signal
import sqlite3
import struct
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ET

QZAPP, QZDATA, QZLANG, COLLATION, SHARE = (os.path.realpath(a) for a in sys.argv[1:6])
ENV = dict(os.environ, QZ_SHARE_DIR=SHARE)
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL:", message)


def run(*args, expect=None):
    result = subprocess.run(list(args), capture_output=True, text=True, env=ENV)
    if expect is not None and result.returncode != expect:
        check(False, f"{args[1:3]} exited {result.returncode}: {result.stdout} {result.stderr}")
    return result


def sql(path, statements, must_run=True):
    """The sqlite3 tool's answer (its errors after it), with the engine's collations loaded."""
    result = subprocess.run(["sqlite3", "-cmd", ".load " + COLLATION, path, statements], capture_output=True, text=True)
    check(result.returncode == 0 or not must_run, f"sqlite3 {statements}: {result.stderr}")
    return result.stdout + result.stderr


def make_base(folder):
    description = {"tables": [
        {"name": "People", "fields": [{"name": "Name", "kind": "alpha", "length": 40, "indexed": True}, {"name": "Age", "kind": "long"}]},
        {"name": "Orders", "fields": [{"name": "Number", "kind": "long"}, {"name": "Amount", "kind": "real"}]}]}
    with open(os.path.join(folder, "base.json"), "w") as out:
        json.dump(description, out)
    with open(os.path.join(folder, "p.json"), "w") as out:
        json.dump([{"Name": "Name%05d" % i, "Age": i % 90} for i in range(1, 10001)], out)
    with open(os.path.join(folder, "o.json"), "w") as out:
        json.dump([{"Number": i, "Amount": i * 1.5} for i in range(1, 10001)], out)
    db = os.path.join(folder, "db")
    run(QZDATA, "create", db, os.path.join(folder, "base.json"), expect=0)
    run(QZDATA, "import", db, "People", os.path.join(folder, "p.json"), expect=0)
    run(QZDATA, "import", db, "Orders", os.path.join(folder, "o.json"), expect=0)
    return os.path.join(db, "structure.qzs"), os.path.join(db, "data.qzd")


def verify(structure, data, *options):
    result = run(QZAPP, "verify-data", structure, data, *options)
    return result.returncode, json.loads(result.stdout)


def steps(root):
    """Title of each step and the error texts directly in it."""
    return {s.get("title"): [e.text or "" for e in s.iter("error")] for s in root.iter("step")}


def zero_leaf_page(path, table):
    db = sqlite3.connect(path)
    root = db.execute("select rootpage from sqlite_schema where name=?", (table,)).fetchone()[0]
    size = db.execute("pragma page_size").fetchone()[0]
    db.close()
    data = bytearray(open(path, "rb").read())
    offset = (root - 1) * size
    header = offset + (100 if root == 1 else 0)
    assert data[header] == 5, "the table's root is no interior page"
    cells = struct.unpack(">H", data[header + 3:header + 5])[0]
    cell = struct.unpack(">H", data[header + 12 + 2 * (cells // 2):header + 14 + 2 * (cells // 2)])[0]
    child = struct.unpack(">I", data[offset + cell:offset + cell + 4])[0]
    child_offset = (child - 1) * size
    assert data[child_offset] == 13, "the child is no leaf"
    leaf_rows = struct.unpack(">H", data[child_offset + 3:child_offset + 5])[0]
    data[child_offset:child_offset + size] = bytes(size)
    open(path, "wb").write(data)
    return leaf_rows


def dump(path, table):
    db = sqlite3.connect(path)
    rows = db.execute(f"select * from {table} order by rec").fetchall()
    db.close()
    return rows


def integrity(path):
    return sql(path, "pragma integrity_check").strip()


with tempfile.TemporaryDirectory() as work:
    structure, data = make_base(work)
    logs = os.path.join(work, "db", "Logs")

    # --- A sound file.
    status, out = verify(structure, data)
    check(status == 0 and out["result"] == 0, f"sound verify {out}")
    log = out["log"]
    check(subprocess.run(["xmllint", "--noout", log]).returncode == 0, "xmllint refuses the log")
    root = ET.parse(log).getroot()
    check(root.tag == "verifylog" and root.get("operation") == "Verify", f"root {root.tag} {root.attrib}")
    check(root.get("structure") == structure and root.get("data") == data, f"paths {root.attrib}")
    check(root.find("start_timer") is not None and root.find("start_timer").get("time"), "start_timer")
    stop = root.find("stop_timer")
    check(stop is not None and stop.get("success") == "true" and stop.get("user_canceled") == "false", f"stop_timer {stop.attrib if stop is not None else None}")
    titles = [s.get("title") for s in root.iter("step")]
    for title in ("People", "Orders", "People.Name"):
        check(titles.count(title) == 1, f"one step for {title}: {titles}")
    check(not list(root.iter("error")), "errors in a sound file's log")
    # The layout: each step's start tag on its own line, indented by its depth.
    text = open(log).read()
    check("\n\t<step title=\"People\">\n" in text, "the table's step is not on its own indented line")

    status, out = verify(structure, data, "--objects", "20")
    root = ET.parse(out["log"]).getroot()
    check([s.get("title") for s in root.iter("step")] == ["Opening the data file"], f"objects 16 wrote steps {[s.get('title') for s in root.iter('step')]}")

    shutil.rmtree(logs)
    status, out = verify(structure, data, "--options", "0x4000")
    check(out["log"] == "" and not glob.glob(os.path.join(logs, "*")), "a log was written with 0x4000")

    # --- The structure alone (0x2000): its resources twice over are logged, the file untouched.
    project = os.path.join(work, "project", "App.QzB")
    os.makedirs(os.path.dirname(project))
    run(QZAPP, "new", project, expect=0)
    table = "t" + sql(project, "select number from qz_tables where name = 'Resources'").strip()
    drop = sql(project, f"select 'drop index \"' || name || '\";' from sqlite_schema where type = 'index' and sql like '%UNIQUE%' and tbl_name = '{table}'")
    method = int.from_bytes(b"CCQz", "big")
    sql(project, drop + f"insert into {table}(f1, f2, f3, f4, f5) values({method}, 7001, x'01', 1, 1), ({method}, 7001, x'02', 1, 2);")
    sound_status, sound = verify(project, "", "--options", "0x2000")
    kept = open(project, "rb").read()
    status, out = verify(project, "", "--options", "0x2000")
    project_log = ET.parse(out["log"]).getroot()
    entries = [e.text or "" for e in project_log.iter("error")]
    check(len(entries) == 1 and "there twice" in entries[0] and project_log.get("data") == "", f"project check entries {entries}")
    # An error of the project check fails the run as the data checks' errors do.
    success = [e.get("success") for e in project_log.iter("stop_timer")]
    check(status == 1 and out["sound"] is False and success == ["false"], f"the project check's error gave {status} {out} {success}")
    check(open(project, "rb").read() == kept, "the project check wrote the structure")

    # The project check verifies the users and groups too: none in a sound store, one error
    # (list 8020's text) for a group that lists itself, and the store left as it was.
    guarded = os.path.join(work, "guarded", "App.QzB")
    os.makedirs(os.path.dirname(guarded))
    run(QZAPP, "new", guarded, expect=0)
    run(QZAPP, "users", guarded, "add-group", "Sales", expect=0)
    status, out = verify(guarded, "", "--options", "0x2000")
    entries = [e.text or "" for e in ET.parse(out["log"]).getroot().iter("error")]
    success = [e.get("success") for e in ET.parse(out["log"]).getroot().iter("stop_timer")]
    check(status == 0 and out["sound"] is True and entries == [] and success == ["true"], f"a sound users store gave {status} {out} {entries} {success}")
    run(QZAPP, "users", guarded, "member", "15001", "15001", expect=0)
    kept = open(guarded, "rb").read()
    status, out = verify(guarded, "", "--options", "0x2000")
    entries = [e.text or "" for e in ET.parse(out["log"]).getroot().iter("error")]
    check(entries == ["Member 15001 of group 15001 does not exist or is the group itself."], f"a self-member group gave {entries}")
    check(status == 1 and out["sound"] is False, f"a self-member group's error gave {status} {out}")
    check(open(guarded, "rb").read() == kept, "the project check wrote the users store")

    # The project check reads every method's code: a method whose code is damaged is an error
    # naming it; the others read whole give none.
    coded = os.path.join(work, "coded", "App.QzB")
    os.makedirs(os.path.dirname(coded))
    run(QZAPP, "new", coded, expect=0)
    text = os.path.join(work, "coded", "m.txt")
    with open(text, "w") as out:
        out.write("$a:=1\n")
    for name in ("Sound", "Broken"):
        run(QZAPP, "method", "put", coded, name, text, expect=0)
    status, out = verify(coded, "", "--options", "0x2000")
    entries = [e.text or "" for e in ET.parse(out["log"]).getroot().iter("error")]
    check(status == 0 and entries == [], f"methods read whole gave {status} {entries}")
    listed = dict(line.split("\t") for line in run(QZAPP, "method", "list", coded).stdout.splitlines())
    table = "t" + sql(coded, "select number from qz_tables where name = 'Resources'").strip()
    sql(coded, f"update {table} set f3 = x'00010203' where f1 = {method} and f2 = {int(listed['Broken'])};")
    status, out = verify(coded, "", "--options", "0x2000")
    entries = [e.text or "" for e in ET.parse(out["log"]).getroot().iter("error")]
    check(status == 1 and len(entries) == 1 and "Broken" in entries[0] and "Sound" not in entries[0], f"a damaged method's code gave {status} {entries}")

    # --- The commands, in an application whose method Prog hears the progress.
    app = os.path.join(work, "app")
    os.makedirs(os.path.join(app, "src", "methods"))
    with open(os.path.join(app, "src", "structure.xml"), "w") as out:
        out.write('<base name="Tools" uuid="6A1C0B6E2F3D4B8C9E0A1B2C3D4E5F70"><table name="Notes" id="1" uuid="6A1C0B6E2F3D4B8C9E0A1B2C3D4E5F71">'
                  '<field name="Text" id="1" uuid="6A1C0B6E2F3D4B8C9E0A1B2C3D4E5F72" kind="alpha" limiting_length="40"/></table></base>')
    with open(os.path.join(app, "src", "methods", "Prog.qzm"), "w") as out:
        out.write("<>vKinds:=<>vKinds+value_to_text($1)+\" \"\n$0:=<>vStopAt\n")

    def run_method(body):
        with open(os.path.join(app, "src", "methods", "example.qzm"), "w") as out:
            out.write(body)
        shutil.rmtree(os.path.join(app, "out"), ignore_errors=True)
        run(QZAPP, "build", os.path.join(app, "src"), os.path.join(app, "out"), expect=0)
        return run(QZLANG, "run", "--writable", "--structure", os.path.join(app, "out", "Tools.qzbase", "Tools.QzB"), "example").stdout

    printed = run_method(f'<>vKinds:=""\n<>vStopAt:=0\ndata_file_verify("{structure}";"{data}";0;0;"Prog")\n$closed:=data_file_is_closed\n')
    kinds = re.search(r"^<>vKinds=(.*)$", printed, re.M)
    kinds = kinds.group(1).split() if kinds else []
    check(set(kinds) == {"1", "2", "4"} and kinds[-1] == "4" and kinds.count("4") == 1, f"progress kinds {kinds}")
    check("OK=1" in printed and "$closed=False" in printed and f"Document={logs}" in printed, f"verify command printed {printed}")
    # Without an application, no data file is open.
    with open(os.path.join(app, "closed.qzm"), "w") as out:
        out.write("$closed:=data_file_is_closed\n")
    check("$closed=True" in run(QZLANG, "run", os.path.join(app, "closed.qzm")).stdout, "data_file_is_closed without a database")
    printed = run_method(f'<>vKinds:=""\n<>vStopAt:=1\ndata_file_verify("{structure}";"{data}";0;0;"Prog")\n')
    check(re.search(r"^<>vKinds=1 ?$", printed, re.M) and "error -999" in printed, f"a stopping method: {printed}")
    stop = ET.parse(os.path.join(logs, "structure_Verify_Log.xml")).getroot().find("stop_timer")
    check(stop.get("user_canceled") == "true", f"stopped run logged {stop.attrib}")
    # The open application's own files, read beside its use: 1008 without parameters runs the
    # single complete check.
    printed = run_method('data_file_verify_current\n')
    own_log = os.path.join(app, "out", "Tools.qzbase", "Logs", "Tools_Verify_Log.xml")
    check("OK=1" in printed and os.path.isfile(own_log), f"verify current: {printed}")
    if os.path.isfile(own_log):
        own = ET.parse(own_log).getroot()
        check([s.get("title") for s in own.iter("step")] == ["Opening the data file"] and own.find("stop_timer").get("success") == "true" and own.get("data").endswith("Tools.QzD"), f"verify current log {ET.tostring(own)[:400]}")
    # The open data file is not compacted under the application: refused, left as it was.
    own_data = os.path.join(app, "out", "Tools.qzbase", "Tools.QzD")
    printed = run_method(f'$a:=data_file_compact("{os.path.join(app, "out", "Tools.qzbase", "Tools.QzB")}";"{own_data}")\n$ok:=OK\n')
    check("error 508" in printed and not glob.glob(os.path.join(app, "out", "Tools.qzbase", "Compacted *")), f"compact of the open file: {printed}")
    # A tables array limits the records' check to its tables; the indexes of all are checked.
    printed = run_method(f'array_declare_long($tables;1)\n$tables{{1}}:=2\ndata_file_verify("{structure}";"{data}";0;0;"";$tables)\n')
    limited = ET.parse(os.path.join(logs, "structure_Verify_Log.xml")).getroot()
    records = [s for s in limited.iter("step") if s.get("title") == "Records"][0]
    check([s.get("title") for s in records.findall("step")] == ["Orders"] and "People.Name" in [s.get("title") for s in limited.iter("step")], f"tables array: {printed}")
    # A fields array names the indexes checked: a row of long integers is a table (element 0)
    # and its fields; a row of texts asks for field 0 of table 0 once an element.
    fields_cases = [
        ("the indexed field", "array_declare_long($fields;1;1)\n$fields{1}{0}:=1\n$fields{1}{1}:=1\n", True, 0),
        ("a field without index", "array_declare_long($fields;1;1)\n$fields{1}{0}:=1\n$fields{1}{1}:=2\n", False, 0),
        ("a row of texts", "array_declare_text($fields;1;2)\n", False, 2),
    ]
    for what, declared, indexed, zero_pairs in fields_cases:
        printed = run_method(f'array_declare_long($tables;0)\n{declared}data_file_verify("{structure}";"{data}";8;0;"";$tables;$fields)\n')
        chosen = ET.parse(os.path.join(logs, "structure_Verify_Log.xml")).getroot()
        titles = [s.get("title") for s in chosen.iter("step")]
        errors = [e.text or "" for e in chosen.iter("error")]
        check(("People.Name" in titles) == indexed and "Records" not in titles, f"fields array, {what}: steps {titles}")
        check(sum("GetFieldInfo failed for table 0 field 0" in e for e in errors) == zero_pairs, f"fields array, {what}: errors {errors}")
    # Option 0x8000 in the application's own database: the verification goes on in a process
    # of its own, there when the command has returned; its log is whole at the process's end.
    background_log = os.path.join(logs, "structure_Verify_Log.xml")
    os.remove(background_log)
    waiting = 'While (process_find_by_name("Data file verification")#0)\nprocess_delay(process_current;1)\nEnd while\n'
    printed = run_method(f'data_file_verify("{structure}";"{data}";0;32768)\n$ok:=OK\n$running:=process_find_by_name("Data file verification")#0\n{waiting}')
    check("$ok=1" in printed and "$running=True" in printed and f"Document={logs}" in printed, f"verify in the background: {printed}")
    ended = ET.parse(background_log).getroot().find("stop_timer") if os.path.isfile(background_log) else None
    check(ended is not None and ended.get("success") == "true", f"background verify log {ended.attrib if ended is not None else None}")
    # The same for a compaction of other files: the dated folder comes back at once, the data
    # file is compacted (its records kept) and the old one archived when the process ends.
    background = os.path.join(work, "background")
    shutil.copytree(os.path.join(work, "db"), background)
    bg_data = os.path.join(background, "data.qzd")
    bg_people = dump(bg_data, "t1")
    bg_archive = os.path.join(work, "background-archive")
    os.makedirs(bg_archive)
    waiting = waiting.replace("Data file verification", "Data file compaction")
    printed = run_method(f'$a:=data_file_compact("{os.path.join(background, "structure.qzs")}";"{bg_data}";"{bg_archive}";32768)\n$ok:=OK\n$running:=process_find_by_name("Data file compaction")#0\n{waiting}')
    dated = re.search(r"^\$a=(.*)$", printed, re.M)
    dated = dated.group(1) if dated else ""
    check("$ok=1" in printed and "$running=True" in printed and dated.startswith(os.path.join(bg_archive, "Compacted ")), f"compact in the background: {printed}")
    check(os.path.isfile(os.path.join(dated, "data.qzd")) and integrity(bg_data) == "ok" and dump(bg_data, "t1") == bg_people, f"background compaction: {os.listdir(dated) if os.path.isdir(dated) else dated}")
    printed = run_method(f'$a:=data_file_compact("{structure}";"{data}";"{work}/nowhere/")\n')
    check("error -120" in printed, f"compact into no folder: {printed}")

    # --- 250 values of the wrong kind, in a copy.
    kinds = os.path.join(work, "kinds")
    shutil.copytree(os.path.join(work, "db"), kinds)
    sql(os.path.join(kinds, "data.qzd"), "update t2 set f1 = 'x' || rec where rec < 250")
    status, out = verify(os.path.join(kinds, "structure.qzs"), os.path.join(kinds, "data.qzd"))
    root = ET.parse(out["log"]).getroot()
    orders = [s for s in root.iter("step") if s.get("title") == "Orders"][0]
    errors = [e.text or "" for e in orders.iter("error")]
    check(len(errors) == 200 and errors[-1].endswith(" : 51"), f"{len(errors)} errors, last {errors[-1:] }")
    check(status == 1 and root.find("stop_timer").get("success") == "false", "wrong kinds passed as sound")

    # --- A zeroed leaf page of Orders, in a copy.
    damaged = os.path.join(work, "damaged")
    shutil.copytree(os.path.join(work, "db"), damaged)
    lost = zero_leaf_page(os.path.join(damaged, "data.qzd"), "t2")
    before = open(os.path.join(damaged, "data.qzd"), "rb").read()
    mtime = os.stat(os.path.join(damaged, "data.qzd")).st_mtime_ns
    status, out = verify(os.path.join(damaged, "structure.qzs"), os.path.join(damaged, "data.qzd"))
    check(open(os.path.join(damaged, "data.qzd"), "rb").read() == before and os.stat(os.path.join(damaged, "data.qzd")).st_mtime_ns == mtime, "the verification wrote the file")
    root = ET.parse(out["log"]).getroot()
    found = steps(root)
    check(found.get("Structure") and found.get("Orders") and not found.get("People"), f"damage steps {found}")
    check(root.find("stop_timer").get("success") == "false" and status == 1, "damage passed as sound")
    check(sql(os.path.join(damaged, "data.qzd"), "pragma integrity_check", False).strip() != "ok", "sqlite3 finds the damaged file sound")

    # --- The repair of the damaged file.
    archive = os.path.join(work, "A")
    os.mkdir(archive)
    people = dump(data, "t1")
    result = run(QZAPP, "compact", os.path.join(damaged, "structure.qzs"), os.path.join(damaged, "data.qzd"), "--archive", archive, "--options", "0x200", expect=0)
    repaired = os.path.join(damaged, "data.qzd")
    check(integrity(repaired) == "ok", "the repaired file is not sound")
    check(dump(repaired, "t1") == people, "People changed in the repair")
    orders = dump(repaired, "t2")
    check(len(orders) == 10000 - lost and all(r[2] == r[1] * 1.5 for r in orders) and len({r[1] for r in orders}) == len(orders), f"Orders repaired to {len(orders)} rows, {lost} were in the page")
    out = json.loads(result.stdout)
    check(os.path.isfile(os.path.join(out["archive"], "data.qzd")) and open(os.path.join(out["archive"], "data.qzd"), "rb").read() == before, "the damaged file is not in the archive")

    # --- Compaction after half of People is deleted.
    sql(data, "delete from t1 where rec % 2 = 0")
    kept = dump(data, "t1")
    size = os.stat(data).st_size
    result = run(QZAPP, "compact", structure, data, "--archive", archive, expect=0)
    out = json.loads(result.stdout)
    check(os.stat(data).st_size < size, f"compacted {os.stat(data).st_size} from {size}")
    check(integrity(data) == "ok" and dump(data, "t1") == kept, "the compacted file lost or changed records")
    check(re.search(r"/Compacted \d{4}-\d\d-\d\d \d\d-\d\d-\d\d$", out["archive"]) is not None, f"archive folder {out['archive']}")
    check(os.path.isfile(os.path.join(out["archive"], "data.qzd")) and not os.path.exists(os.path.join(out["archive"], "_data.qzd")), f"archive holds {os.listdir(out['archive'])}")
    moves = list(ET.parse(out["log"]).getroot().iter("move"))
    check(len(moves) == 2 and all(m.find("error") is None for m in moves), f"moves {[m.attrib for m in moves]}")
    # A taken name in the archive folder: the dated folders of the next seconds already hold
    # a "data.qzd".
    now = time.time()
    for second in range(0, 4):
        folder = os.path.join(archive, time.strftime("Compacted %Y-%m-%d %H-%M-%S", time.localtime(now + second)))
        os.makedirs(folder, exist_ok=True)
        if not os.path.exists(os.path.join(folder, "data.qzd")):
            open(os.path.join(folder, "data.qzd"), "w").write("taken")
    status = run(QZAPP, "compact", structure, data, "--archive", archive, expect=0)
    second = json.loads(status.stdout)["archive"]
    check(os.path.isfile(os.path.join(second, "data.qzd")) and os.path.isfile(os.path.join(second, "data_1.qzd")), f"a taken name: {os.listdir(second)}")
    # An archive path naming no folder: refused, nothing moved.
    status = run(QZAPP, "compact", structure, data, "--archive", os.path.join(work, "nowhere"))
    check(status.returncode == 1 and json.loads(status.stdout)["result"] == 650, f"missing archive folder {status.stdout}")

    # --- kill -9 at random moments: the data file is always old or compacted, and whole.
    contents = dump(data, "t1")
    random.seed(7)
    for attempt in range(10):
        process = subprocess.Popen([QZAPP, "compact", structure, data, "--archive", archive], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=ENV)
        time.sleep(random.uniform(0.0, 0.25))
        process.send_signal(signal.SIGKILL)
        process.wait()
        check(integrity(data) == "ok" and dump(data, "t1") == contents, f"after kill {attempt} the data file is not whole")
        for leftover in glob.glob(os.path.join(archive, "*", "_data.qzd")):
            os.remove(leftover)

if failures:
    print(f"{len(failures)} checks failed")
    sys.exit(1)
print("all checks passed")
