#!/usr/bin/env python3
"""A form window's memorized geometry through qz on the control channel, with XDG_CONFIG_HOME in
a temporary folder. Project form "a/b" (memorizeGeometry) is opened by form_window_open with
the restore flag and shown by form_dialog_show; the text typed into the memorizing input and a
click on OK leave "[projectForm]/a%2Fb.json" with the window's "bounds", the objects'
bounds and the input's value (none for the "%password" one). With the file changed as a larger
window would leave it (500 by 300, OK moved), the next run's window opens at 500 by 300, the
input's variable holds the value again, and a click where OK now is accepts. Without the
restore flag the window opens at the form's own size and nothing is restored or saved; a file
without "bounds" restores nothing. A form shown modeless there takes the geometry as well and
saves it when it ends. Maximized by its zoom box, the window fills the frame's area and the file
keeps the rectangle it is restored to, "maximized", the point and the area ("screen"); opened
again in the frame it is restored at once. A window opened while it is maximized takes the
maximized state from it. A form of fixed width zooms to its width only.

  form_window_geometry_checks.py QZ QZAPP FIXTURE
"""
import glob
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


METHOD = """// The memo form in a window of its own, then its dialog
vMemo:=""
$w:=form_window_open("Forms/Memo.json";8;800;400{restore})
event_log_write(1;"opened")
form_dialog_show("Forms/Memo.json")
event_log_write(1;"dialog "+value_to_text(OK)+" ["+vMemo+"]")
window_close($w)
event_log_write(1;"closed")
"""

MODELESS_METHOD = """// The memo form shown modeless in a window of its own
vMemo:=""
$w:=form_window_open("Forms/Memo.json";8;800;400{restore})
event_log_write(1;"opened")
$data:=object_create("a";1)
form_dialog_show("Forms/Memo.json";$data;*)
event_log_write(1;"modeless")
"""


connect = qzcontrol.connect


def wait_line(out, prefix):
	return qzcontrol.wait_line(out, prefix, tries=600)


def memo_window(stream):
	"""The form's window, and its content in the frame's content coordinates."""
	for _ in range(600):
		listed = stream.ask(do="windows")["windows"]
		found = [w for w in listed if w["title"] == "Memo" and w["kind_code"] == "FORM" and w["visible"]]
		if found:
			frame = [w for w in listed if w["frame_window"]][0]["content"]
			content = found[0]["content"]
			return found[0], (content["left"] - frame["left"], content["top"] - frame["top"], content["width"], content["height"])
		time.sleep(0.05)
	raise AssertionError("no Memo window")


