#!/usr/bin/env python3
"""The scroll bars and the window of record input, seen in qz driven headless through its control channel:
record_add in a window smaller than its form shows both bars along the form area's right and
bottom edges, and three clicks on the vertical bar's down arrow scroll the form 30 pixels;
record_add with the star shows none, the form drawn up to the window's edges.
Each input is captured as PNG and then cancelled with Escape. A dialog that a button of the
input runs in the input's own window grows the window; when it ends the input has its window
back at the size it had.

  record_input_window_checks.py QZ QZAPP FIXTURE
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import qzcontrol  # noqa: E402

QZ, QZAPP, FIXTURE = (os.path.realpath(a) for a in sys.argv[1:4])
checks = qzcontrol.Checks()
check, failures = checks.check, checks.failures

METHOD = r"""// Record input with and without its scroll bars, in a window smaller than the form
vLog:=""
table_input_form_set([Customers];"Forms/Customer.json")
$w:=window_open(700;60;900;160;8;"Small")
record_add([Customers])
event_log_write(1;"bars "+value_to_text(OK))
window_close
$w:=window_open(40;60;240;160;8;"Plain")
record_add([Customers];*)
event_log_write(1;"plain "+value_to_text(OK))
window_close
$w:=window_open(40;60;440;300;8;"Shared")
record_add([Customers])
event_log_write(1;"shared "+value_to_text(OK))
window_close
"""

# The Mail button runs a dialog in the input's window; its onLoad grows the window.
MAIL = """// A dialog in the input's own window, which it grows
$d:=object_create("name";"")
<>vGrow:=1
form_dialog_show("Forms/Ask.json";$d)
<>vGrow:=0
event_log_write(1;"grown "+value_to_text(OK))
"""

FORM_METHOD = """// Logs the event; the dialog of the Mail button grows its window as it loads
vLog:=vLog+"form "+value_to_text(form_current_event_code)+";"
If (form_current_event_code=1)
	If (<>vGrow=1)
		form_window_resize(100;50)
	End if
End if
"""

CLIENT = r"""
import sys, time
import qzcontrol
path, out, work = sys.argv[1], sys.argv[2], sys.argv[3]
channel = qzcontrol.connect(path)
ask = channel.ask
window = channel.window
def wait_line(prefix):
    qzcontrol.wait_line(out, prefix)
for title, prefix in (("Small", "bars "), ("Plain", "plain ")):
    w = window(title)
    time.sleep(0.5)
    assert ask(do="capture", path=work + "/" + title + ".png", handle=w["handle"])["ok"]
    if title == "Small":
        # Three clicks on the vertical bar's down arrow (the bar is 15 wide along the right
        # edge, above the horizontal one) scroll the form 30 pixels up. (The window lies clear
        # of the application's window, which the server keeps in front.)
        c = w["content"]
        for _ in range(3):
            assert ask(do="click", x=c["left"] + c["width"] - 8, y=c["top"] + c["height"] - 23)["ok"]
        time.sleep(0.5)
        assert ask(do="capture", path=work + "/Scrolled.png", handle=w["handle"])["ok"]
    assert ask(do="key", key=27)["ok"]
    wait_line(prefix)
def size(handle):
    for w in ask(do="windows")["windows"]:
        if w["handle"] == handle:
            return (w["content"]["width"], w["content"]["height"])
shared = window("Shared")
before = size(shared["handle"])
c = shared["content"]
assert ask(do="click", x=c["left"] + 40, y=c["top"] + 160)["ok"]
for _ in range(200):
    during = size(shared["handle"])
    if during != before:
        break
    time.sleep(0.05)
