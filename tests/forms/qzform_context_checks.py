#!/usr/bin/env python3
"""qzform context as a user runs it, on the fixture application built by qzapp: the current
list of an empty page is page 0's alone, the objects come page by page, the values read are
the first record's (checked with sqlite3), the variable's and the array's; --event 1 runs the
objects' methods in order and then the form's, and stops at the first method answering
non-zero; --at a point of two overlapping objects hits the later one. A form inheriting
Forms/Entry.json shows Entry's pages 0 and 1 under its own objects; one inheriting itself
shows its own."""

import json
import os
import shutil
import sqlite3
import subprocess
import sys
import tempfile

QZAPP, QZFORM, FIXTURE = sys.argv[1], sys.argv[2], sys.argv[3]


def context(app, *args, form="Forms/Entry.json"):
    run = subprocess.run([QZFORM, "context", "--app", app, "--table", "Customers", form, *args], capture_output=True, text=True)
    if run.returncode != 0:
        raise SystemExit("qzform context failed: " + run.stderr)
    return json.loads(run.stdout)


def main():
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        built = subprocess.run([QZAPP, "build", FIXTURE, folder], capture_output=True, text=True)
        if built.returncode != 0:
            print(built.stderr)
            return 1
        package = os.path.join(folder, "Entries.qzbase")
        app = os.path.join(package, "Entries.QzB")
        if not os.path.isfile(os.path.join(package, "Forms", "Entry.json")):
            failures.append("the build did not copy Forms/Entry.json")

        out = context(app, "--page", "2")
        if out["current"] != ["bOK"]:
            failures.append(f"current list {out['current']}")
        names = [o["name"] for o in out["objects"]]
        if names != ["bOK", "Name", "vName", "Upper", "First"]:
            failures.append(f"objects {names}")
        values = {o["name"]: o["value"] for o in out["objects"]}
        with sqlite3.connect(os.path.join(package, "Entries.QzD")) as db:
            first = db.execute("select f2 from t1 order by rowid limit 1").fetchone()[0]
        expected = {"Name": first, "vName": "Process value", "Upper": first.upper(), "First": "First element"}
        for name, value in expected.items():
            if values.get(name) != value:
                failures.append(f"{name} reads {values.get(name)!r}, not {value!r}")
        if out["extent"]["width"] != 420:
            failures.append(f"extent {out['extent']}")

        ran = context(app, "--event", "1")
        order = [m["object"] for m in ran["methods"]]
        if order != ["bOK", "Name", "vName", "Upper", "First", None]:
            failures.append(f"event 1 ran {order}")
        hit = context(app, "--at", "150,35")
        if hit.get("hit") != "vName":
            failures.append(f"the point hits {hit.get('hit')}")

        # Inherited forms: Entry's pages 0 and 1 join page 0, under the form's own objects.
        child = {"inheritedForm": "Forms/Entry.json", "pages": [{"objects": {}}, {"objects": {
            "cNote": {"type": "input", "left": 500, "top": 10, "width": 100, "height": 20}}}]}
        loop = {"inheritedForm": "Forms/Loop.json", "pages": [{"objects": {}}, {"objects": {
            "lOwn": {"type": "input", "left": 10, "top": 10, "width": 100, "height": 20}}}]}
        for name, description in (("Child.json", child), ("Loop.json", loop)):
            with open(os.path.join(package, "Forms", name), "w") as out_file:
                json.dump(description, out_file)
        inheriting = context(app, form="Forms/Child.json")
        pages = [(o["page"], o["name"]) for o in inheriting["objects"]]
        if pages != [(0, "bOK"), (0, "Name"), (0, "vName"), (0, "Upper"), (0, "First"), (1, "cNote")]:
            failures.append(f"the inheriting form's objects {pages}")
        elif inheriting["current"][-1] != "cNote" or context(app, "--at", "150,35", form="Forms/Child.json").get("hit") != "vName":
            failures.append(f"the inherited objects are not shown under the form's: {inheriting['current']}")
        looped = context(app, form="Forms/Loop.json")
        if [o["name"] for o in looped["objects"]] != ["lOwn"]:
            failures.append(f"a form inheriting itself: {[o['name'] for o in looped['objects']]}")

        # "Name"'s method answers 1: the walk stops there, without the form's method.
        method = os.path.join(folder, "On_Name.qzm")
        with open(method, "w") as out_file:
            out_file.write("vLog:=vLog+\"Name;\"\n$0:=1\n")
        put = subprocess.run([QZAPP, "method", "put", app, "On_Name", method], capture_output=True, text=True)
        if put.returncode != 0:
            failures.append("method put: " + put.stderr)
        else:
            stopped = context(app, "--event", "1")
            order = [m["object"] for m in stopped["methods"]]
            if order != ["bOK", "Name"] or stopped["result"] != 1:
                failures.append(f"with Name answering 1 the walk ran {order}, result {stopped['result']}")
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
