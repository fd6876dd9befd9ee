#!/usr/bin/env python3
"""Invoices printed with an output form whose subform lists each invoice's lines, run headless
in qz into the PDF printer; the documents are read with pdfinfo and pdftotext -bbox.

Usage: subform_printing_checks.py QZ QZAPP FIXTURE"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

QZ, QZAPP, FIXTURE = (os.path.realpath(a) for a in sys.argv[1:4])
FAILURES = []


def check(condition, what):
    if not condition:
        FAILURES.append(what)
        print("FAIL:", what)


# A detail of 110 points per invoice: its number, then the frame of its lines 100 high (a
# header of 20, three rows of 20, a break area of 20).
PRINT = ('{"markerHeader": 20, "markerBody": 130, "markerBreak": 130, "markerFooter": 130, "pages": [{"objects": {}}, {"objects": {'
         '"Title": {"type": "text", "text": "Invoices", "left": 10, "top": 0, "width": 200, "height": 18},'
         '"Number": {"type": "input", "dataSource": "[Invoices]Number", "left": 10, "top": 25, "width": 60, "height": 18, "enterable": false},'
         '"Lines": {"type": "subform", "table": "Invoice_lines", "listForm": "Forms/PrintLines.json", "left": 80, "top": 25, "width": 300, "height": 100},'
         '"Stray": {"type": "subform", "listForm": "Forms/Stray.json", "left": 10, "top": 50, "width": 60, "height": 60}}}]}')

# The form a subform naming no table would print: nothing of it shows.
STRAY = ('{"markerHeader": 20, "markerBody": 40, "markerBreak": 40, "markerFooter": 40, "pages": [{"objects": {}}, {"objects": {'
         '"Head": {"type": "text", "text": "Stray", "left": 5, "top": 2, "width": 50, "height": 16}}}]}')

PRINT_LINES = ('{"markerHeader": 20, "markerBody": 40, "markerBreak": 60, "markerFooter": 60, "pages": [{"objects": {}}, {"objects": {'
               '"Head": {"type": "text", "text": "Item", "left": 5, "top": 2, "width": 100, "height": 16},'
               '"Row": {"type": "text", "text": "row", "left": 5, "top": 22, "width": 30, "height": 16},'
               '"Item": {"type": "input", "dataSource": "[Invoice_lines]Item", "left": 40, "top": 20, "width": 150, "height": 18, "enterable": false},'
               '"End": {"type": "text", "text": "Closing", "left": 5, "top": 42, "width": 100, "height": 16}}}]}')

# The same frame of a fixed print frame: the lines it cannot hold are not printed.
PRINT_FIXED = PRINT.replace('"listForm": "Forms/PrintLines.json",', '"listForm": "Forms/PrintLines.json", "printFrame": "fixed",')

# A frame that grows with its lines.
PRINT_VARIABLE = PRINT.replace('"listForm": "Forms/PrintLines.json",', '"listForm": "Forms/PrintLines.json", "printFrame": "variable",')

# A subform of the printed table in the printed form itself.
SELF = PRINT.replace(',"Stray": {"type": "subform", "listForm": "Forms/Stray.json", "left": 10, "top": 50, "width": 60, "height": 60}', '').replace('"table": "Invoice_lines", "listForm": "Forms/PrintLines.json"', '"table": "Invoices", "listForm": "Forms/Self.json"')

# Customers whose invoices print in a subform (two invoices of 110 fit below its header of
# 20), each invoice's lines in a subform of its row.
CUSTOMERS = ('{"markerHeader": 0, "markerBody": 240, "markerBreak": 240, "markerFooter": 240, "pages": [{"objects": {}}, {"objects": {'
             '"Name": {"type": "input", "dataSource": "[Customers]Name", "left": 10, "top": 5, "width": 60, "height": 18, "enterable": false},'
             '"Invoices": {"type": "subform", "table": "Invoices", "listForm": "Forms/Print.json", "left": 80, "top": 0, "width": 400, "height": 240}}}]}')
CUSTOMERS_START = ('record_create([Customers])\n[Customers]Name:="Acme"\nrecord_save([Customers])\n'
                   'record_create([Customers])\n[Customers]Name:="Bolt"\nrecord_save([Customers])\n'
                   'Add_invoice(3;1)\nselection_all_records([Invoices])\nFor ($i;1;selection_count([Invoices]))\n\tselection_goto([Invoices];$i)\n'
                   '\tIf ([Invoices]Number<3)\n\t\t[Invoices]Customer_ID:=2\n\tElse\n\t\t[Invoices]Customer_ID:=1\n\tEnd if\n\trecord_save([Invoices])\nEnd for\n'
                   'selection_all_records([Customers])\nselection_sort([Customers];[Customers]Name;>)\n')

START = ('Add_invoice(1;2)\nAdd_invoice(2;5)\nselection_all_records([Invoices])\nselection_sort([Invoices];[Invoices]Number;>)\n'
         'print_option_set(9;2;"PDF")\n')


def run(work, name, body, forms, structure=None):
    folder = os.path.join(work, name)
    src = os.path.join(folder, "src")
    shutil.copytree(FIXTURE, src)
    for file, text in forms.items():
        with open(os.path.join(src, "Forms", file), "w") as out:
            out.write(text)
    if structure:
        path = os.path.join(src, "structure.xml")
        with open(path) as xml:
            text = xml.read()
        with open(path, "w") as xml:
            xml.write(structure(text))
    pdf = os.path.join(folder, "out.pdf")
    with open(os.path.join(src, "database", "onStartup.qzm"), "w") as out:
        out.write((START + body + 'event_log_write(1;"ok "+value_to_text(OK))\n').replace("PDF", pdf))
    built = subprocess.run([QZAPP, "build", src, os.path.join(folder, "out")], capture_output=True, text=True)
    check(built.returncode == 0, f"{name}: the build {built.stdout[-400:]}{built.stderr[-400:]}")
    env = dict(os.environ, HOME=folder, XDG_CONFIG_HOME=os.path.join(folder, "config"))
    done = subprocess.run([QZ, os.path.join(folder, "out", "Subforms.qzbase")], capture_output=True, text=True, env=env, timeout=300)
    check(done.returncode == 0, f"{name}: qz ran {done.returncode} {done.stderr[-400:]}")
    return done.stdout.splitlines(), pdf


def words(pdf):
    """(word, xMin, yMin) of every word of the document, in reading order."""
    html = subprocess.run(["pdftotext", "-bbox", pdf, "-"], capture_output=True, text=True).stdout
    found = re.findall(r'<word xMin="(-?[0-9.]+)" yMin="(-?[0-9.]+)" xMax="[0-9.]+" yMax="[0-9.]+">([^<]*)</word>', html)
    return [(word, float(x), float(y)) for x, y, word in found]


def page_words(pdf):
    """The words of each page."""
    html = subprocess.run(["pdftotext", "-bbox", pdf, "-"], capture_output=True, text=True).stdout
    return [re.findall(r'<word [^>]*>([^<]*)</word>', page) for page in html.split("<page ")[1:]]


def pages(pdf):
    info = subprocess.run(["pdfinfo", pdf], capture_output=True, text=True).stdout
    found = re.search(r"^Pages:\s+(\d+)", info, re.M)
    return int(found.group(1)) if found else -1


def main():
    work = tempfile.mkdtemp(prefix="qz-subformprinting-")
    try:
        # Each invoice's own lines in its frame: the list form's header, a row per line while
        # three fit, empty rows (the static "row" alone) down to the break area, the break area.
        log, pdf = run(work, "lines", 'table_output_form_set([Invoices];"Forms/Print.json")\nselection_print([Invoices];*)\n',
                       {"Print.json": PRINT_FIXED, "PrintLines.json": PRINT_LINES, "Stray.json": STRAY})
        check("ok 1" in log and pages(pdf) == 1, f"lines: {pages(pdf)} pages {log}")
        found = words(pdf)
        texts = [w for w, _, _ in found]
        items = [w for w in texts if re.fullmatch(r"\d-\d", w)]
        check(items == ["1-1", "1-2", "2-1", "2-2", "2-3"], f"lines: the items {items}")
        check("Stray" not in texts, f"lines: a subform of no table printed {texts}")
        check(texts.count("Item") == 2 and texts.count("Closing") == 2 and texts.count("row") == 6, f"lines: the bands {texts}")
        y = {w: yy for w, _, yy in found if re.fullmatch(r"\d-\d", w)}
        rows = sorted(yy for w, _, yy in found if w == "row")
        closing = sorted(yy for w, _, yy in found if w == "Closing")
        if len(y) == 5 and len(rows) == 6 and len(closing) == 2:
            # 20 points a row inside the frame, the break area at its bottom (80 below its top),
            # the second invoice's frame 110 points below the first.
            check(abs(y["1-2"] - y["1-1"] - 20) < 0.5 and abs(y["2-1"] - y["1-1"] - 110) < 0.5, f"lines: rows at {y}")
            check(abs(rows[2] - rows[1] - 20) < 0.5 and abs(closing[0] - rows[0] - 60) < 0.5 and abs(closing[1] - closing[0] - 110) < 0.5, f"lines: rows {rows} closing {closing}")
            xs = {round(x) for w, x, _ in found if re.fullmatch(r"\d-\d", w)}
            check(len(xs) == 1 and min(xs) > 100, f"lines: the items' left {xs}")

        # A subform that continues (the default print frame): the invoice's detail is printed
        # again while lines are left, each frame with the list form's header and break area.
        log, pdf = run(work, "continued", 'table_output_form_set([Invoices];"Forms/Print.json")\nselection_print([Invoices];*)\n',
                       {"Print.json": PRINT, "PrintLines.json": PRINT_LINES, "Stray.json": STRAY})
        found = words(pdf)
        texts = [w for w, _, _ in found]
        shown = [w for w in texts if re.fullmatch(r"\d(-\d)?", w)]
        check("ok 1" in log and pages(pdf) == 1, f"continued: {pages(pdf)} pages {log}")
        check(shown == ["1", "1-1", "1-2", "2", "2-1", "2-2", "2-3", "2", "2-4", "2-5"], f"continued: {shown}")
        check(texts.count("Item") == 3 and texts.count("Closing") == 3 and texts.count("row") == 9, f"continued: the bands {texts}")
        y = {w: yy for w, _, yy in found if re.fullmatch(r"\d-\d", w)}
        if len(y) == 7:
            check(abs(y["2-4"] - y["2-1"] - 110) < 0.5 and abs(y["2-5"] - y["2-4"] - 20) < 0.5, f"continued: rows at {y}")

        # Forty lines continue over two pages: every line once and in order, the frame's header
        # on each page.
        log, pdf = run(work, "long", 'Add_invoice(3;40)\nquery_run([Invoices];[Invoices]Number;=;3)\n'
                       'table_output_form_set([Invoices];"Forms/Print.json")\nselection_print([Invoices];*)\n',
                       {"Print.json": PRINT, "PrintLines.json": PRINT_LINES, "Stray.json": STRAY})
        by_page = page_words(pdf)
        items = [w for page in by_page for w in page if re.fullmatch(r"\d+-\d+", w)]
        check("ok 1" in log and len(by_page) == 2, f"long: {len(by_page)} pages {log}")
        check(items == [f"3-{n}" for n in range(1, 41)], f"long: the lines {items}")
        check(all("Item" in page for page in by_page) and sum(page.count("Item") for page in by_page) == 14, f"long: the headers {[page.count('Item') for page in by_page]}")

        # A variable frame: every line, no empty rows, the break area right below the last line;
        # the invoice's number beside the frame's header; the next invoice below the frame.
        log, pdf = run(work, "variable", 'table_output_form_set([Invoices];"Forms/Print.json")\nselection_print([Invoices];*)\n',
                       {"Print.json": PRINT_VARIABLE, "PrintLines.json": PRINT_LINES, "Stray.json": STRAY})
        found = words(pdf)
        texts = [w for w, _, _ in found]
        shown = [w for w in texts if re.fullmatch(r"\d(-\d)?", w)]
        check("ok 1" in log and pages(pdf) == 1, f"variable: {pages(pdf)} pages {log}")
        check(shown == ["1", "1-1", "1-2", "2", "2-1", "2-2", "2-3", "2-4", "2-5"], f"variable: {shown}")
        check(texts.count("Item") == 2 and texts.count("Closing") == 2 and texts.count("row") == 7, f"variable: the bands {texts}")
        y = {w: yy for w, _, yy in found if re.fullmatch(r"\d(-\d)?", w)}
        heads = sorted(yy for w, _, yy in found if w == "Item")
        closing = sorted(yy for w, _, yy in found if w == "Closing")
        if len(y) == 9 and len(heads) == 2 and len(closing) == 2:
            check(abs(y["2-5"] - y["2-4"] - 20) < 0.5 and abs(closing[1] - y["2-5"] - 20) < 2.5, f"variable: rows {y} closing {closing}")
            check(abs(y["1"] - heads[0]) < 5 and heads[1] > closing[0] and y["2"] > closing[0], f"variable: the numbers {y} heads {heads}")

        # Forty lines in a variable frame run over pages, the frame's header at the top of each.
        log, pdf = run(work, "variable-long", 'Add_invoice(3;40)\nquery_run([Invoices];[Invoices]Number;=;3)\n'
                       'table_output_form_set([Invoices];"Forms/Print.json")\nselection_print([Invoices];*)\n',
                       {"Print.json": PRINT_VARIABLE, "PrintLines.json": PRINT_LINES, "Stray.json": STRAY})
        by_page = page_words(pdf)
        items = [w for page in by_page for w in page if re.fullmatch(r"\d+-\d+", w)]
        check("ok 1" in log and len(by_page) == 2, f"variable-long: {len(by_page)} pages {log}")
        check(items == [f"3-{n}" for n in range(1, 41)], f"variable-long: the lines {items}")
        check([page.count("Item") for page in by_page] == [1] * len(by_page) and by_page[-1].count("Closing") == 1,
              f"variable-long: headers {[page.count('Item') for page in by_page]}")

        # Subforms inside a subform's rows: each customer's invoices, each invoice's own lines.
        many = lambda text: text.replace('to="Customers.ID" one_automatic="true"', 'to="Customers.ID" one_automatic="true" many_automatic="true"')
        log, pdf = run(work, "nested", CUSTOMERS_START + 'table_output_form_set([Customers];"Forms/Customers.json")\nselection_print([Customers];*)\n',
                       {"Customers.json": CUSTOMERS, "Print.json": PRINT, "PrintLines.json": PRINT_LINES, "Stray.json": STRAY}, many)
        texts = [w for w, _, _ in words(pdf)]
        shown = [w for w in texts if w in ("Acme", "Bolt") or re.fullmatch(r"\d(-\d)?", w)]
        check("ok 1" in log and shown == ["Acme", "3", "3-1", "Bolt", "1", "1-1", "1-2", "2", "2-1", "2-2", "2-3"], f"nested: {shown} {log}")

        # A form whose subform shows the same form of its own table prints, to a few levels.
        log, pdf = run(work, "self", 'table_output_form_set([Invoices];"Forms/Self.json")\nselection_print([Invoices];*)\n', {"Self.json": SELF})
        check("ok 1" in log and pages(pdf) >= 1, f"self: {pages(pdf)} pages {log}")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if FAILURES:
        sys.exit(1)
    print("subform printing checks passed")


main()
