#!/usr/bin/env python3
"""People printed with the output form "List" by methods run headless in qz, into the PDF
printer; the documents are read with pdfinfo and pdftotext (-layout, -bbox).

Usage: form_printing_checks.py QZ QZAPP FIXTURE"""

import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile

QZ, QZAPP, FIXTURE = (os.path.realpath(a) for a in sys.argv[1:4])
FAILURES = []

PEOPLE = ('Add("Ann";"Lyon";10)\nAdd("Bob";"Lyon";20)\nAdd("Cy";"Lyon";30)\nAdd("Di";"Paris";5)\nAdd("Ed";"Paris";7)\n')


def check(condition, what):
    if not condition:
        FAILURES.append(what)
        print("FAIL:", what)


TALL = ('{"markerHeader": 30, "markerBody": 1000, "markerBreak": 1020, "markerFooter": 1050, "pages": [{"objects": {}}, {"objects": {'
        '"hTitle": {"type": "text", "text": "Roster", "left": 10, "top": 5, "width": 200, "height": 20},'
        '"Name": {"type": "input", "dataSource": "[People]Name", "left": 10, "top": 30, "width": 150, "height": 20, "enterable": false}}}]}')


NOTES = ('{"markerHeader": 30, "markerBody": 60, "markerBreak": 60, "markerFooter": 60, "pages": [{"objects": {}}, {"objects": {'
         '"hTitle": {"type": "text", "text": "Roster", "left": 10, "top": 5, "width": 200, "height": 20},'
         '"Name": {"type": "input", "dataSource": "[People]Name", "left": 10, "top": 30, "width": 100, "height": 20, "enterable": false},'
         '"Notes": {"type": "input", "dataSource": "[People]Notes", "left": 120, "top": 32, "width": 300, "height": 16, "enterable": false,'
         ' "printFrame": "variable", "borderStyle": "solid"}}}]}')


# Columns computed from each record: read again for every record printed.
COMPUTED = ('{"markerHeader": 30, "markerBody": 50, "markerBreak": 50, "markerFooter": 50, "pages": [{"objects": {}}, {"objects": {'
            '"Name": {"type": "input", "dataSource": "[People]Name", "left": 10, "top": 30, "width": 100, "height": 20, "enterable": false},'
            '"Twice": {"type": "input", "dataSource": "[People]Amount*2", "left": 120, "top": 30, "width": 100, "height": 20, "enterable": false},'
            '"Upper": {"type": "input", "dataSource": "text_uppercase([People]Name)", "left": 230, "top": 30, "width": 100, "height": 20, "enterable": false}}}]}')


def run_main(work, name, body, forms=None):
    """Builds the fixture with Main as body (PDF: the document's path) and the forms given
    (file name -> text), and runs it in qz: the event log's lines and the PDF's path."""
    folder = os.path.join(work, name)
    src = os.path.join(folder, "src")
    shutil.copytree(FIXTURE, src)
    for file, text in (forms or {}).items():
        with open(os.path.join(src, "Forms", file), "w") as out:
            out.write(text)
    pdf = os.path.join(folder, "out.pdf")
    main = ("selection_all_records([People])\nselection_delete([People])\n" + body).replace("PDF", pdf)
    with open(os.path.join(src, "methods", "Main.qzm"), "w") as out:
        out.write(main)
    built = subprocess.run([QZAPP, "build", src, os.path.join(folder, "out")], capture_output=True, text=True)
    check(built.returncode == 0, f"{name}: the build {built.stdout[-400:]}{built.stderr[-400:]}")
    env = dict(os.environ, HOME=folder, XDG_CONFIG_HOME=os.path.join(folder, "config"))
    run = subprocess.run([QZ, os.path.join(folder, "out", "People.qzbase")], capture_output=True, text=True, env=env, timeout=300)
    check(run.returncode == 0, f"{name}: qz ran {run.returncode} {run.stderr[-400:]}")
    return run.stdout.splitlines(), pdf


