#!/usr/bin/env python3
"""qzapp's style sheets and preference files from outside.

Style sheets: a new structure gets the default style sheet (id 0) stored as 'StlN' 128, added
ones take the next id and show in name order, renames and removals are kept, older 'Stlx'
records import renumbered, and an unknown id is refused.
Preference files: values written by element path read back with xmllint, an unchanged value
leaves the file untouched, a value made of markup characters stays text, and a file that is not
XML is refused and kept."""

import os
import struct
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True
from resource_checks import check, finish, xpath  # noqa: E402

QZAPP = sys.argv[1]


def qzapp(*args):
    return subprocess.run([QZAPP, *args], capture_output=True, text=True, timeout=60)


def listed(app):
    return [line.split("\t") for line in qzapp("styles", app, "list").stdout.splitlines()]


def old_records(records, font):
    data = struct.pack("=hh", len(records), 376)
    for name, ident in records:
        record = bytes([len(name)]) + name.encode() + bytes(31 - len(name)) + struct.pack("=hh", ident, 5)
        for spec in range(5):
            record += bytes([len(font)]) + font.encode() + bytes(65 - len(font)) + bytes([10 + spec, 0])
        data += record
    return data


with tempfile.TemporaryDirectory() as folder:
    app = os.path.join(folder, "App.QzB")
    check(qzapp("new", app).returncode == 0, "new")
    check(listed(app) == [["0", "Default", "DejaVu Sans", "12", "0"]], "the default style sheet: %r" % listed(app))
    check(any(line.startswith("StlN\t128\t") for line in qzapp("res", "list", app).stdout.splitlines()), "stored as StlN 128")
    added = qzapp("styles", app, "add", "Title", "--font", "DejaVu Serif", "--size", "18", "--face", "1")
    check(added.returncode == 0 and added.stdout == "1\n", "added as 1: %r %r" % (added.stdout, added.stderr))
    check(qzapp("styles", app, "add", "Body", "--font", "DejaVu Sans", "--size", "11", "--face", "0").stdout == "2\n", "then 2")
    check([row[1] for row in listed(app)] == ["Body", "Default", "Title"], "name order: %r" % listed(app))
    check(qzapp("styles", app, "rename", "1", "Heading").returncode == 0, "rename")
    check(["1", "Heading", "DejaVu Serif", "18", "1"] in listed(app), "renamed, font kept: %r" % listed(app))
    check(qzapp("styles", app, "rename", "9", "X").returncode == 1, "an unknown id is refused")
    check(qzapp("styles", app, "rm", "2").returncode == 0 and [row[0] for row in listed(app)] == ["0", "1"], "removed")
    stlx = os.path.join(folder, "old.stlx")
    with open(stlx, "wb") as out:
        out.write(old_records([("Old", 1), ("Older", 7)], "Geneva"))
    check(qzapp("styles", app, "import-stlx", stlx).returncode == 0, "import")
    rows = {row[1]: row for row in listed(app)}
    check(rows.get("Old", [None])[0] == "8" and rows.get("Older", [None])[0] == "7", "1 is taken: renumbered above 7: %r" % rows)
    check(rows.get("Older", [None] * 4)[2:4] == ["Geneva", "14"], "spec 4 is the current platform's: %r" % rows.get("Older"))
    with open(stlx, "wb") as out:
        out.write(b"\x00\x09\x01\x78" + bytes(10))
    check(qzapp("styles", app, "import-stlx", stlx).returncode == 1, "records the file cannot hold are refused")
    check(qzapp("styles", app, "frob").returncode == 2, "a wrong command line")

with tempfile.TemporaryDirectory() as folder:
    prefs = os.path.join(folder, "Backup.xml")
    check(qzapp("prefs", prefs, "set", "/PreferencesQz/Backup/Count", "7").returncode == 0, "set on a new file")
    check(xpath(prefs, "string(/PreferencesQz/Backup/Count)") == "7", "xmllint reads 7")
    os.utime(prefs, (1000000, 1000000))
    check(qzapp("prefs", prefs, "set", "/PreferencesQz/Backup/Count", "7").returncode == 0, "set the same value")
    check(os.stat(prefs).st_mtime == 1000000, "the same value leaves the file's time")
    check(qzapp("prefs", prefs, "set", "/PreferencesQz/Backup/Folders/Folder[3]", "<a & b>").returncode == 0, "set at an index")
    check(xpath(prefs, "count(/PreferencesQz/Backup/Folders/Folder)") == "3", "fillers before the third")
    check(xpath(prefs, "string(/PreferencesQz/Backup/Folders/Folder[3])") == "<a & b>", "markup stays text")
    got = qzapp("prefs", prefs, "get", "/PreferencesQz/Backup/Folders/Folder[3]")
    check(got.returncode == 0 and got.stdout == "<a & b>\n", "get gives the text back: %r" % got.stdout)
    check(qzapp("prefs", prefs, "get", "/PreferencesQz/Missing").returncode == 1, "a missing element")
    check(qzapp("prefs", prefs, "get", "/Other/Backup/Count").returncode == 1, "another root")
    check(subprocess.run(["xmllint", "--noout", prefs]).returncode == 0, "well-formed")
    with open(prefs, "rb") as f:
        check(f.read(3) == b"\xef\xbb\xbf", "UTF-8 with its mark")

    broken = os.path.join(folder, "broken.xml")
    with open(broken, "w") as f:
        f.write("<a><b></a>")
    refused = qzapp("prefs", broken, "set", "/a/b", "1")
    check(refused.returncode == 1 and "line: 1" in refused.stderr, "a malformed file is refused: %r" % refused.stderr)
    with open(broken) as f:
        check(f.read() == "<a><b></a>", "and left as it was")
    check(qzapp("prefs", broken, "frob").returncode == 2, "a wrong command line")

finish()
