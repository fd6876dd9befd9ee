#!/usr/bin/env python3
"""qzapp query-file from outside: binary query files written here (both layouts) print the
JSON query jq-style checks read, JSON files read as they are, and hostile files (counts the
file cannot hold, texts longer than their cell, random bytes) end with status 0 or 1, never a
signal."""

import json
import os
import random
import struct
import subprocess
import sys
import tempfile

QZAPP = sys.argv[1]
# Under the sanitizers a share of the random files (each a run of its own).
SHARE = int(os.environ.get("QZ_SANITIZER_SHARE", "1"))
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def run(path, *extra):
    result = subprocess.run([QZAPP, "query-file", path, *extra], capture_output=True, timeout=60)
    return result.returncode, result.stdout.decode("utf-8", "replace")


def line270(field, table, comparison, kind, payload, operator):
    line = bytearray(270)
    struct.pack_into(">hhB", line, 0, field, table, comparison)
    line[6] = kind
    line[8:8 + len(payload)] = payload
    line[266] = operator
    return bytes(line)


def current_file(lines, count=None):
    count = len(lines) if count is None else count
    return struct.pack(">hh", 9999, count) + b"".join(lines) + bytes(12 * len(lines))


with tempfile.TemporaryDirectory() as folder:
    def write(name, data):
        path = os.path.join(folder, name)
        with open(path, "wb") as out:
            out.write(data)
        return path

    three = current_file([
        line270(1, 1, 1, 9, struct.pack(">i", 42), 0),
        line270(2, 0, 3, 0, b"\x04Lyon", 0),
        line270(3, 1, 9, 33, struct.pack(">i", 2) + "éa".encode("utf-16-be"), 2),
    ])
    status, out = run(write("three.bin", three), "--main-table", "4")
    check(status == 0, f"three lines: status {status}")
    query = json.loads(out) if status == 0 else {}
    lines = query.get("lines", [])
    check(len(lines) == 3, f"three lines: {out}")
    if len(lines) == 3:
        check(lines[1]["tableNumber"] == 4, "table 0 is the main table")
        check("lineOperator" not in lines[1], "operator 0 has no key")
        check(lines[1]["criterion"] == 4 and lines[1]["oneBox"] == "Lyon", f"second line: {lines[1]}")
        check(lines[2]["lineOperator"] == 2 and "criterion" not in lines[2], f"third line: {lines[2]}")
        check(lines[2]["oneBox"] == "éa" and lines[0]["oneBox"] == "42", f"values: {lines}")
    check(query.get("mainTable") == 4 and query.get("version") == 1, f"header: {out}")

    status, out = run(write("empty.bin", current_file([])))
    check(status == 0 and json.loads(out)["lines"] == [], f"no lines: {status} {out}")

    status, out = run(write("query.json", b'{"version":1,"mainTable":2,"lines":[{"fieldNumber":1}]}'))
    check(status == 0 and json.loads(out)["mainTable"] == 2, f"JSON file: {status} {out}")

    status, _ = run(write("text.txt", b"not a query"))
    check(status == 1, f"a text file is refused: {status}")

    hostile = {
        "count32767.bin": struct.pack(">hh", 9999, 32767) + bytes(6),
        "text5000.bin": current_file([line270(1, 1, 1, 33, struct.pack(">i", 5000), 0)]),
        "handle.bin": current_file([line270(1, 1, 1, 2, b"\x41" * 12, 0)]),
        "negative.bin": struct.pack(">hh", 9999, -5),
    }
    for name, data in hostile.items():
        status, _ = run(write(name, data))
        check(status in (0, 1), f"{name}: status {status}")
    rng = random.Random(124)
    for n in range(200 // SHARE):
        size = rng.choice([0, 1, 2, 3, 4, 96, 98, 270, 274, rng.randrange(0, 4000)])
        data = bytes(rng.randrange(256) for _ in range(size))
        if n % 3 == 0 and size >= 4:
            data = struct.pack(">h", rng.choice([9999, rng.randrange(0, 101)])) + data[2:]
        status, _ = run(write("random.bin", data))
        check(status in (0, 1), f"random file {n} ({size} bytes): status {status}")

    status, _ = run("/nonexistent/q.bin")
    check(status == 1, f"a missing file: {status}")
    result = subprocess.run([QZAPP, "query-file"], capture_output=True)
    check(result.returncode == 2, "no file is a usage error")

for failure in failures:
    print("FAIL:", failure)
sys.exit(1 if failures else 0)
