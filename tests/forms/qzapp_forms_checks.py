#!/usr/bin/env python3
"""qzapp forms as a user runs it: a 'TFQz' block written by Python and put with qzapp res put
is listed in order with its current forms and groups; with a count that passes the block the
list is "damaged", its whole records are listed and the command still succeeds."""

import os
import struct
import subprocess
import sys
import tempfile

QZAPP = sys.argv[1]


def record(name, form_id, access_group):
    raw = bytearray(282)
    raw[0] = len(name)
    raw[1 : 1 + len(name)] = name.encode("mac_roman")
    struct.pack_into("<i", raw, 32, form_id)
    struct.pack_into("<i", raw, 56, access_group)
    return bytes(raw)


def block(count):
    records = [record("Entry", 5, 3), record("List", 6, 15001), record("Old", 7, 0)]
    return struct.pack("<iii", count, 1, 2) + b"".join(records)


def run(*args):
    return subprocess.run([QZAPP, *args], capture_output=True, text=True)


def main():
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        app = os.path.join(folder, "App.QzB")
        data = os.path.join(folder, "list.bin")
        made = run("new", app)
        if made.returncode != 0:
            print(made.stderr)
            return 1
        for count, damaged in ((3, False), (9, True)):
            with open(data, "wb") as out:
                out.write(block(count))
            put = run("res", "put", app, "TFQz", "300", data)
            if put.returncode != 0:
                failures.append("res put: " + put.stderr)
                continue
            listed = run("forms", app, "--list", "300")
            lines = listed.stdout.splitlines()
            if listed.returncode != 0 or not lines:
                failures.append(f"forms (count {count}) failed: {listed.stderr}")
                continue
            head = lines[0].split("\t")
            expected_head = ["list 300", f"forms {count}", "input 5", "output 6"] + (["damaged"] if damaged else [])
            if head != expected_head:
                failures.append(f"count {count}: header {head}")
            rows = [line.split("\t") for line in lines[1:]]
            if [row[1] for row in rows] != ["Entry", "List", "Old"]:
                failures.append(f"count {count}: records {rows}")
            else:
                if rows[0][4] != "access 15003 stored 3":
                    failures.append(f"count {count}: Entry's groups {rows[0][4]}")
                if rows[1][4] != "access 15001 stored 15001":
                    failures.append(f"count {count}: List's groups {rows[1][4]}")
                if rows[2][2] != "id 7":
                    failures.append(f"count {count}: Old {rows[2]}")
        # A block shorter than its header is damaged and lists nothing.
        with open(data, "wb") as out:
            out.write(b"\x01\x00\x00")
        run("res", "put", app, "TFQz", "301", data)
        short = run("forms", app, "--list", "301")
        if short.returncode != 0 or short.stdout.strip() != "list 301\tforms 0\tinput 0\toutput 0\tdamaged":
            failures.append("short block: " + repr(short.stdout) + short.stderr)
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
