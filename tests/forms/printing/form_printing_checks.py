#!/usr/bin/env python3
"""People printed with the output form "List" by methods run headless in qz, into the PDF
printer; the documents are read with pdfinfo and pdftotext (-layout, -bbox).

Usage: form_printing_checks.py QZ QZAPP FIXTURE"""

import os
import re
import shutil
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

        # A page break at level 1: each city on a page of its own.
        log, pdf = run_main(work, "citypages", PEOPLE + SORTED + "print_fields_accumulate([People]Amount)\nprint_break_level_set(1;1)\nselection_print([People];*)\n")
        check(pages(pdf) == 2, f"city pages: {pages(pdf)} pages")
        boxes, _ = word_boxes(pdf)
        check({word: page for page, word, _, _ in boxes if word in ("Cy", "Di")} == {"Cy": 1, "Di": 2}, f"city pages: {boxes}")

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
