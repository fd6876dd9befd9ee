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
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "forms"))
import form_chunks  # noqa: E402

from resource_checks import check, failures, finish  # noqa: E402

QZAPP, QZFORM, QZPANES, WRITER, FIXTURE = sys.argv[1:6]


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
    listed = form_chunks.list_stored_forms(QZAPP, app, os.path.join(folder, "scratch.bin"), [("Styled", 70)])
    check(not listed, "the form list: %s" % listed)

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

finish()