def pages(pdf):
    info = subprocess.run(["pdfinfo", pdf], capture_output=True, text=True).stdout
    found = re.search(r"^Pages:\s+(\d+)", info, re.M)
    return int(found.group(1)) if found else -1


def layout_words(pdf):
    text = subprocess.run(["pdftotext", "-layout", pdf, "-"], capture_output=True, text=True).stdout
    return text.split()


def word_boxes(pdf):
    """(page number, word, yMin, yMax) of every word, and each page's height."""
    html = subprocess.run(["pdftotext", "-bbox", pdf, "-"], capture_output=True, text=True).stdout
    boxes, heights, page = [], [], 0
    for line in html.splitlines():
        found = re.search(r'<page width="([0-9.]+)" height="([0-9.]+)"', line)
        if found:
            page += 1
            heights.append(float(found.group(2)))
        found = re.search(r'<word xMin="[0-9.]+" yMin="([0-9.]+)" xMax="[0-9.]+" yMax="([0-9.]+)">([^<]*)</word>', line)
        if found:
            boxes.append((page, found.group(3), float(found.group(1)), float(found.group(2))))
    return boxes, heights


def in_order(words, wanted):
    at = 0
    for word in words:
        if at < len(wanted) and word == wanted[at]:
            at += 1
    return at == len(wanted)


def label_document(path, down_first=0, per_record=1):
    """A ".qzlb" of 150 x 72-point labels, 3 across and 7 down, from position 5, margins 36
    top and bottom and 18 left and right, 9 between columns, printing the form List."""
    # Little-endian: the four-character codes are numbers of that order too.
    def code(kind):
        return struct.pack("<I", int.from_bytes(kind, "big"))

    def chunk(kind, data):
        return code(kind) + struct.pack("<I", len(data)) + data + (b"\0" if len(data) % 2 else b"")
    bloc = bytearray(490)
    for at in (16, 24):
        bloc[at:at + 8] = struct.pack("<4h", 0, 0, 792, 612)
    bloc[58] = down_first
    bloc[66:92] = struct.pack("<13h", 150, 72, 5, 7, 3, 36, 36, 18, 18, 9, 0, per_record, 0)
    name = b"Forms/List.json"
    bloc[92:92 + 1 + len(name)] = bytes([len(name)]) + name
    with open(path, "wb") as out:
        out.write(chunk(b"FORM", code(b"ETIQ") + chunk(b"Desc", struct.pack("<hh", 67, 0)) + chunk(b"Bloc", bytes(bloc))))


SORTED = "selection_all_records([People])\nselection_sort([People];[People]City;>;[People]Name;>)\ntable_output_form_set([People];\"Forms/List.json\")\nprint_option_set(9;2;\"PDF\")\n"


