#!/usr/bin/env python3
"""The sample plug-in's areas printed with the output form "Tickets" by a method run headless in
qz, into the PDF printer: the header's area prints as it draws (its red picture, read with
pdfimages), each record's detail area takes the height of its 70 numbered lines and continues
on the next pages (read with pdftotext, page by page), the header on each page; a print job's
header area and the area alone (5, 1095) print its picture, and the areas hear when printing
starts and ends (the sample's log).

Usage: plugin_printing_checks.py QZ QZAPP FIXTURE SAMPLE_BUNDLE"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

QZ, QZAPP, FIXTURE, SAMPLE = (os.path.realpath(a) for a in sys.argv[1:5])
FAILURES = []
LINES = 70


def check(condition, what):
    if not condition:
        FAILURES.append(what)
        print("FAIL:", what)


TICKETS = ('{"markerHeader": 30, "markerBody": 60, "markerBreak": 60, "markerFooter": 60, "pages": [{"objects": {}}, {"objects": {'
           '"hTitle": {"type": "text", "text": "Tickets", "left": 10, "top": 5, "width": 200, "height": 20},'
           '"logo": {"type": "plugin", "pluginAreaKind": "%Sample_Area", "left": 300, "top": 4, "width": 40, "height": 22},'
           '"Name": {"type": "input", "dataSource": "[People]Name", "left": 10, "top": 32, "width": 100, "height": 20, "enterable": false},'
           '"lines": {"type": "plugin", "pluginAreaKind": "%Sample_Area", "text": "' + str(LINES) + '", "left": 120, "top": 32, "width": 200, "height": 20}}}]}')

MAIN = ('selection_all_records([People])\nselection_delete([People])\n'
        'Add("Ann";"Lyon";10)\nAdd("Bob";"Paris";20)\n'
        'selection_all_records([People])\nselection_sort([People];[People]Name;>)\n'
        'table_output_form_set([People];"Forms/Tickets.json")\nprint_option_set(9;2;"PDF")\n'
        'selection_print([People];*)\nevent_log_write(1;"ok "+value_to_text(OK))\n')


AREAS = ('print_option_set(9;2;"PDF")\nprint_job_open\nform_printing_begin([People];"Forms/Tickets.json")\n'
         '$h:=form_print([People];"Forms/Tickets.json";200)\n$b:=object_print(*;"logo";300;400)\n'
         'event_log_write(1;"object "+value_to_text($b))\nform_printing_end\nprint_job_close\n')


def build_and_run(work, main=MAIN):
    src = os.path.join(work, "src")
    shutil.copytree(FIXTURE, src)
    # Plug-ins load only from a folder no one else may write to.
    shutil.copytree(SAMPLE, os.path.join(src, "LinQzX", "Sample"))
    for root, dirs, files in os.walk(os.path.join(src, "LinQzX")):
        for name in dirs + files:
            path = os.path.join(root, name)
            os.chmod(path, os.stat(path).st_mode & ~0o022)
    with open(os.path.join(src, "Forms", "Tickets.json"), "w") as out:
        out.write(TICKETS)
    pdf = os.path.join(work, "out.pdf")
    with open(os.path.join(src, "methods", "Main.qzm"), "w") as out:
        out.write(main.replace("PDF", pdf))
    built = subprocess.run([QZAPP, "build", src, os.path.join(work, "out")], capture_output=True, text=True)
    check(built.returncode == 0, f"the build {built.stdout[-400:]}{built.stderr[-400:]}")
    log = os.path.join(work, "sample.log")
    env = dict(os.environ, HOME=work, XDG_CONFIG_HOME=os.path.join(work, "config"), QZ_SAMPLE_LOG=log)
    env.pop("QZ_DISPLAY", None)
    run = subprocess.run([QZ, os.path.join(work, "out", "People.qzbase")], capture_output=True, text=True, env=env, timeout=300)
    check(run.returncode == 0, f"qz ran {run.returncode} {run.stderr[-400:]}")
    sample = open(log).read().splitlines() if os.path.exists(log) else []
    return run.stdout.splitlines(), sample, pdf


def page_texts(pdf):
    info = subprocess.run(["pdfinfo", pdf], capture_output=True, text=True).stdout
    found = re.search(r"^Pages:\s+(\d+)", info, re.M)
    count = int(found.group(1)) if found else 0
    return [subprocess.run(["pdftotext", "-layout", "-f", str(n), "-l", str(n), pdf, "-"], capture_output=True, text=True).stdout for n in range(1, count + 1)]


def main():
    work = tempfile.mkdtemp(prefix="qz-pluginprinting-")
    try:
        log, sample, pdf = build_and_run(work)
        check("ok 1" in log, f"the print ran: {log}")
        check(os.path.exists(pdf), "no PDF")
        if not os.path.exists(pdf):
            return
        texts = page_texts(pdf)
        # Two records of 70 lines of 16 points: more than two pages, less than four.
        check(3 <= len(texts) <= 4, f"{len(texts)} pages")
        numbers = []
        for page, text in enumerate(texts, 1):
            check("Tickets" in text, f"page {page}: no header")
            numbers.append([int(n) for n in re.findall(r"Sample line (\d+)", text)])
        every = [n for page in numbers for n in page]
        wanted = list(range(1, LINES + 1))
        check(every == wanted + wanted, f"the lines in order, each record's once: {numbers}")
        check(len(numbers) >= 2 and numbers[0] and numbers[0][0] == 1 and LINES not in numbers[0], f"the first page holds the first record's start: {numbers[:1]}")
        # Bob's detail, taller than the room Ann's leaves, starts a page with his first line (the
        # names beside the areas repeat, cut, in their slices: pdftotext reads them on later pages).
        bob = next((page for page, text in enumerate(texts) if "Bob" in text), -1)
        ann_end = next((page for page, found in enumerate(numbers) if LINES in found), -1)
        check(bob == ann_end + 1 and numbers[bob][:1] == [1], f"Bob's lines from the page after Ann's last ({bob}, {ann_end}): {numbers}")
        # The header's area draws its red picture on each page.
        images = subprocess.run(["pdfimages", "-list", pdf], capture_output=True, text=True).stdout.splitlines()[2:]
        pages_with_images = sorted({int(line.split()[0]) for line in images if line.split()})
        check(pages_with_images == list(range(1, len(texts) + 1)), f"the header's picture on every page: {pages_with_images}")
        # What the sample was told: a start per record (70 lines each), parts, the end once.
        starts = [line for line in sample if line.startswith("print start")]
        check(len(starts) >= 2 and all(line == f"print start {LINES}" or line == "print start 0" for line in starts), f"starts: {starts}")
        ends = [line for line in sample if line.startswith("print end")]
        check(len(ends) == 2, f"one end for each area: {ends}")
        check(any(line.startswith("print part") for line in sample), "no part printed")

        # A job printing the header's area and the area alone elsewhere: two pictures on one
        # page. The areas of the form printing holds (1103) and of the one 5 prints with hear
        # of the start, and of the end when each ends (5's at once, the other at 1299).
        log, sample, pdf = build_and_run(os.path.join(work, "areas"), AREAS)
        check("object True" in log, f"areas: {log}")
        images = subprocess.run(["pdfimages", "-list", pdf], capture_output=True, text=True).stdout.splitlines()[2:]
        check([line.split()[0] for line in images if line.split()] == ["1", "1"], f"areas: two pictures on page 1: {images}")
        starts = ["print start 0", f"print start {LINES}"]
        check([line for line in sample if line.startswith("print ")] == starts + starts + ["print end 0"] * 4, f"areas: {sample}")
    finally:
        if not FAILURES:
            shutil.rmtree(work, ignore_errors=True)
        else:
            print("kept", work)
    if FAILURES:
        sys.exit(1)
    print("plug-in printing checks passed")


if __name__ == "__main__":
    main()
