#!/usr/bin/env python3
"""The tools' failures, as a user meets them: each ends with a non-zero status and a line on
standard error that names the real cause (the missing file or folder, the wrong argument),
and leaves nothing half done. A restore into a folder that holds the archive's files already
is refused unless --replace is given. A form bound to fields is not played without its
application, where nothing would answer after the first click.

Usage: tool_error_checks.py QZAPP QZLANG QZFORM
"""
import json
import os
import subprocess
import sys
import tempfile

QZAPP, QZLANG, QZFORM = sys.argv[1], sys.argv[2], sys.argv[3]
failures = []


def run(*args, cwd=None):
    done = subprocess.run(list(args), capture_output=True, text=True, timeout=120, cwd=cwd)
    return done.returncode, done.stdout, done.stderr


def expect_failure(label, args, status, said, cwd=None):
    """The command fails with the status, its standard error holding each text of said."""
    code, out, err = run(*args, cwd=cwd)
    if code != status:
        failures.append(f"{label}: status {code}, not {status} (stderr {err[:200]!r})")
    for text in said:
        if text not in err:
            failures.append(f"{label}: {text!r} not in stderr {err[:200]!r}")
    return out, err


def main():
    with tempfile.TemporaryDirectory() as work:
        def path(name):
            return os.path.join(work, name)

        with open(path("notes.txt"), "w") as f:
            f.write("not a picture\n")
        with open(path("one.qz"), "w") as f:
            f.write("$a:=1\n$b:=2")
        for name in ("App.QzB", "App.QzD", "Alone.QzB"):
            open(path(name), "wb").close()
        os.mkdir(path("folder"))
        # A form of two inputs and a check box, bound to fields, then the same bound to variables.
        def form(sources):
            objects = {name: {"type": kind, "dataSource": source, "left": 10, "top": 10 + 30 * i, "width": 100, "height": 20}
                for i, (name, kind, source) in enumerate(sources)}
            return {"width": 200, "height": 120, "pages": [None, {"objects": objects}]}
        with open(path("fields.json"), "w") as f:
            json.dump(form([("Name", "input", "[People]Name"), ("Email", "input", " [People]Email"), ("Active", "checkbox", "[People]Active")]), f)
        with open(path("variables.json"), "w") as f:
            json.dump(form([("Name", "input", "vName"), ("Email", "input", "vEmail"), ("Active", "checkbox", "vActive")]), f)
        with open(path("script.json"), "w") as f:
            json.dump([{"click": "Name"}, {"text": "Zed"}, {"key": "Tab"}, {"text": "z@x.org"}, {"click": "Active"}], f)
        res = path("Res.QzB")
        if run(QZAPP, "new", res)[0] != 0:
            failures.append("qzapp new: the resource file not made")

        # label, arguments, status, texts on stderr (a wrong cause must not be among them).
        cases = [
            ("picture info of a missing file", [QZAPP, "picture", "info", path("nothere.png")], 1, ["nothere.png does not exist"]),
            ("picture draw of a folder", [QZAPP, "picture", "draw", path("folder"), path("out.png")], 1, ["folder is a folder"]),
            ("picture info of a text file", [QZAPP, "picture", "info", path("notes.txt")], 1, ["no codec reads"]),
            ("prefs get of a missing file", [QZAPP, "prefs", path("nofile.xml"), "get", "/A"], 1, ["nofile.xml does not exist"]),
            ("compact into a missing archive folder", [QZAPP, "compact", path("App.QzB"), "--archive", path("missing/dir")], 1,
                ["the archive folder " + path("missing/dir") + " does not exist"]),
            ("compact of a missing structure", [QZAPP, "compact", path("None.QzB")], 1, ["None.QzB does not exist"]),
            ("compact without its data file", [QZAPP, "compact", path("Alone.QzB")], 1, ["the data file " + path("Alone.QzD") + " does not exist"]),
            ("verify-data of a missing structure", [QZAPP, "verify-data", path("None.QzB")], 1, ["None.QzB does not exist"]),
            ("verify-data without its data file", [QZAPP, "verify-data", path("Alone.QzB")], 1, ["the data file " + path("Alone.QzD") + " does not exist"]),
            ("verify-data of a missing data file named", [QZAPP, "verify-data", path("App.QzB"), path("Other.QzD")], 1,
                ["the data file " + path("Other.QzD") + " does not exist"]),
            ("verify-data of files that are no data file", [QZAPP, "verify-data", path("App.QzB")], 1,
                ["the verification failed (error 1503); its log: " + path("Logs/App_Verify_Log.xml")]),
            ("res put of a type of three characters", [QZAPP, "res", "put", res, "PIC", "128", path("notes.txt")], 2, ["the type 'PIC' is not four characters"]),
            ("res put of an ID past 16 bits", [QZAPP, "res", "put", res, "TEXT", "40000", path("notes.txt")], 2,
                ["the ID '40000' is not a whole number from -32768 to 32767"]),
            ("res get of an ID that is no number", [QZAPP, "res", "get", res, "TEXT", "x1"], 2, ["the ID 'x1' is not a whole number"]),
            ("run of a form of fields without its application", [QZFORM, "run", path("fields.json"), path("script.json")], 2,
                ["fields.json shows fields: Name ([People]Name), Email ([People]Email), Active ([People]Active)", "qzform run --app APP.QzB"]),
            ("show of a form of fields", [QZFORM, "show", path("fields.json"), "--wait-ms", "1"], 2, ["shows fields: Name ([People]Name)", "--app"]),
            ("tips past the method's last line", [QZLANG, "tips", path("one.qz"), "99", "1"], 1, ["one.qz has 2 lines, no line 99"]),
            ("eval of an expression cut short", [QZLANG, "eval", "2 +"], 1, ["qzlang: error 15: "]),
        ]
        for label, args, status, said in cases:
            _, err = expect_failure(label, args, status, said)
            if "res " in label and "usage:" in err:
                failures.append(f"{label}: the whole usage printed for one wrong argument")
            if label.startswith("picture info of a missing") and "codec" in err:
                failures.append(f"{label}: a codec blamed: {err!r}")
        code, out, _ = run(QZAPP, "compact", path("App.QzB"), "--archive", path("missing/dir"))
        if '"result":650' not in out:
            failures.append(f"compact's JSON changed: {out!r}")
        # The same form bound to variables plays: the text reaches both inputs, the box is set.
        code, out, err = run(QZFORM, "run", path("variables.json"), path("script.json"))
        values = json.loads(out).get("values", {}) if code == 0 else {}
        if values != {"Name": "Zed", "Email": "z@x.org", "Active": 1}:
            failures.append(f"a form of variables played: status {code}, values {values}, stderr {err[:200]!r}")
        code, out, _ = run(QZAPP, "verify-data", path("None.QzB"))
        if '"result":1500' not in out or '"sound":false' not in out:
            failures.append(f"verify-data's JSON changed: {out!r}")
        code, out, _ = run(QZLANG, "tips", path("one.qz"), "2", "3")
        if code != 0:
            failures.append(f"tips on the last line: status {code}")

        # A restore over the archive's own files: refused and nothing touched, then replaced.
        os.makedirs(path("base/sub"))
        with open(path("base/sub/a.txt"), "w") as f:
            f.write("archived\n")
        archive = path("B.QZBK")
        if run(QZAPP, "archive", "create", archive, "--base", path("base"), path("base/sub"))[0] != 0:
            failures.append("archive create failed")
        dest = path("dest")
        code, _, err = run(QZAPP, "restore", archive, dest)
        if code != 0:
            failures.append(f"restore into a new folder: status {code} {err!r}")
        with open(os.path.join(dest, "sub/a.txt"), "w") as f:
            f.write("changed\n")
        expect_failure("restore over the archive's files", [QZAPP, "restore", archive, dest], 1,
            [dest + " holds sub/a.txt of the archive already", "--replace"])
        with open(os.path.join(dest, "sub/a.txt")) as f:
            if f.read() != "changed\n":
                failures.append("a refused restore overwrote the file")
        code, _, err = run(QZAPP, "restore", archive, dest, "--replace")
        with open(os.path.join(dest, "sub/a.txt")) as f:
            if code != 0 or f.read() != "archived\n":
                failures.append(f"restore --replace: status {code} {err!r}, the file not restored")

    for failure in failures:
        print("FAIL:", failure, file=sys.stderr)
    if failures:
        sys.exit(1)
    print("tool error checks passed")


if __name__ == "__main__":
    main()
