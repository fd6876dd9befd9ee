#!/usr/bin/env python3
"""Resources stored big-endian, as an older structure of another system holds them: rows that
python3 writes through sqlite3 into a structure qzapp made, with the native-order flag off,
read back through `qzapp res get` in this machine's order by their type's layout; a type of
no known layout is refused rather than handed out unswapped. A method's code written back
big-endian (its headers and tokens swapped here by their documented layout) still reads as
its text through `qzapp method get`.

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


def form_list(order):
    """One form: count, current input and output form; the record's name, id at 32, type at 88."""
    record = bytearray(282)
    record[0:5] = b"\4Main"
    struct.pack_into(order + "i", record, 32, 7001)
    struct.pack_into(order + "h", record, 88, 2)
    return struct.pack(order + "iii", 1, 1, 0) + bytes(record)


CASES.append(("TFQz", form_list(">"), form_list("<")))


def code(kind):
    return int.from_bytes(kind.encode("ascii"), "big")


def big_endian_method_code(native):
    """The stream of method code in the other byte order: the header's five words, then each
    line's length, buffer header (words at 0, 2 and 14, the long at 4) and tokens."""
    data = bytearray(native)

    def word(at):
        data[at:at + 2] = data[at:at + 2][::-1]

    def tokens(at, end):
        while at < end:
            kind = data[at]
            if kind in (1, 13):  # command, parameter: their number
                word(at + 2)
                size = 4
            elif kind == 2:  # literal by its value kind
                sub = data[at + 2]
                if sub == 0:
                    size = data[at + 4] // 2 * 2 + 6
                elif sub == 1:
                    size = 14
                elif sub in (9, 11):
                    data[at + 4:at + 8] = data[at + 4:at + 8][::-1]
                    size = 8
                else:
                    raise ValueError(f"literal kind {sub}")
            elif kind in (9, 11, 26, 35):  # named: a length byte at 2
                size = data[at + 2] // 2 * 2 + 4
            elif kind in (0, 3, 22, 23, 27, 36, 39) or kind >= 40:
                raise ValueError(f"token kind {kind}")
            else:
                size = 2
            at += size

    for at in range(0, 10, 2):
        word(at)
    lines = abs(struct.unpack_from("<h", native, 8)[0])
    at = 10
    for _ in range(lines):
        length = struct.unpack_from("<h", native, at)[0]
        word(at)
        line = at + 2
        token_length = struct.unpack_from("<h", native, line + 2)[0]
        word(line)
        word(line + 2)
        data[line + 4:line + 8] = data[line + 4:line + 8][::-1]
        word(line + 14)
        tokens(line + 16, line + 16 + token_length)
        at = line + length
    return bytes(data)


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

    source = '$a:=12345678\r$b:="hi"\r$c:=Length($b)\r'
    text = os.path.join(folder, "method.txt")
    with open(text, "w") as out:
        out.write(source)
    put = subprocess.run([QZAPP, "method", "put", app, "Mine", text], capture_output=True, timeout=60)
    check(put.returncode == 0, "method put")
    check(put.stderr == b"", f"an empty structure file is not a damaged one: {put.stderr!r}")
    before = subprocess.run([QZAPP, "method", "get", app, "Mine"], capture_output=True, timeout=60).stdout
    check(before.decode().count("\n") == 3 and "12345678" in before.decode() and "Length" in before.decode(), f"the method as written: {before!r}")
    with sqlite3.connect(app) as db:
        rowid, native = db.execute("SELECT rowid, f3 FROM t1 WHERE f1 = ? AND f4 = 1", (code("CCQz"),)).fetchone()
        big = big_endian_method_code(native)
        check(big != native and big[:6] == b"VERSIO", "the code in the other order")
        db.execute("UPDATE t1 SET f3 = ?, f4 = 0 WHERE rowid = ?", (big, rowid))
    after = subprocess.run([QZAPP, "method", "get", app, "Mine"], capture_output=True, timeout=60)
    check(after.returncode == 0 and after.stdout == before, f"big-endian code read back: {after.returncode} {after.stdout!r} {after.stderr[-200:]!r}")
finish()
