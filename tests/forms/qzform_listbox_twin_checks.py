#!/usr/bin/env python3
"""Every list box of the list box fixtures, stored: `qzform design FORM NAME iff` writes its
records, a stored form holding them is made with `qzform layout`, and `qzform compile` of that
form prints the record `qzform dump` prints of the JSON form (its description's own settings
included), and every member of the record of the list box `qzform design` held.

  qzform_listbox_twin_checks.py QZAPP QZFORM STORED_FIXTURE LAYOUTS LISTBOX_FIXTURES...
"""
import copy
import glob
import json
import os
import re
import struct
import subprocess
import sys
import tempfile

import form_chunks
import qzform_batch

QZAPP, QZFORM, STORED, LAYOUTS = sys.argv[1:5]
FOLDERS = sys.argv[5:]
# The members a stored list box and a JSON one both describe.
ROLES = ["name", "recordKind", "flags", "rect", "sizing", "events", "methodReference", "variable", "border", "listBoxKind", "bag"]


def run(*args):
    if args[0] == QZFORM:
        return QZFORM_RUNS.run(*args[1:])
    return subprocess.run(list(args), capture_output=True)


def chunks_of(data):
    """The chunks of a FORM "OBJS" file (this machine's order) as layout text entries."""
    out, at = [], 12
    while at + 8 <= len(data):
        ident = data[at:at + 4][::-1].decode("latin-1")
        size = struct.unpack("<I", data[at + 4:at + 8])[0]
        body = data[at + 8:at + 8 + size]
        # A state chunk's bag follows its 32-bit count, which the text leaves out.
        out.append({"id": ident, "bag": body[4:].hex()} if ident in ("draw", "font") else {"id": ident, "bytes": body.hex()})
        at += 8 + size + (size & 1)
    return out


def list_boxes(path):
    with open(path) as f:
        form = json.load(f)
    for page in form.get("pages") or []:
        for name, item in ((page or {}).get("objects") or {}).items():
            if isinstance(item, dict) and item.get("type") == "listbox":
                yield name


EDITOR_NAME = re.compile(r"^(Column|Header|Footer)[0-9]+$")


# References to lists of a JSON form's own set (its record keeps the lists): a stored form
# keeps its lists by number and has no such set.
LIST_REFERENCES = (("display", "list_data_provider", "choice_list_ref"), ("display", "list_data_provider", "required_list_ref"), ("enterability", None, "excluded_list_ref"))


def as_stored(twin, stored):
    """The twin's record as a stored form holds it: its unnamed columns, headers and footers
    given the names the editor gave them in the stored one ("Header2"), only where the twin has
    no name, and without references to its own lists."""
    twin = copy.deepcopy(twin)
    try:
        twin_columns = twin["bag"]["view"][0]["column"]
        stored_columns = stored["bag"]["view"][0]["column"]
    except (KeyError, IndexError, TypeError):
        return twin
    for column in twin_columns:
        for first, second, name in LIST_REFERENCES:
            for element in column.get(first) or []:
                for holder in (element.get(second) or []) if second else [element]:
                    holder.pop(name, None)
    for ours, theirs in zip(twin_columns, stored_columns):
        pairs = [(ours, theirs)] + [(ours[k][0], theirs[k][0]) for k in ("header", "footer") if ours.get(k) and theirs.get(k)]
        for mine, given in pairs:
            name = given.get("object_name", "")
            if not mine.get("object_name") and EDITOR_NAME.match(name):
                mine["object_name"] = name
    return twin


def design_picture_problems(app, number, rect, folder):
    """The stored list box drawn as the form editor shows it: below the headers' texts, a
    second band of dark text (row 1 naming the column's array) in its first column."""
    png = os.path.join(folder, "design%d.png" % number)
    if run(QZFORM, "render", app, str(number), png, "--picture").returncode != 0:
        return ["the stored list box does not render"]
    top, left = rect[0], rect[1]
    width = int(run("identify", "-format", "%w", png).stdout or b"0")
    pixels = run("convert", png, "-depth", "8", "gray:-").stdout
    dark_rows = [y for y in range(top, top + 60) if any(pixels[y * width + x] < 90 for x in range(left + 3, left + 80) if y * width + x < len(pixels))]
    bands = sum(1 for i, y in enumerate(dark_rows) if i == 0 or y != dark_rows[i - 1] + 1)
    return [] if bands >= 2 else ["the stored list box shows %d bands of text (headers and row 1 wanted)" % bands]


def main():
    failures, compared = [], 0
    with open(os.path.join(LAYOUTS, "shapes.json")) as f:
        base = json.load(f)
    # The form's chunks up to its first page, without that page's objects.
    head = base["chunks"][:next(i for i, c in enumerate(base["chunks"]) if c["id"] == "PAGE") + 1]
    with tempfile.TemporaryDirectory() as folder:
        app = form_chunks.build_application(QZAPP, STORED, folder)
        if app is None:
            return 1
        number = 400
        for form in sorted(p for d in FOLDERS for p in glob.glob(os.path.join(d, "*.json"))):
            dumped = run(QZFORM, "dump", form)
            pages = json.loads(dumped.stdout).get("records") if dumped.returncode == 0 else None
            if not isinstance(pages, list):
                continue
            records = {r.get("name"): r for page in pages for r in page}
            for name in list_boxes(form):
                label = "%s %s" % (os.path.basename(form), name)
                record_file = os.path.join(folder, "lb.bin")
                # The records written, then the list box's record as the editor holds it.
                written = run(QZFORM, "design", form, name, "iff", record_file, "record")
                if written.returncode != 0:
                    failures.append("%s: design iff: %s" % (label, written.stderr.decode().strip()))
                    continue
                with open(record_file, "rb") as f:
                    listbox_chunks = chunks_of(f.read())
                # A page's objects come before the mark of the next page.
                text = {"chunks": head + listbox_chunks + [{"id": "PAGE", "page": 1}]}
                path = os.path.join(folder, "layout%d.json" % number)
                with open(path, "w") as f:
                    json.dump(text, f)
                stored = run(QZFORM, "layout", path, app, str(number))
                if stored.returncode != 0:
                    failures.append("%s: layout: %s" % (label, stored.stderr.decode().strip()))
                    continue
                compiled = run(QZFORM, "compile", app, str(number))
                number += 1
                try:
                    stored_record = json.loads(compiled.stdout)["records"][1][0]
                except (ValueError, KeyError, IndexError) as error:
                    failures.append("%s: compile: %s %s" % (label, error, compiled.stderr.decode().strip()))
                    continue
                # Against the JSON twin: the members both describe, the description whole (as a
                # stored form holds it).
                found = form_chunks.record_differences(stored_record, as_stored(records[name], stored_record), ROLES)
                # Against the list box the editor held before storing it: every member.
                held = written.stdout.splitlines()[1:2]
                found += form_chunks.record_differences(stored_record, json.loads(held[0]) if held else {})
                if found:
                    failures.append("%s: %s" % (label, "; ".join(found)[:2000]))
                compared += 1
                if label == "arrays.json lb":
                    failures += design_picture_problems(app, number - 1, stored_record["rect"], folder)
    if compared < 20:
        failures.append("only %d list boxes compared" % compared)
    for failure in failures:
        print("FAIL", failure)
    print("%d list boxes compared, %d failed" % (compared, len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    # qzform's commands run in one batch, each as its own program would run.
    with qzform_batch.QzformBatch(QZFORM) as QZFORM_RUNS:
        sys.exit(main())
