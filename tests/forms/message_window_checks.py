#!/usr/bin/env python3
"""The message window seen from outside, in qz driven headless through its control channel: with
a second window open the text goes to the cursor of the front one (300 by 200). Captured while
the method waits on an alert: 200 "x" wrap into lines of the same width, none past the right
edge, the last shorter; a carriage return starts the next line at the left; once the window is
full one more line scrolls the content up by exactly one line height; message_cursor_move(-1;-1)
starts at the top left; message_window_erase whitens the content; message_record_display draws\nthe current record through the table's input form.

  message_window_checks.py QZ QZAPP FIXTURE
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import qzcontrol  # noqa: E402

QZ, QZAPP, FIXTURE = (os.path.realpath(a) for a in sys.argv[1:4])
checks = qzcontrol.Checks()
check, failures = checks.check, checks.failures

METHOD = r"""// Each step captured while its alert waits
$a:=window_open(40;80;340;280;8;"A")
$b:=window_open(400;80;700;280;8;"B")
message_write("%s")
event_log_write(1;"stage wrapped "+value_to_text($b))
alert_show("wrapped";"Go")
message_window_erase
event_log_write(1;"stage erased "+value_to_text($b))
alert_show("erased";"Go")
message_write("ab"+text_from_character_code(13)+"cd")
event_log_write(1;"stage returned "+value_to_text($b))
alert_show("returned";"Go")
For ($i;1;30)
	message_write("line "+value_to_text($i)+text_from_character_code(13))
End for
event_log_write(1;"stage full "+value_to_text($b))
alert_show("full";"Go")
message_write("one more"+text_from_character_code(13))
event_log_write(1;"stage scrolled "+value_to_text($b))
alert_show("scrolled";"Go")
message_window_erase
message_cursor_move(7;3)
message_cursor_move(-1;-1)
message_write("Z")
event_log_write(1;"stage homed "+value_to_text($b))
alert_show("homed";"Go")
message_window_erase
table_input_form_set([Customers];"Forms/Customer.json")
record_create([Customers])
[Customers]Name:="Ada Lovelace"
record_save([Customers])
message_record_display([Customers])
event_log_write(1;"stage record "+value_to_text($b))
alert_show("record";"Go")
event_log_write(1;"done")
""" % ("x" * 200)

STAGES = ["wrapped", "erased", "returned", "full", "scrolled", "homed", "record"]

CLIENT = r"""
import json, os, sys
import qzcontrol
path, out = sys.argv[1], sys.argv[2]
work = os.path.dirname(out)
channel = qzcontrol.connect(path)
seen = set()
report = {}
for stage in %s:
    line = qzcontrol.wait_line(out, "stage " + stage + " ")
    reference = int(line.split()[2])
    channel.new_dialog(seen)
    window = [w for w in channel.ask(do="windows")["windows"] if w["reference"] == reference][0]
    shot = os.path.join(work, stage + ".png")
    assert channel.ask(do="capture", path=shot, window=reference)["ok"]
    report[stage] = {"path": shot, "frame": window["frame"], "content": window["content"]}
    assert channel.ask(do="key", key="Return")["ok"]
