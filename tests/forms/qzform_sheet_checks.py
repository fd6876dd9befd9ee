#!/usr/bin/env python3
"""qzform sheet as a user runs it: the contact sheet's PNG against its reviewed golden, its PDF
page, and the calls it records.

  qzform_sheet_checks.py QZFORM GOLDEN.png
"""
import json
import os
import subprocess
import sys
import tempfile

QZFORM, GOLDEN = sys.argv[1], sys.argv[2]
failures = []
checks = 0


def check(condition, message):
	global checks
	checks += 1
	if not condition:
		failures.append(message)


with tempfile.TemporaryDirectory() as work:
	png, pdf = os.path.join(work, "s.png"), os.path.join(work, "s.pdf")
	run = subprocess.run([QZFORM, "sheet", png, "--pdf", pdf], capture_output=True, text=True)
	check(run.returncode == 0, f"sheet exited {run.returncode}: {run.stderr}")
	check(subprocess.run(["pngcheck", "-q", png]).returncode == 0, "pngcheck refuses the sheet")
	compare = subprocess.run(["compare", "-metric", "AE", "-fuzz", "2%", png, GOLDEN, "null:"], capture_output=True, text=True)
	check(compare.stderr.strip() == "0", f"the sheet differs from the golden in {compare.stderr.strip()} pixels")
	info = subprocess.run(["pdfinfo", pdf], capture_output=True, text=True).stdout
	check("Pages:           1" in info, f"the PDF is not one page: {info}")
	check(subprocess.run(["qpdf", "--check", pdf], capture_output=True).returncode == 0, "qpdf --check refuses the PDF")

	# The rows of straight lines (lines, rectangles, framed fields, button grids, splitters)
	# are the same pixels on screen as poppler draws the PDF: every one-pixel line on whole
	# pixels, none blurred over two rows. Text and curves are each rasteriser's own.
	page = os.path.join(work, "p")
	subprocess.run(["pdftoppm", "-r", "72", "-png", "-singlefile", pdf, page], check=True)
	for row, name in ((1, "line"), (2, "rectangle"), (8, "framed field"), (16, "button grid"), (17, "splitter")):
		box = f"[760x34+120+{30 + 34 * row}]"
		differ = subprocess.run(["compare", "-metric", "AE", png + box, page + ".png" + box, "null:"], capture_output=True, text=True)
		check(differ.stderr.strip() == "0", f"{differ.stderr.strip()} pixels of the {name} row differ between the PNG and the PDF")

	calls = subprocess.run([QZFORM, "sheet", "--calls"], capture_output=True, text=True)
	check(calls.returncode == 0, f"sheet --calls exited {calls.returncode}")
	lines = [json.loads(line) for line in calls.stdout.splitlines()]
	check(len(lines) > 1000, f"only {len(lines)} calls recorded")
	texts = [line["text"] for line in lines if line["op"] == "DrawText"]
	check("pop-up menu" in texts and "Title" in texts, "labels or titles are missing from the calls")

	bad = subprocess.run([QZFORM, "sheet", "--bogus"], capture_output=True, text=True)
	check(bad.returncode == 2, "an unknown option is not a usage error")

for failure in failures:
	print("FAIL:", failure)
print(f"{checks - len(failures)} passed, {len(failures)} failed")
sys.exit(1 if failures else 0)
