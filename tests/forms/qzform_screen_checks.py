#!/usr/bin/env python3
"""Forms on screen as a user meets them through qzform run: the window's capture against its
reviewed golden and probed for the background and a field's frame; the draw calls of a web area
(an overlay) over half a filled rectangle; the user resizing the window (objects following by
their sizing modes, the minimum width holding) and dragging a splitter (the room's end, and a
move back that waits for the point reached).

  qzform_screen_checks.py QZFORM FIXTURES
"""
import json
import os
import subprocess
import sys
import tempfile

QZFORM, FIXTURES = sys.argv[1], sys.argv[2]
failures = []


def check(condition, message):
	if not condition:
		failures.append(message)


def run(work, form, steps, *extra):
	script = os.path.join(work, "script.json")
	with open(script, "w") as out:
		json.dump(steps, out)
	result = subprocess.run([QZFORM, "run", os.path.join(FIXTURES, form), script, *extra], capture_output=True, text=True)
	check(result.returncode == 0, f"run of {form} exited {result.returncode}: {result.stderr}")
	lines = result.stdout.splitlines() if result.returncode == 0 else ["{}"]
	return json.loads(lines[-1]), [json.loads(line) for line in lines[:-1]]


def pixel(png, x, y):
	return subprocess.run(["convert", png, "-format", f"%[pixel:p{{{x},{y}}}]", "info:"], capture_output=True, text=True).stdout.strip()


def resizes(report):
	return sum(1 for e in report.get("events", []) if e["event"] == "onResize")


def overlaps(a, b):
	return a[0] < b[2] and b[0] < a[2] and a[1] < b[3] and b[1] < a[3]


with tempfile.TemporaryDirectory() as work:
	# The capture: a PNG of the window's size, the golden's pixels, the background at (2, 2)
	# and the sunken frame's grey just left of Notes.
	png = os.path.join(work, "c.png")
	report, _ = run(work, "resize.json", [{"capture": png}], "--rects")
	checked = subprocess.run(["pngcheck", png], capture_output=True, text=True)
	check(checked.returncode == 0 and "350x171" in checked.stdout, f"pngcheck: {checked.stdout}{checked.stderr}")
	compare = subprocess.run(["compare", "-metric", "AE", png, os.path.join(FIXTURES, "resize.png"), "null:"], capture_output=True, text=True)
	check(compare.stderr.strip() == "0", f"the capture differs from the golden in {compare.stderr.strip()} pixels")
	check(pixel(png, 2, 2) == "srgba(212,208,200,1)", f"background {pixel(png, 2, 2)}")
	left = report["rects"]["Notes"][0]
	check(pixel(png, left - 2, 50) == "srgba(128,128,128,1)", f"Notes's frame {pixel(png, left - 2, 50)}")

	# The web area is an overlay: the first pass and the background leave its rectangle out
	# (their clip), and its own drawing comes last.
	report, calls = run(work, "overlay.json", [], "--calls")
	web = [110, 10, 210, 110]
	check(calls and calls[0]["op"] == "FillRect" and calls[0]["color"] == "#d4d0c8", f"the first call {calls[:1]}")
	first_pass = [c for c in calls if c.get("clip") and all(not overlaps(r, web) for r in c["clip"])]
	check(len(first_pass) >= 3, f"the background and the rectangle are not clipped away from the web area: {calls[:3]}")
	own = calls[len(first_pass):]
	check(own and all(c not in first_pass for c in own), "the web area's drawing does not come after the first pass")
	check(calls[:len(first_pass)] == first_pass, "a call of the first pass reaches the web area")

	# The window 100 wider: Notes grows and OK moves by 100, onResize once; then 200 narrower
	# than that stops at the minimum width (350): both come back by 150 only.
	before, _ = run(work, "resize.json", [], "--rects")
	report, _ = run(work, "resize.json", [{"resize": [450, 171]}, {"capture": png}], "--rects")
	check(report["rects"]["Notes"][2] == before["rects"]["Notes"][2] + 100, f"Notes {before['rects']['Notes']} then {report['rects']['Notes']}")
	check(report["rects"]["bOK"][0] == before["rects"]["bOK"][0] + 100, f"OK {before['rects']['bOK']} then {report['rects']['bOK']}")
	check(report["rects"]["Label"] == before["rects"]["Label"], f"the label moved: {report['rects']['Label']}")
	check(resizes(report) == 1, f"onResize {resizes(report)} times")
	check("450x171" in subprocess.run(["pngcheck", png], capture_output=True, text=True).stdout, "the capture is not 450 wide")
	report, _ = run(work, "resize.json", [{"resize": [450, 171]}, {"resize": [250, 171]}], "--rects")
	check(report["rects"]["Notes"][2] == before["rects"]["Notes"][2], f"Notes after the shrink {report['rects']['Notes']}")
	check(report["rects"]["bOK"][0] == before["rects"]["bOK"][0], f"OK after the shrink {report['rects']['bOK']}")

	# The splitter: 50 to the right takes the area's edge, the splitter and the field along;
	# +500 stops at the room's end; back by 10 moves nothing.
	before, _ = run(work, "splitter.json", [], "--rects")
	report, _ = run(work, "splitter.json", [{"down": [214, 100]}, {"move": [264, 100]}, {"up": [264, 100]}], "--rects")
	r, b = report["rects"], before["rects"]
	check(r["Area"][2] == b["Area"][2] + 50 and r["Area"][0] == b["Area"][0], f"the area {b['Area']} then {r['Area']}")
	check(r["Split"][0] == b["Split"][0] + 50 and r["Field"][0] == b["Field"][0] + 50, f"splitter {r['Split']}, field {r['Field']}")
	check(any(e["object"] == "Split" and e["event"] == "onClick" for e in report["events"]), f"events {report['events']}")
	far, _ = run(work, "splitter.json", [{"down": [214, 100]}, {"move": [714, 100]}, {"up": [714, 100]}], "--rects")
	back, _ = run(work, "splitter.json", [{"down": [214, 100]}, {"move": [714, 100]}, {"move": [704, 100]}, {"up": [704, 100]}], "--rects")
	check(far["rects"]["Field"][2] < 520 and far["rects"]["Field"][2] >= 510, f"the field went to {far['rects']['Field']}")
	check(back["rects"] == far["rects"], f"moving back by 10 moved {back['rects']} from {far['rects']}")

if failures:
	print("\n".join(failures))
	sys.exit(1)
print("qzform screen checks passed")