qzcontrol.wait_line(out, "done")
print(json.dumps(report))
""" % json.dumps(STAGES)


def content_of(shot):
	"""The capture's content part (ImageMagick's crop, in grey), as rows of booleans: dark (ink)
	or not."""
	frame, content = shot["frame"], shot["content"]
	left, top = content["left"] - frame["left"], content["top"] - frame["top"]
	width, height = content["width"], content["height"]
	grey = subprocess.run(["convert", shot["path"], "-crop", f"{width}x{height}+{left}+{top}", "+repage", "-colorspace", "Gray", "-depth", "8", "pgm:-"],
		capture_output=True, check=True).stdout
	# "P5 width height 255" then the bytes.
	fields = grey.split(maxsplit=4)
	width, height, data = int(fields[1]), int(fields[2]), fields[4]
	return [[data[y * width + x] < 128 for x in range(width)] for y in range(height)]


def bands(rows):
	"""The runs of rows holding ink: (first, last) each."""
	found, start = [], None
	for y, row in enumerate(rows):
		if any(row) and start is None:
			start = y
		elif not any(row) and start is not None:
			found.append((start, y - 1))
			start = None
	if start is not None:
		found.append((start, len(rows) - 1))
	return found


def right_edge(rows, first, last):
	return max((x for y in range(first, last + 1) for x, ink in enumerate(rows[y]) if ink), default=-1)


def main():
	with tempfile.TemporaryDirectory() as work:
		src = os.path.join(work, "src")
		shutil.copytree(FIXTURE, src)
		with open(os.path.join(src, "methods", "Message_steps.qzm"), "w") as out:
			out.write(METHOD)
		with open(os.path.join(src, "database", "onStartup.qzm"), "w") as out:
			out.write('// The steps run in a process of their own\n$p:=process_start("Message_steps";0;"Messages")\n')
		if not qzcontrol.build_app(QZAPP, src, os.path.join(work, "out")):
			return 1
		report, log, errors = qzcontrol.run_with_client(checks, QZ, os.path.join(work, "out", "Input.qzbase"), work, CLIENT)
		if not report:
			print("FAIL: no report", log, errors[-2000:], checks.failures)
			return 1
		shots = {stage: content_of(report[stage]) for stage in STAGES}
		wrapped = bands(shots["wrapped"])
		check(len(wrapped) >= 2, f"200 x take more than one line: {wrapped}")
		pitch = wrapped[1][0] - wrapped[0][0] if len(wrapped) >= 2 else 0
		check(all(b[0] - a[0] == pitch for a, b in zip(wrapped, wrapped[1:])), f"the lines are one line height apart: {wrapped}")
		edges = [right_edge(shots["wrapped"], *band) for band in wrapped]
		check(all(e < 300 for e in edges) and all(e > 280 for e in edges[:-1]) and edges[-1] <= edges[0], f"full lines up to the right edge, the last shorter: {edges}")
		check(not bands(shots["erased"]), "the erased window is white")
		returned = bands(shots["returned"])
		check(len(returned) == 2 and returned[1][0] - returned[0][0] == pitch, f"a carriage return starts the next line: {returned} (pitch {pitch})")
		lefts = [min(x for y in range(a, b + 1) for x, ink in enumerate(shots["returned"][y]) if ink) for a, b in returned]
		check(all(left < 4 for left in lefts), f"both lines start at the left: {lefts}")
		full, scrolled = shots["full"], shots["scrolled"]
		height = len(full)
		if pitch > 0:
			same = all(scrolled[y] == full[y + pitch] for y in range(0, height - 2 * pitch))
			check(same, "one more line scrolls the content up by one line height")
			check(full != scrolled, "the content changed")
		homed = bands(shots["homed"])
		check(len(homed) == 1 and homed[0][0] < 4, f"the cursor moved to (-1;-1) writes at the top: {homed}")
		if homed:
			check(min(x for y in range(homed[0][0], homed[0][1] + 1) for x, ink in enumerate(shots["homed"][y]) if ink) < 4, "and at the left")
		record = shots["record"]
		def inked(x0, y0, x1, y1):
			return sum(1 for y in range(y0, y1) for x in range(x0, x1) if record[y][x])
		check(inked(100, 20, 300, 40) > 20, "the record's name drawn in its input through the input form")
		check(inked(180, 150, 250, 174) > 5 and inked(0, 100, 99, 140) == 0, "the form's button drawn, nothing where the form has nothing")
		if os.environ.get("QZ_KEEP_CAPTURES"):
			for stage in STAGES:
				shutil.copy(report[stage]["path"], os.path.join(os.environ["QZ_KEEP_CAPTURES"], "message_" + stage + ".png"))
	for failure in failures:
		print("FAIL:", failure)
	return 1 if failures else 0


if __name__ == "__main__":
	sys.exit(main())
