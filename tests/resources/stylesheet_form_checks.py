#!/usr/bin/env python3
"""Style sheets reach what a stored form draws: a structure given the style sheet "Title"
(bold "DejaVu Serif" 18, id 1) and a stored form whose static text names it through an older
font record; opened as a dialog, the text is drawn in the style sheet's font from the start
(as wide as qzpanes measures the text in that family and size, bold a little wider), while the
text under a plain font of size 12 stays as wide as "DejaVu Sans" 12 gives. Without the style
sheet (an unknown id after its removal) the text falls back to the standard font at 12.

  stylesheet_form_checks.py QZAPP QZFORM QZPANES WRITER FIXTURE
"""

import json
import os
import struct
import subprocess
import sys
import tempfile

QZAPP, QZFORM, QZPANES, WRITER, FIXTURE = sys.argv[1:6]
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def run(*args):
    return subprocess.run(list(args), capture_output=True, timeout=120)


def measure(family, size, text):
    return json.loads(run(QZPANES, "measure", family, str(size), text).stdout)["width"]


def ink(png, top, bottom):
    """The left and right of the dark pixels between the rows top and bottom."""
    width = int(run("identify", "-format", "%w", png).stdout or b"0")
    pixels = run("convert", png, "-depth", "8", "rgb:-").stdout
    columns = [x for y in range(top, bottom) for x in range(width)
               if sum(pixels[3 * (y * width + x):3 * (y * width + x) + 3]) < 300]
    return (min(columns), max(columns) + 1) if columns else (0, 0)


def list_form(app, folder, name, number):
    """The stored form listed in the project's form list (list 300, named by the structure)."""
    scratch = os.path.join(folder, "scratch.bin")
    for structure_id in ("0", "1"):
        structure = bytearray(run(QZAPP, "res", "get", app, "PRQz", structure_id).stdout)
        struct.pack_into("<i", structure, 16, 300)
        with open(scratch, "wb") as f:
            f.write(structure)
        check(run(QZAPP, "res", "put", app, "PRQz", structure_id, scratch).returncode == 0, "PRQz " + structure_id)
    raw = bytearray(282)
    raw[0] = len(name)
    raw[1:1 + len(name)] = name.encode("mac_roman")
    struct.pack_into("<i", raw, 32, number)
    with open(scratch, "wb") as f:
        f.write(struct.pack("<iii", 1, 1, 1) + bytes(raw))
    check(run(QZAPP, "res", "put", app, "TFQz", "300", scratch).returncode == 0, "TFQz 300")


def shown(app, folder, png):
    script = os.path.join(folder, "script.json")
    with open(script, "w") as f:
        json.dump([{"capture": png}], f)
    result = run(QZFORM, "run", "--app", app, "--dialog", "Styled", script)
    check(result.returncode == 0 and os.path.exists(png), "the form runs: %s" % result.stderr.decode())


with tempfile.TemporaryDirectory() as folder:
    built = run(QZAPP, "build", FIXTURE, folder)
    check(built.returncode == 0, "build: %s" % built.stderr.decode())
    app = os.path.join(folder, "Stored.qzbase", "Stored.QzB")
    added = run(QZAPP, "styles", app, "add", "Title", "--font", "DejaVu Serif", "--size", "18", "--face", "1")
    check(added.stdout == b"1\n", "the style sheet takes id 1: %s %s" % (added.stdout, added.stderr))
    form = os.path.join(folder, "styled.bin")
    subprocess.run([sys.executable, WRITER, form, "--case", "styled"], check=True)
    check(run(QZAPP, "res", "put", app, "FOQz", "70", form).returncode == 0, "FOQz 70")
    list_form(app, folder, "Styled", 70)

    png = os.path.join(folder, "styled.png")
    shown(app, folder, png)
    if not failures:
        # Sheet lies in rows 10 to 40, Plain in rows 90 to 120 (the form's content at the origin).
        sheet, plain = ink(png, 10, 40), ink(png, 90, 120)
        serif, sans = measure("DejaVu Serif", 18, "Wide text"), measure("DejaVu Sans", 12, "Wide text")
        sheet_width, plain_width = sheet[1] - sheet[0], plain[1] - plain[0]
        check(serif * 0.95 <= sheet_width <= serif * 1.3, "the style sheet's text is %d wide, DejaVu Serif 18 measures %.1f" % (sheet_width, serif))
        check(sans * 0.85 <= plain_width <= sans * 1.15, "the plain text is %d wide, DejaVu Sans 12 measures %.1f" % (plain_width, sans))

    # Removed, the style sheet is unknown: the standard font at 12, as the plain text.
    check(run(QZAPP, "styles", app, "rm", "1").returncode == 0, "rm 1")
    png = os.path.join(folder, "unknown.png")
    shown(app, folder, png)
    if not failures:
        sheet, plain = ink(png, 10, 40), ink(png, 90, 120)
        check(abs((sheet[1] - sheet[0]) - (plain[1] - plain[0])) <= 2, "an unknown style sheet draws as the standard font at 12: %s %s" % (sheet, plain))

if failures:
    for failure in failures:
        print("FAIL:", failure)
    print("0 passed, %d failed" % len(failures))
    sys.exit(1)
print("1 passed, 0 failed")