with tempfile.TemporaryDirectory() as work:
	source = os.path.join(work, "src")
	shutil.copytree(FIXTURE, source)
	form_path = os.path.join(source, "Forms", "Memo.json")
	with open(form_path) as form_file:
		form = json.load(form_file)
	form["pages"][1]["objects"]["bOK"]["action"] = "accept"
	form.update({"method": "Memo_form", "events": ["onLoad"]})
	with open(form_path, "w") as form_file:
		json.dump(form, form_file)
	with open(os.path.join(source, "database", "onStartup.qzm"), "a") as startup:
		startup.write('$p:=process_start("Edit_memo";0;"Memo")\n')
	config = os.path.join(work, "config")
	env = dict(qzcontrol.run_env(work), HOME=os.path.join(work, "home"))
	env.pop("QZ_DISPLAY", None)
	# An MDI frame away from the screen's corner: windows open and save in its content's
	# coordinates.
	bounds_folder = os.path.join(config, "qz", "Qz Window Bounds v17")
	os.makedirs(bounds_folder)
	with open(os.path.join(bounds_folder, "MDI.json"), "w") as frame_file:
		json.dump({"bounds": {"left": 30, "top": 40, "width": 1400, "height": 900}}, frame_file)

	def run(label, restore, client, method=METHOD, finish="closed"):
		"""One qz run of the method; the client drives the dialog. The log's lines and the
		window's content rectangle in the frame."""
		os.makedirs(os.path.join(source, "methods"), exist_ok=True)
		method_text = method
		with open(os.path.join(source, "methods", "Memo_form.qzm"), "w") as method:
			method.write('// The form shows: its input\'s variable then\nevent_log_write(1;"loaded ["+vMemo+"]")\n')
		with open(os.path.join(source, "methods", "Edit_memo.qzm"), "w") as method:
			method.write(method_text.format(restore=";*" if restore else ""))
		out_dir = os.path.join(work, "out-" + label)
		built = subprocess.run([QZAPP, "build", source, out_dir], capture_output=True, text=True)
		if built.returncode != 0:
			failures.append(f"{label}: qzapp build: {built.stderr}")
			return [], None
		channel = os.path.join(work, "c.sock")
		if os.path.exists(channel):
			os.remove(channel)
		log = os.path.join(work, label + ".out")
		with open(log, "w") as out, open(os.path.join(work, label + ".err"), "w") as err:
			proc = subprocess.Popen([QZ, os.path.join(out_dir, "Memo.qzbase")], stdout=out, stderr=err, env=dict(env, QZ_CONTROL=channel))
		size = None
		try:
			stream = connect(channel)
			wait_line(log, "loaded")
			shown, size = memo_window(stream)
			client(stream, shown)
			wait_line(log, finish)
			stream.ask(do="quit")
			status = proc.wait(timeout=60)
			check(status == 0, f"{label}: qz ended with status {status}")
		except (AssertionError, OSError, ValueError, subprocess.TimeoutExpired) as error:
			failures.append(f"{label}: {error}: {open(os.path.join(work, label + '.err')).read()}")
			proc.kill()
			proc.wait()
		with open(log) as source_log:
			lines = source_log.read().split("\n")
		return lines, size

	def click(stream, window, x, y):
		content = window["content"]
		assert stream.ask(do="click", x=content["left"] + x, y=content["top"] + y)["ok"]

	def type_memo_and_accept(stream, window):
		click(stream, window, 20, 18)
		assert stream.ask(do="text", text="kept")["ok"]
		click(stream, window, 230, 170)

	def accept(stream, window):
		click(stream, window, 230, 170)

	first, size = run("first", True, type_memo_and_accept)
	check(size == (800, 400, 300, 200) and "loaded []" in first and "dialog 1 [kept]" in first, f"first: {size} {first}")
	files = glob.glob(os.path.join(config, "**", "a%2Fb.json"), recursive=True)
	check(len(files) == 1, f"geometry files: {files}")
	if files:
		path = files[0]
		check(os.path.basename(os.path.dirname(path)) == "[projectForm]", f"the file is in {os.path.dirname(path)}")
		with open(path) as stored:
			saved = json.load(stored)
		bounds = saved.get("bounds", {})
		check(bounds == {"left": 800, "top": 400, "width": 300, "height": 200}, f"saved bounds {bounds}")
		check(saved.get("geometryStamp") == 0, f"stamp {saved.get('geometryStamp')}")
		objects = saved.get("objects", {})
		check(all("bounds" in objects.get(name, {}) for name in ("memo", "secret", "bOK")), f"objects {sorted(objects)}")
		check(objects.get("memo", {}).get("value") == "kept", f"memo's member {objects.get('memo')}")
		check("value" not in objects.get("secret", {"value": 1}), f"the password's member {objects.get('secret')}")

		# As a larger window left it: 500 by 300, the OK button moved. The window opens at that
		# size, the input's value comes back, and a click where OK now is accepts the dialog.
		saved["bounds"] = dict(bounds, width=500, height=300)
		saved.setdefault("objects", {}).setdefault("bOK", {})["bounds"] = {"left": 400, "top": 250, "width": 60, "height": 20}
		with open(path, "w") as stored:
			json.dump(saved, stored)

		def click_moved_ok(stream, window):
			click(stream, window, 430, 260)

		second, size = run("second", True, click_moved_ok)
		check(size == (800, 400, 500, 300), f"second: the window is at {size}")
		check("loaded [kept]" in second and "dialog 1 [kept]" in second, f"second: {second}")
		with open(path) as stored:
			again = json.load(stored)
		check(again.get("objects", {}).get("bOK", {}).get("bounds", {}).get("left") == 400, f"saved again: {again.get('objects')}")
		check((again.get("bounds", {}).get("width"), again.get("bounds", {}).get("height")) == (500, 300), f"saved again: {again.get('bounds')}")

		# A modeless form in the window takes the geometry too, and saves it when it ends.
		def edit_and_accept(stream, window):
			click(stream, window, 20, 18)
			assert stream.ask(do="text", text="+")["ok"]
			click(stream, window, 430, 260)
			for _ in range(600):
				with open(path) as stored:
					if json.load(stored).get("objects", {}).get("memo", {}).get("value") != "kept":
						return
				time.sleep(0.05)
			raise AssertionError("the modeless form saved nothing")

		modeless, size = run("modeless", True, edit_and_accept, MODELESS_METHOD, "modeless")
		check(size == (800, 400, 500, 300) and "loaded [kept]" in modeless, f"modeless: {size} {modeless}")
		with open(path) as stored:
			again = json.load(stored)
		value = again.get("objects", {}).get("memo", {}).get("value", "")
		check(value != "kept" and value.replace("+", "") == "kept", f"modeless: memo saved as {value!r}")

		# Without the restore flag: the form's own size, nothing restored, nothing saved.
		plain, size = run("plain", False, accept)
		check(size == (800, 400, 300, 200) and "dialog 1 []" in plain, f"without the flag: {size} {plain}")
		with open(path) as stored:
			check(json.load(stored) == again, "the run without the flag changed the file")
		# Without "bounds" nothing at all is restored.
		del again["bounds"]
		with open(path, "w") as stored:
			json.dump(again, stored)
		unbounded, size = run("unbounded", True, accept)
		check(size == (800, 400, 300, 200) and "dialog 1 []" in unbounded, f"without bounds: {size} {unbounded}")

		# Maximized by its zoom box, the window fills the frame's area below the menu bar, OK
		# follows it, and the file keeps the rectangle it is restored to with the maximized
		# point and the area.
		zoomed = {}

		def maximize_and_accept(stream, window):
			answer = stream.ask(do="maximize", window=window["reference"])
			assert answer["ok"], answer
			listed = stream.ask(do="windows")["windows"]
			zoomed["window"] = [w for w in listed if w["reference"] == window["reference"]][0]
			zoomed["frame"] = [w for w in listed if w["frame_window"]][0]
			# The frame's own zoom box: the maximized window fills the frame's new area, and
			# its old one again when the frame is restored.
			assert stream.ask(do="maximize", handle=zoomed["frame"]["handle"])["ok"]
			listed = stream.ask(do="windows")["windows"]
			zoomed["big frame"] = [w for w in listed if w["frame_window"]][0]
			zoomed["in big frame"] = [w for w in listed if w["reference"] == window["reference"]][0]
			assert stream.ask(do="restore", handle=zoomed["frame"]["handle"])["ok"]
			listed = stream.ask(do="windows")["windows"]
			zoomed["back"] = [w for w in listed if w["reference"] == window["reference"]][0]
			content = zoomed["back"]["content"]
			assert stream.ask(do="click", x=content["left"] + 230 + content["width"] - 300, y=content["top"] + 170 + content["height"] - 200)["ok"]

		maximized, size = run("maximized", True, maximize_and_accept)
		check("dialog 1 []" in maximized, f"maximized: {maximized}")
		shown, frame = zoomed.get("window", {}), zoomed.get("frame", {}).get("content", {})
		area = {"left": frame.get("left"), "top": frame.get("top", 0) + 20, "width": frame.get("width"), "height": frame.get("height", 0) - 20}
		check(shown.get("maximized") is True and shown.get("frame") == area, f"maximized: the window {shown} in {frame}")
		big = zoomed.get("big frame", {})
		big_content = big.get("content", {})
		check(big.get("frame") == {"left": 0, "top": 0, "width": 1920, "height": 1080} and zoomed.get("in big frame", {}).get("frame") == {"left": big_content.get("left"), "top": big_content.get("top", 0) + 20, "width": big_content.get("width"), "height": big_content.get("height", 0) - 20}, f"maximized: in the maximized frame {zoomed.get('in big frame')} {big}")
		check(zoomed.get("back", {}).get("frame") == area and zoomed.get("back", {}).get("maximized") is True, f"maximized: with the frame restored {zoomed.get('back')}")
		with open(path) as stored:
			saved = json.load(stored)
		check(saved.get("bounds") == {"left": 800, "top": 400, "width": 300, "height": 200}, f"maximized: saved bounds {saved.get('bounds')}")
		check(saved.get("maximized") is True and (saved.get("maximizedX"), saved.get("maximizedY")) == (0, 20), f"maximized: saved {saved}")
		check(saved.get("screen") == {"x": 0, "y": 20, "width": frame.get("width"), "height": area["height"]}, f"maximized: saved screen {saved.get('screen')} in {frame}")

		# Opened again inside the MDI frame, with no maximized child there, it is restored at
		# once: at its bounds, the objects as designed (theirs were laid out maximized).
		def check_and_accept(stream, window):
			zoomed["again"] = window
			accept(stream, window)

		reopened, size = run("reopened", True, check_and_accept)
		check(size == (800, 400, 300, 200) and zoomed.get("again", {}).get("maximized") is False and "dialog 1 []" in reopened, f"reopened: {size} {zoomed.get('again')} {reopened}")

		# A window opened in the frame while its active child is maximized is activated and
		# takes the maximized state; the child before it is restored.
		follow = {}

		def maximize_then_follow(stream, window):
			assert stream.ask(do="maximize", window=window["reference"])["ok"]
			listed = stream.ask(do="windows")["windows"]
			content = [w for w in listed if w["reference"] == window["reference"]][0]["content"]
			assert stream.ask(do="click", x=content["left"] + 230 + content["width"] - 300, y=content["top"] + 170 + content["height"] - 200)["ok"]
			wait_line(os.path.join(work, "follow.out"), "second")
			for _ in range(600):
				listed = stream.ask(do="windows")["windows"]
				memos = [w for w in listed if w["title"] == "Memo" and w["kind_code"] == "FORM" and w["visible"]]
				if len(memos) == 2:
					break
				time.sleep(0.05)
			follow["first"] = [w for w in memos if w["reference"] == window["reference"]][0]
			follow["second"] = [w for w in memos if w["reference"] != window["reference"]][0]
			follow["frame"] = [w for w in listed if w["frame_window"]][0]
			content = follow["second"]["content"]
			# The form came into the window maximized already: its objects are where designed.
			assert stream.ask(do="click", x=content["left"] + 230, y=content["top"] + 170)["ok"]

		follow_method = """// Two memo windows, the first maximized while the second opens
vMemo:=""
$w:=form_window_open("Forms/Memo.json";8;800;400)
event_log_write(1;"opened")
form_dialog_show("Forms/Memo.json")
$w2:=form_window_open("Forms/Memo.json";8;100;100)
event_log_write(1;"second")
form_dialog_show("Forms/Memo.json")
event_log_write(1;"dialog "+value_to_text(OK))
window_close($w2)
window_close($w)
event_log_write(1;"closed")
"""
		followed, size = run("follow", False, maximize_then_follow, method=follow_method)
		fc = follow.get("frame", {}).get("content", {})
		area = {"left": fc.get("left"), "top": fc.get("top", 0) + 20, "width": fc.get("width"), "height": fc.get("height", 0) - 20}
		check(follow.get("second", {}).get("maximized") is True and follow.get("second", {}).get("frame") == area, f"follow: the second window {follow.get('second')} in {fc}")
		first_content = follow.get("first", {}).get("content", {})
		check(follow.get("first", {}).get("maximized") is False and (first_content.get("left", 0) - fc.get("left", 0), first_content.get("top", 0) - fc.get("top", 0), first_content.get("width"), first_content.get("height")) == (800, 400, 300, 200), f"follow: the first window {follow.get('first')}")
		check("dialog 1" in followed, f"follow: {followed}")

		# A form of fixed width zooms to its width only, the area's height; OK follows it down.
		os.remove(path)
		form["windowSizingX"] = "fixed"
		with open(form_path, "w") as form_file:
			json.dump(form, form_file)

		def zoom_fixed_and_accept(stream, window):
			assert stream.ask(do="maximize", window=window["reference"])["ok"]
			listed = stream.ask(do="windows")["windows"]
			zoomed["fixed"] = [w for w in listed if w["reference"] == window["reference"]][0]
			zoomed["frame"] = [w for w in listed if w["frame_window"]][0]
			content = zoomed["fixed"]["content"]
			assert stream.ask(do="click", x=content["left"] + 230, y=content["top"] + 170 + content["height"] - 200)["ok"]

		fixed, size = run("fixed", True, zoom_fixed_and_accept)
		zoom, fc = zoomed.get("fixed", {}), zoomed.get("frame", {}).get("content", {})
		shown = zoom.get("frame", {})
		check(zoom.get("maximized") is True and zoom.get("content", {}).get("width") == 300 and shown.get("top") == fc.get("top", 0) + 20 and shown.get("height") == fc.get("height", 0) - 20, f"fixed: zoomed to {zoom} in {fc}")
		check(abs(shown.get("left", 0) + shown.get("width", 0) / 2 - (fc.get("left", 0) + 800 + 150)) <= 2, f"fixed: not around its centre {zoom}")
		check("dialog 1 []" in fixed, f"fixed: {fixed}")

if failures:
	print("\n".join(failures))
	sys.exit(1)
print("form window geometry checks passed")