def main():
    work = tempfile.mkdtemp(prefix="qz-formprinting-")
    try:
        # Breaks on the city: the subtotal of each city after it, the total at the end and in
        # the footer; 101 gives the level of the break, 0 in the footer.
        log, pdf = run_main(work, "breaks", PEOPLE + SORTED + "print_fields_accumulate([People]Amount)\nprint_break_level_set(1)\nselection_print([People];*)\nevent_log_write(1;\"ok \"+value_to_text(OK))\n")
        said = [line for line in log if line.startswith(("break ", "footer ", "ok ", "error "))]
        check(said == ["break 1 60", "break 1 12", "break 0 72", "footer 0 72", "ok 1"], f"breaks: {said}")
        check(pages(pdf) == 1, f"breaks: {pages(pdf)} pages")
        words = layout_words(pdf)
        check(in_order(words, ["Roster", "Ann", "Bob", "Cy", "60", "Di", "Ed", "12", "72", "72"]), f"breaks: the order of {words}")

        # A print run does not start inside another one: syntax error 1003 in the footer.
        log, pdf = run_main(work, "nested", PEOPLE + SORTED + "vNested:=boolean_true\nselection_print([People];*)\n")
        check([line for line in log if line.startswith("error ")] == ["error 1003"] and pages(pdf) == 1, f"nested: {log}")

        # A page break at level 1: each city on a page of its own.
        log, pdf = run_main(work, "citypages", PEOPLE + SORTED + "print_fields_accumulate([People]Amount)\nprint_break_level_set(1;1)\nselection_print([People];*)\n")
        check(pages(pdf) == 2, f"city pages: {pages(pdf)} pages")
        boxes, _ = word_boxes(pdf)
        check({word: page for page, word, _, _ in boxes if word in ("Cy", "Di")} == {"Cy": 1, "Di": 2}, f"city pages: {boxes}")

        # Expressions of the record's fields show each record's values, not the first's.
        log, pdf = run_main(work, "computed", PEOPLE + SORTED.replace("List.json", "Computed.json") + "selection_print([People];*)\n", {"Computed.json": COMPUTED})
        rows = [line.split() for line in subprocess.run(["pdftotext", "-layout", pdf, "-"], capture_output=True, text=True).stdout.splitlines() if line.strip()]
        check(rows == [["Ann", "20", "ANN"], ["Bob", "40", "BOB"], ["Cy", "60", "CY"], ["Di", "10", "DI"], ["Ed", "14", "ED"]], f"computed: {rows}")

        # Reals a millionth apart make no break.
        log, pdf = run_main(work, "reals", 'Add("A";"1";1.0000001)\nAdd("B";"2";1.0000002)\nselection_all_records([People])\nselection_sort([People];[People]Amount;>;[People]Name;>)\n'
                            'table_output_form_set([People];"Forms/List.json")\nprint_option_set(9;2;"PDF")\nprint_fields_accumulate([People]Amount)\nprint_break_level_set(1)\nselection_print([People];*)\n')
        check(len([line for line in log if line.startswith("break 1 ")]) == 1, f"reals: {log}")

        # An empty selection prints nothing and succeeds.
        log, pdf = run_main(work, "empty", SORTED + "selection_print([People];*)\nevent_log_write(1;\"ok \"+value_to_text(OK))\n")
        check("ok 1" in log and not os.path.exists(pdf), f"empty: {log}")

        # 100 details of 20 points: the header at the top of each page, the footer at the
        # bottom of the last; a page range ending at page 2 stops there and answers false.
        hundred = "For ($i;1;100)\n\tAdd(\"P\"+value_to_text(1000+$i);\"C\";1)\nEnd for\n" + SORTED.replace("[People]City;>;", "")
        log, pdf = run_main(work, "pages", hundred + "selection_print([People];*)\n")
        boxes, heights = word_boxes(pdf)
        count = pages(pdf)
        check(count == 3, f"pages: {count} pages")
        check(sorted({page for page, word, _, _ in boxes if word == "Roster"}) == list(range(1, count + 1)), f"pages: the headers {boxes[:5]}")
        check(all(y0 < 30 for _, word, y0, _ in boxes if word == "Roster"), "pages: headers at the top")
        # Without accumulated fields the footer's sum shows 0, in the last 30 points of each page.
        footers = sorted(page for page, word, y0, _ in boxes if word == "0" and y0 >= heights[page - 1] - 30)
        check(footers == list(range(1, count + 1)), f"pages: the footers {footers}")
        details = [page for page, word, _, _ in boxes if word.startswith("P1")]
        check([details.count(page) for page in range(1, count + 1)] == [38, 38, 24], f"pages: the details per page {details}")
        log, pdf = run_main(work, "range", hundred.replace("print_option_set(9;2;\"PDF\")", "print_option_set(9;2;\"PDF\")\nprint_option_set(15;1;2)") + "selection_print([People];*)\nevent_log_write(1;\"ok \"+value_to_text(OK))\n")
        check(pages(pdf) == 2 and "ok 0" in log, f"range: {pages(pdf)} pages, {log}")

        # A detail taller than a page prints cut at the bottom of a page of its own, below the
        # header, and the run goes on to the next record: no page without progress.
        log, pdf = run_main(work, "tall", PEOPLE + SORTED.replace("List.json", "Tall.json") + "selection_print([People];*)\nevent_log_write(1;\"ok \"+value_to_text(OK))\n", {"Tall.json": TALL})
        boxes, _ = word_boxes(pdf)
        check("ok 1" in log and 5 <= pages(pdf) <= 7, f"tall: {pages(pdf)} pages, {log}")
        check([page for page, word, _, _ in boxes if word in ("Ann", "Bob", "Cy", "Di", "Ed")] == [1, 2, 3, 4, 5], f"tall: {boxes}")

        # Notes longer than a page: cut at whole lines over the pages (each line printed once,
        # none cut), the header on each page, the next record after the last part.
        body = ('Add("Ann";"Lyon";1)\n$t:=""\nFor ($i;1;120)\n\t$t:=$t+"n"+value_to_text(1000+$i)+text_from_character_code(13)\nEnd for\n'
                '[People]Notes:=$t\nrecord_save([People])\nAdd("Zed";"Lyon";2)\n')
        log, pdf = run_main(work, "notes", body + SORTED.replace("List.json", "Notes.json") + "selection_print([People];*)\nevent_log_write(1;\"ok \"+value_to_text(OK))\n", {"Notes.json": NOTES})
        boxes, heights = word_boxes(pdf)
        lines = [word for _, word, _, _ in boxes if word.startswith("n1")]
        count = pages(pdf)
        check("ok 1" in log and count >= 3, f"notes: {count} pages, {log}")
        check(lines == ["n%d" % (1000 + n) for n in range(1, 121)], f"notes: the lines {lines}")
        check(sorted({page for page, word, _, _ in boxes if word == "Roster"}) == list(range(1, count + 1)), "notes: a header on each page")
        zed = [(page, y0) for page, word, y0, _ in boxes if word == "Zed"]
        last = max([y0 for page, word, y0, _ in boxes if word == "n1120"] or [0])
        check([page for page, _ in zed] == [count] and zed[0][1] > last, f"notes: the next record after them {zed} {last} {count}")
        check(all(y1 <= heights[page - 1] for page, word, _, y1 in boxes if word.startswith("n1")), "notes: lines inside the page")

        # The header's marker moved in its event: alone it stops at the next marker; with the
        # following ones they all move by as much, and the objects below with them (the
        # names 10 points lower than the 28 below the title they print at unmoved).
        log, pdf = run_main(work, "markers", PEOPLE + SORTED + "vMove:=500\nselection_print([People];*)\n")
        check("markers 50 50 120" in log, f"markers alone: {log}")
        log, pdf = run_main(work, "following", PEOPLE + SORTED + "vMove:=40\nvFollow:=boolean_true\nselection_print([People];*)\n")
        check("markers 40 60 130" in log, f"markers with the following ones: {log}")
        boxes, _ = word_boxes(pdf)
        titles, names = [y0 for _, w, y0, _ in boxes if w == "Roster"], [y0 for _, w, y0, _ in boxes if w in ("Ann", "Bob")]
        check(len(titles) == 1 and len(names) == 2 and abs(names[0] - titles[0] - 38) < 1 and abs(names[1] - names[0] - 20) < 1, f"markers with the following ones: {titles} {names}")

        # Labels: a document across first puts the first record's label at column 2, row 2;
        # down first at column 1, row 5; no label per record writes nothing; a last page of 1
        # ends after it and answers false; the form's own labels go one a row; ":::" asks
        # for the label editor, which is not there.
        def first_label(name, *document, options=""):
            path = os.path.join(work, name + ".qzlb")
            label_document(path, *document)
            log, pdf = run_main(work, name, PEOPLE + SORTED + options + f'records_print_with_form([People];"{path}";*)\nevent_log_write(1;"ok "+value_to_text(OK))\n')
            boxes, _ = word_boxes(pdf) if os.path.exists(pdf) else ([], [])
            return log, pdf, boxes
        log, pdf, boxes = first_label("across")
        ann = [(page, y0) for page, word, y0, _ in boxes if word == "Ann"]
        x = [float(found) for found in re.findall(r'xMin="([0-9.]+)"[^>]*>Ann<', subprocess.run(["pdftotext", "-bbox", pdf, "-"], capture_output=True, text=True).stdout)]
        check("ok 1" in log and len(ann) == 1 and 135 < ann[0][1] < 146 and 180 < x[0] < 195, f"labels across: {ann} {x} {log}")
        log, pdf, boxes = first_label("down", 1)
        x = [float(found) for found in re.findall(r'xMin="([0-9.]+)"[^>]*>Ann<', subprocess.run(["pdftotext", "-bbox", pdf, "-"], capture_output=True, text=True).stdout)]
        ann = [y0 for _, word, y0, _ in boxes if word == "Ann"]
        check(len(ann) == 1 and 350 < ann[0] < 362 and 20 < x[0] < 35, f"labels down: {ann} {x}")
        log, pdf, boxes = first_label("none", 0, 0)
        check("ok 1" in log and not os.path.exists(pdf), f"no label per record: {log}")
        many = "For ($i;1;30)\n\tAdd(\"L\"+value_to_text(100+$i);\"C\";1)\nEnd for\n"
        path = os.path.join(work, "cut.qzlb")
        label_document(path)
        log, pdf = run_main(work, "cut", many + SORTED + f'print_option_set(15;1;1)\nrecords_print_with_form([People];"{path}";*)\nevent_log_write(1;"ok "+value_to_text(OK))\n')
        boxes, _ = word_boxes(pdf)
        check("ok 0" in log and pages(pdf) == 1 and len([w for _, w, _, _ in boxes if w.startswith("L1")]) == 17, f"labels to the last page: {pages(pdf)} {log}")
        log, pdf = run_main(work, "rows", PEOPLE + SORTED + 'records_print_with_form([People];*)\nevent_log_write(1;"ok "+value_to_text(OK))\n')
        boxes, _ = word_boxes(pdf)
        rows = [y0 for _, word, y0, _ in boxes if word in ("Ann", "Bob", "Cy")]
        check("ok 1" in log and len(rows) == 3 and abs(rows[1] - rows[0] - 20) < 0.5 and abs(rows[2] - rows[1] - 20) < 0.5, f"form labels: {rows} {log}")
        log, pdf = run_main(work, "editor", PEOPLE + SORTED + 'records_print_with_form([People];":::";*)\nevent_log_write(1;"ok "+value_to_text(OK))\n')
        check("ok 0" in log and not os.path.exists(pdf), f"label editor: {log}")

        # Areas and objects into one job: one page with the header, the first record's detail
        # and its name again where 1095 put it.
        log, pdf = run_main(work, "areas", PEOPLE + SORTED + "print_job_open\nform_printing_begin([People];\"Forms/List.json\")\n$h:=form_print([People];\"Forms/List.json\";200)\n"
                            "$h:=form_print([People];\"Forms/List.json\";0)\n$b:=object_print(*;\"Name\";50;600)\nevent_log_write(1;\"object \"+value_to_text($b))\nform_printing_end\nprint_job_close\n")
        check("object True" in log, f"areas: {log}")
        check(pages(pdf) == 1, f"areas: {pages(pdf)} pages")
        boxes, _ = word_boxes(pdf)
        anns = sorted(y0 for _, word, y0, _ in boxes if word == "Ann")
        check(len(anns) == 2 and anns[0] < 60 and 590 < anns[1] < 620, f"areas: {anns} {log}")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if FAILURES:
        sys.exit(1)
    print("form printing checks passed")


main()
