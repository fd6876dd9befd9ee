#!/usr/bin/env python3
"""A resizable form window of qz, resized as a user would, on the control channel (headless).
The window (type 8) shows its size grip in the content's bottom-right corner, its ridges drawn
over the form; the capture is a PNG that pngcheck accepts at the content's size. The window's
border dragged 100 wider ("resize", the window server's size-move notices): OK's pixels are 100
further right, Notes's frame ends 100 further right, the grip sits in the new corner and the
form method logs onResize once. Asked narrower than the form's minimum width, the window holds
at that minimum with everything back where it started. A press on the grip and its release 40
right and 20 down resize the window by as much (onResize again). OK then accepts.

  form_resize_checks.py QZ QZAPP FIXTURE
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import qzcontrol  # noqa: E402

QZ, QZAPP, FIXTURE = (os.path.realpath(a) for a in sys.argv[1:4])
checks = qzcontrol.Checks()
check, failures = checks.check, checks.failures


connect = qzcontrol.connect


def log_lines(out):
	with open(out) as source:
		return [line for line in source.read().split("\n") if line]


def wait_for(test, what):
	for _ in range(600):
		if test():
			return
		time.sleep(0.05)
	raise AssertionError("waited in vain for " + what)


def notes_window(stream):
	found = []

	def shown():
		found[:] = [w for w in stream.ask(do="windows")["windows"] if w["title"] == "Notes" and w["kind_code"] == "FORM" and w["visible"]]
		return bool(found)

	wait_for(shown, "the Notes window")
	return found[0]


def pixel(path, x, y):
	"""The pixel as (r, g, b)."""
	text = subprocess.run(["convert", path, "-format", "%%[pixel:p{%d,%d}]" % (x, y), "info:"], capture_output=True, text=True).stdout
	inside = text[text.index("(") + 1:text.index(")")].split(",")
	return tuple(int(float(part.rstrip("%")) * (2.55 if part.endswith("%") else 1)) for part in inside[:3])


def crop_equal(work, first, first_at, second, second_at, size):
	a = os.path.join(work, "a.png")
	b = os.path.join(work, "b.png")
	subprocess.run(["convert", first, "-crop", "%dx%d+%d+%d" % (size + first_at), "+repage", a], check=True)
	subprocess.run(["convert", second, "-crop", "%dx%d+%d+%d" % (size + second_at), "+repage", b], check=True)
	result = subprocess.run(["compare", "-metric", "AE", a, b, "null:"], capture_output=True, text=True)
	return result.stderr.strip() == "0"


SHADOW = (128, 128, 128)

with tempfile.TemporaryDirectory() as work:
	out_dir = os.path.join(work, "out")
	built = subprocess.run([QZAPP, "build", FIXTURE, out_dir], capture_output=True, text=True)
	if built.returncode != 0:
		print("FAIL: qzapp build: " + built.stderr)
		sys.exit(1)
	env = dict(qzcontrol.run_env(work), HOME=os.path.join(work, "home"))
	env.pop("QZ_DISPLAY", None)
	channel = os.path.join(work, "c.sock")
	log = os.path.join(work, "run.out")
	with open(log, "w") as out, open(os.path.join(work, "run.err"), "w") as err:
		proc = subprocess.Popen([QZ, os.path.join(out_dir, "Resize.qzbase")], stdout=out, stderr=err, env=dict(env, QZ_CONTROL=channel))
	try:
		stream = connect(channel)
		window = notes_window(stream)
		ref = window["reference"]
		width, height = window["content"]["width"], window["content"]["height"]

		def capture(name):
			path = os.path.join(work, name)
			assert stream.ask(do="capture", path=path, window=ref)["ok"]
			return path

		def content_size():
			content = notes_window(stream)["content"]
			return content["width"], content["height"]

		def resizes():
			return log_lines(log).count("resize")

		start = capture("start.png")
		checked = subprocess.run(["pngcheck", start], capture_output=True, text=True)
		check(checked.returncode == 0, f"pngcheck refuses the capture: {checked.stdout}")
		# The capture shows the frame: the content is found from the grip's corner.
		frame = window["frame"]
		left = window["content"]["left"] - frame["left"]
		top = window["content"]["top"] - frame["top"]
		check(pixel(start, left + width - 3, top + height - 3) == SHADOW, f"no size grip ridge at the corner: {pixel(start, left + width - 3, top + height - 3)}")
		check(pixel(start, left + width - 20, top + height - 3) != SHADOW, "the grip is wider than its square")

		assert stream.ask(do="resize", window=ref, width=width + 100, height=height)["ok"]
		wait_for(lambda: content_size() == (width + 100, height), "the wider window")
		wait_for(lambda: resizes() == 1, "onResize")
		wide = capture("wide.png")
		check(crop_equal(work, start, (left + 250, top + 150), wide, (left + 350, top + 150), (60, 20)), "OK did not move 100 to the right")
		check(pixel(wide, left + 412, top + 50) != pixel(wide, left + 405, top + 50), "Notes's right edge is not at 410")
		check(pixel(wide, left + width + 97, top + height - 3) == SHADOW, "the grip did not follow the corner")
		check(pixel(wide, left + width - 3, top + height - 3) != SHADOW, "the grip stayed at the old corner")

		assert stream.ask(do="resize", window=ref, width=200, height=height)["ok"]
		wait_for(lambda: content_size() == (350, height), "the window held at its minimum width")
		narrow = capture("narrow.png")
		check(crop_equal(work, start, (left, top), narrow, (left, top), (width, height)), "back at the minimum the form differs from its start")

		# The grip dragged 40 right and 20 down.
		content = notes_window(stream)["content"]
		grip = (content["left"] + content["width"] - 7, content["top"] + content["height"] - 7)
		assert stream.ask(do="down", x=grip[0], y=grip[1])["ok"]
		assert stream.ask(do="up", x=grip[0] + 40, y=grip[1] + 20)["ok"]
		wait_for(lambda: content_size() == (390, height + 20), "the window resized by its grip")
		wait_for(lambda: resizes() == 3, "onResize after the grip")
		check(resizes() == 3, f"onResize came {resizes()} times: {log_lines(log)}")

		content = notes_window(stream)["content"]
		assert stream.ask(do="click", x=content["left"] + 290, y=content["top"] + 160)["ok"]
		wait_for(lambda: "dialog 1" in log_lines(log), "the accepted dialog")
		stream.ask(do="quit")
		status = proc.wait(timeout=60)
		check(status == 0, f"qz ended with status {status}")
	except (AssertionError, OSError, ValueError, KeyError, IndexError, subprocess.TimeoutExpired) as error:
		failures.append(f"{error!r}: {log_lines(log)} {open(os.path.join(work, 'run.err')).read()}")
	finally:
		# Whatever went wrong, the run does not outlive the check.
		if proc.poll() is None:
			proc.kill()
			proc.wait()

for failure in failures:
	print("FAIL: " + failure)
sys.exit(1 if failures else 0)
