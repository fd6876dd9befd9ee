#!/usr/bin/env python3
"""Resources stored big-endian, as an older structure of another system holds them: rows that
python3 writes through sqlite3 into a structure qzapp made, with the native-order flag off,
read back through `qzapp res get` in this machine's order by their type's layout; a type of
no known layout is refused rather than handed out unswapped.

  swapped_resource_checks.py QZAPP
"""
import os
import sqlite3
import struct
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True
from resource_checks import check, finish  # noqa: E402

QZAPP = sys.argv[1]

# type, stored big-endian, read back (native order of this little-endian machine)
CASES = [
    ("WLQz", struct.pack(">i", 2) + struct.pack(">hi", 7, 1000) + struct.pack(">hi", 8, -2),
     struct.pack("<i", 2) + struct.pack(">h", 7) + struct.pack("<i", 1000) + struct.pack(">h", 8) + struct.pack("<i", -2)),
    ("WLQz", b"\1\2\3", b"\1\2\3"),
    ("#GRP", struct.pack(">hh", 3, 252) + struct.pack(">ii", 70000, -1), struct.pack("<hh", 3, 252) + struct.pack("<ii", 70000, -1)),
]


def code(kind):
    return int.from_bytes(kind.encode("ascii"), "big")


def get(app, kind, ident):
    return subprocess.run([QZAPP, "res", "get", app, kind, str(ident)], capture_output=True, timeout=60)


with tempfile.TemporaryDirectory() as folder:
    app = os.path.join(folder, "App.QzB")
    check(subprocess.run([QZAPP, "new", app], capture_output=True, timeout=60).returncode == 0, "new")
    placeholder = os.path.join(folder, "bytes")
    with open(placeholder, "wb") as out:
        out.write(b"....")
    rows = list(enumerate(CASES, 1)) + [(len(CASES) + 1, ("TEST", b"\0\1", None))]
    for ident, (kind, _, _) in rows:
        put = subprocess.run([QZAPP, "res", "put", app, kind, str(ident), placeholder], capture_output=True, timeout=60)
        check(put.returncode == 0, f"put {kind} {ident}: {put.stderr!r}")
    with sqlite3.connect(app) as db:
        for ident, (kind, stored, _) in rows:
            changed = db.execute("UPDATE t1 SET f3 = ?, f4 = 0 WHERE f1 = ? AND f2 = ?", (stored, code(kind), ident)).rowcount
            check(changed == 1, f"{kind} {ident}: {changed} rows written")
    for ident, (kind, stored, native) in rows:
        got = get(app, kind, ident)
        if native is None:
            check(got.returncode != 0 and got.stdout == b"", f"{kind} of no layout: {got.returncode} {got.stdout!r}")
        else:
            check(got.returncode == 0 and got.stdout == native, f"{kind} {ident}: {got.stdout.hex()} for {native.hex()}")
    # A read that stores what it swapped marks the row native; the order and its flag agree.
    with sqlite3.connect(app) as db:
        for ident, (kind, stored, native) in rows:
            data, flag = db.execute("SELECT f3, f4 FROM t1 WHERE f1 = ? AND f2 = ?", (code(kind), ident)).fetchone()
            check((data, flag) == (stored, 0) or (native is not None and (data, flag) == (native, 1)), f"{kind} {ident} stored as {data!r}, flag {flag}")
finish()
