#!/usr/bin/env python3
"""Checks translated formulas against a spreadsheet that computes them.

    gnumeric_peer.py CONVERTED.json

For every formula cell whose "formulaPro" uses only functions a spreadsheet knows, writes the
value cells of the document and that formula into a Gnumeric XML file, has ssconvert
recalculate it to CSV, and compares the result with the value the old document stored.
Exits 1 when a value differs (by more than 1e-9) and 2 when no formula could be checked.
"""

import csv
import json
import os
import re
import subprocess
import sys
import tempfile
from xml.sax.saxutils import escape

KNOWN = {"SUM", "IF", "AND", "OR", "NOT", "MID", "LEN", "ROUND", "AVERAGE", "SQRT", "TRUNC", "MOD",
         "SEARCH", "TEXT", "DATE", "TIME", "ABS"}


def letters(column):
    out = ""
    while column > 0:
        column, r = divmod(column - 1, 26)
        out = chr(65 + r) + out
    return out


def main():
    with open(sys.argv[1], encoding="utf-8-sig") as f:
        document = json.load(f)
    cells = document.get("cells", [])
    values = [c for c in cells if c["kind"] == "value" and c.get("valueType") in ("real", "long", "word", "string")]
    formulas = [c for c in cells if c["kind"] == "formula" and "formulaPro" in c and "value" in c
                and set(re.findall(r"([A-Z][A-Z.]*)\(", c["formulaPro"])) <= KNOWN]
    if not formulas:
        print("no formula to check")
        return 2
    rows = []
    for c in values:
        if c["valueType"] == "string":
            kind, text = 60, escape(c["value"])
        else:
            kind, text = 40, repr(float(c["value"]))
        rows.append('<gnm:Cell Row="%d" Col="%d" ValueType="%d">%s</gnm:Cell>' % (c["row"] - 1, c["column"] - 1, kind, text))
    for c in formulas:
        rows.append('<gnm:Cell Row="%d" Col="%d">%s</gnm:Cell>' % (c["row"] - 1, c["column"] - 1, escape(c["formulaPro"])))
    last_row = max(c["row"] for c in values + formulas)
    last_col = max(c["column"] for c in values + formulas)
    xml = ('<?xml version="1.0" encoding="UTF-8"?>\n<gnm:Workbook xmlns:gnm="http://www.gnumeric.org/v10.dtd">'
           '<gnm:SheetNameIndex><gnm:SheetName>Sheet1</gnm:SheetName></gnm:SheetNameIndex><gnm:Sheets><gnm:Sheet><gnm:Name>Sheet1</gnm:Name><gnm:MaxCol>%d</gnm:MaxCol><gnm:MaxRow>%d</gnm:MaxRow>'
           '<gnm:Cells>%s</gnm:Cells></gnm:Sheet></gnm:Sheets></gnm:Workbook>\n') % (last_col, last_row, "".join(rows))
    with tempfile.TemporaryDirectory() as work:
        source = os.path.join(work, "sheet.gnumeric")
        target = os.path.join(work, "sheet.csv")
        with open(source, "w") as f:
            f.write(xml)
        subprocess.run(["ssconvert", "--recalc", source, target], check=True, capture_output=True)
        with open(target) as f:
            grid = list(csv.reader(f))
    failed = 0
    for c in formulas:
        row, col = c["row"] - 1, c["column"] - 1
        got = grid[row][col] if row < len(grid) and col < len(grid[row]) else ""
        want = c["value"]
        try:
            ok = abs(float(got) - float(want)) <= 1e-9
        except ValueError:
            ok = got == str(want)
        print("%s%d %-28s %-40s stored %s computed %s%s" % (letters(c["column"]), c["row"], c["formula"], c["formulaPro"],
                                                        want, got, "" if ok else "  DIFFERS"))
        failed += not ok
    print("%d of %d formulas agree" % (len(formulas) - failed, len(formulas)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