assert ask(do="key", key=27)["ok"]
time.sleep(0.5)
after = size(shared["handle"])
print("sizes", before, during, after)
assert during == (before[0] + 100, before[1] + 50), (before, during)
assert after == before, (before, after)
assert ask(do="key", key=27)["ok"]
wait_line("shared ")
frame = [w for w in ask(do="windows")["windows"] if w["frame_window"]][0]
ask(do="close", handle=frame["handle"])
"""


def read_png(path):
	"""Width, height and rows of RGB(A) pixel tuples of an 8-bit, non-interlaced PNG."""
	data = open(path, "rb").read()
	assert data[:8] == b"\x89PNG\r\n\x1a\n"
	pos, idat = 8, b""
	while pos < len(data):
		length, kind = struct.unpack(">I4s", data[pos:pos + 8])
		chunk = data[pos + 8:pos + 8 + length]
		if kind == b"IHDR":
			width, height, depth, color = struct.unpack(">IIBB", chunk[:10])
		elif kind == b"IDAT":
			idat += chunk
		pos += 12 + length
	assert depth == 8 and color in (2, 6)
	size = 3 if color == 2 else 4
	raw = zlib.decompress(idat)
	stride = width * size
	rows, previous = [], bytearray(stride)
	for y in range(height):
		kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
		for i in range(stride):
			a = line[i - size] if i >= size else 0
			b = previous[i]
			c = previous[i - size] if i >= size else 0
			if kind == 1:
				line[i] = (line[i] + a) & 255
			elif kind == 2:
				line[i] = (line[i] + b) & 255
			elif kind == 3:
				line[i] = (line[i] + (a + b) // 2) & 255
			elif kind == 4:
				p = a + b - c
				pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
				line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
		rows.append([tuple(line[x * size:x * size + 3]) for x in range(width)])
		previous = line
	return width, height, rows


def longest_line(pixels, background):
	"""The longest run of one colour other than the background."""
	best = run = 0
	previous = None
	for pixel in pixels:
		run = (run + 1 if pixel == previous else 1) if pixel != background else 0
		previous = pixel
		best = max(best, run)
	return best


def bar_lines(rows, width, height):
	"""The longest straight line along the right edge (a vertical bar's) and along the
	bottom edge (a horizontal bar's); the bars' face is the form's background colour, their
	edges and thumbs are lines."""
	background = rows[height // 2][width // 4]
	vertical = max(longest_line([rows[y][x] for y in range(height)], background) for x in range(width - 20, width - 1))
	horizontal = max(longest_line(rows[y][1:-1], background) for y in range(height - 20, height - 1))
	return vertical, horizontal


def main():
	with tempfile.TemporaryDirectory() as work:
		src = os.path.join(work, "src")
		shutil.copytree(FIXTURE, src)
		with open(os.path.join(src, "methods", "Scroll_inputs.qzm"), "w") as out:
			out.write(METHOD)
		with open(os.path.join(src, "methods", "On_mail.qzm"), "w") as out:
			out.write(MAIL)
		with open(os.path.join(src, "methods", "On_customer_form.qzm"), "w") as out:
			out.write(FORM_METHOD)
		with open(os.path.join(src, "database", "onStartup.qzm"), "w") as out:
			out.write('// The inputs run in a process of their own\nvLog:=""\n<>vGrow:=0\n$p:=process_start("Scroll_inputs";0;"Input")\n')
		if not qzcontrol.build_app(QZAPP, src, os.path.join(work, "out")):
			return 1
		sock = os.path.join(work, "c.sock")
		env = qzcontrol.run_env(work, sock)
		run_out = os.path.join(work, "run.out")
		with open(run_out, "w") as out, open(os.path.join(work, "run.err"), "w") as err:
			qz = subprocess.Popen([QZ, os.path.join(work, "out", "Input.qzbase")], stdout=out, stderr=err, env=env)
			try:
				client = qzcontrol.run_client(CLIENT, sock, run_out, work)
				check(client.returncode == 0, f"the client failed: {client.stdout} {client.stderr}")
			except subprocess.TimeoutExpired:
				check(False, "the client did not finish")
			status = qzcontrol.wait(qz)
		log = open(run_out).read().split("\n")
		errors = open(os.path.join(work, "run.err")).read()
		check(status == 0, f"qz ended with {status}: {log} {errors[-2000:]}")
		check("bars 0" in log and "plain 0" in log and "shared 0" in log and "grown 0" in log, f"the inputs cancelled: {log}")
		keep = os.environ.get("QZ_KEEP_CAPTURES")
		for title in ("Small", "Plain"):
			path = os.path.join(work, title + ".png")
			if not os.path.exists(path):
				check(False, f"no capture of {title}")
				continue
			if keep:
				shutil.copy(path, keep)
				if title == "Small" and os.path.exists(os.path.join(work, "Scrolled.png")):
					shutil.copy(os.path.join(work, "Scrolled.png"), keep)
			width, height, rows = read_png(path)
			vertical, horizontal = bar_lines(rows, width, height)
			# The window is 200 by 100: a thumb's edge runs 30 pixels or more, a horizontal
			# bar's edge 60; the form's own inputs (20 high, cut at the right edge) less.
			if title == "Small":
				check(vertical >= 30 and horizontal >= 60, f"Small shows no bars: lines of {vertical} and {horizontal}")
				scrolled = os.path.join(work, "Scrolled.png")
				if not os.path.exists(scrolled):
					check(False, "no capture after the clicks on the bar")
					continue
				_, _, after = read_png(scrolled)
				# The form area (185 x 85 of the 200 x 100 content below the title) after the
				# clicks is the area before, 30 pixels further up.
				left = (width - 200) // 2
				top = height - 100 - left
				area = [(x, y) for y in range(top, top + 85 - 30) for x in range(left, left + 185)]
				shifted = sum(1 for x, y in area if after[y][x] == rows[y + 30][x])
				same = sum(1 for x, y in area if after[y][x] == rows[y][x])
				check(shifted >= 0.97 * len(area) and same < 0.9 * len(area), f"the bar's clicks did not scroll 30 pixels: {shifted} shifted, {same} unchanged of {len(area)}")
			else:
				check(vertical < 30 and horizontal < 60, f"Plain shows bars: lines of {vertical} and {horizontal}")
	for failure in failures:
		print("FAIL:", failure)
	return 1 if failures else 0


if __name__ == "__main__":
	sys.exit(main())
