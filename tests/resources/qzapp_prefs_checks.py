#!/usr/bin/env python3
"""qzapp prefs from outside: values written by element path read back with xmllint, an
unchanged value leaves the file untouched, a value made of markup characters stays text, and a
file that is not XML is refused and kept."""

import os
import subprocess
import sys
import tempfile

QZAPP = sys.argv[1]
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def qzapp(*args):
    return subprocess.run([QZAPP, "prefs", *args], capture_output=True, text=True, timeout=60)


def xpath(path, expression):
    return subprocess.run(["xmllint", "--xpath", expression, path], capture_output=True, text=True, timeout=60).stdout.rstrip("\n")


with tempfile.TemporaryDirectory() as folder:
    prefs = os.path.join(folder, "Backup.xml")
    check(qzapp(prefs, "set", "/PreferencesQz/Backup/Count", "7").returncode == 0, "set on a new file")
    check(xpath(prefs, "string(/PreferencesQz/Backup/Count)") == "7", "xmllint reads 7")
    os.utime(prefs, (1000000, 1000000))
    check(qzapp(prefs, "set", "/PreferencesQz/Backup/Count", "7").returncode == 0, "set the same value")
    check(os.stat(prefs).st_mtime == 1000000, "the same value leaves the file's time")
    check(qzapp(prefs, "set", "/PreferencesQz/Backup/Folders/Folder[3]", "<a & b>").returncode == 0, "set at an index")
    check(xpath(prefs, "count(/PreferencesQz/Backup/Folders/Folder)") == "3", "fillers before the third")
    check(xpath(prefs, "string(/PreferencesQz/Backup/Folders/Folder[3])") == "<a & b>", "markup stays text")
    got = qzapp(prefs, "get", "/PreferencesQz/Backup/Folders/Folder[3]")
    check(got.returncode == 0 and got.stdout == "<a & b>\n", "get gives the text back: %r" % got.stdout)
    check(qzapp(prefs, "get", "/PreferencesQz/Missing").returncode == 1, "a missing element")
    check(qzapp(prefs, "get", "/Other/Backup/Count").returncode == 1, "another root")
    check(subprocess.run(["xmllint", "--noout", prefs]).returncode == 0, "well-formed")
    with open(prefs, "rb") as f:
        check(f.read(3) == b"\xef\xbb\xbf", "UTF-8 with its mark")

    broken = os.path.join(folder, "broken.xml")
    with open(broken, "w") as f:
        f.write("<a><b></a>")
    refused = qzapp(broken, "set", "/a/b", "1")
    check(refused.returncode == 1 and "line: 1" in refused.stderr, "a malformed file is refused: %r" % refused.stderr)
    with open(broken) as f:
        check(f.read() == "<a><b></a>", "and left as it was")
    check(qzapp(broken, "frob").returncode == 2, "a wrong command line")

for failure in failures:
    print("FAIL:", failure)
sys.exit(1 if failures else 0)
