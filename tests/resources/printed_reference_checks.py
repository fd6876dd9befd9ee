#!/usr/bin/env python3
"""References in the static texts of a printed form: beside a plain "Roster", each detail of
a selection printed with an output form to the PDF printer shows the fields of its own record
("Who: <[People]Name> of <[People]City>"), a header the value of a variable formatted
("Sum <vSum;###,##0.00>"), and a footer a field's name ("<?[People]Amount>"). The document
is read with pdftotext.

  printed_reference_checks.py QZ QZAPP FIXTURE
"""
import os
import shutil
import subprocess
import sys
import tempfile

QZ, QZAPP, FIXTURE = (os.path.realpath(a) for a in sys.argv[1:4])

FORM = ('{"markerHeader": 30, "markerBody": 50, "markerBreak": 50, "markerFooter": 80, "pages": [{"objects": {}}, {"objects": {'
        '"hTitle": {"type": "text", "text": "Roster", "left": 10, "top": 5, "width": 80, "height": 20},'
        '"hSum": {"type": "text", "text": "Sum <vSum;###,##0.00>", "left": 100, "top": 5, "width": 300, "height": 20},'
        '"dWho": {"type": "text", "text": "Who: <[People]Name> of <[People]City>", "left": 10, "top": 30, "width": 400, "height": 20},'
        '"fName": {"type": "text", "text": "Field <?[People]Amount>", "left": 10, "top": 55, "width": 300, "height": 20}}}]}')

MAIN = """selection_all_records([People])
selection_delete([People])
Add("Ann";"Lyon";10)
Add("Bob";"Paris";20)
Add("Cy";"Rome";30)
vSum:=1234.5
selection_all_records([People])
selection_sort([People];[People]Name;>)
table_output_form_set([People];"Forms/Refs.json")
print_option_set(9;2;"PDF")
selection_print([People];*)
event_log_write(1;"ok "+value_to_text(OK))
"""


def main():
    work = tempfile.mkdtemp(prefix="qz-printedrefs-")
    failures = []
    try:
        src = os.path.join(work, "src")
        shutil.copytree(FIXTURE, src)
        with open(os.path.join(src, "Forms", "Refs.json"), "w") as out:
            out.write(FORM)
        pdf = os.path.join(work, "out.pdf")
        with open(os.path.join(src, "methods", "Main.qzm"), "w") as out:
            out.write(MAIN.replace("PDF", pdf))
        built = subprocess.run([QZAPP, "build", src, os.path.join(work, "out")], capture_output=True, text=True)
        if built.returncode != 0:
            failures.append("build: " + built.stdout[-400:] + built.stderr[-400:])
        env = dict(os.environ, HOME=work, XDG_CONFIG_HOME=os.path.join(work, "config"))
        run = subprocess.run([QZ, os.path.join(work, "out", "People.qzbase")], capture_output=True, text=True, env=env, timeout=300)
        if "ok 1" not in run.stdout.splitlines():
            failures.append(f"the print run: {run.returncode} {run.stdout[-400:]} {run.stderr[-400:]}")
        text = subprocess.run(["pdftotext", "-layout", pdf, "-"], capture_output=True, text=True).stdout if os.path.exists(pdf) else ""
        lines = [" ".join(line.split()) for line in text.splitlines() if line.strip()]
        wanted = ["Roster Sum 1,234.50", "Who: Ann of Lyon", "Who: Bob of Paris", "Who: Cy of Rome", "Field Amount"]
        if lines != wanted:
            failures.append(f"the printed lines {lines}, not {wanted}")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for failure in failures:
        print("FAIL:", failure)
    if failures:
        sys.exit(1)
    print("printed reference checks passed")


main()
