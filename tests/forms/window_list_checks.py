#!/usr/bin/env python3
"""The window and screen commands seen from outside, in qz driven headless through its control
channel with two screens: after three window_opens window_list_get gives the references the
control channel lists, front to back, and window_next of the front one the second;
window_title_set's title and window_rectangle_set's rectangle show in the channel's windows
(the content where the rectangle says); window_hide drops the window from the list and makes
it invisible; window_maximize then window_restore give the rectangle back; the screens, their
rectangles and depths, and coordinate conversions with and without a form.

  window_list_checks.py QZ QZAPP FIXTURE
"""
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

METHOD = r"""// The window commands, each step logged; the client reads the windows between them
$a:=window_open(40;80;240;180;8;"A")
$b:=window_open(300;80;500;180;8;"B")
$c:=window_open(560;80;760;180;8;"C")
array_declare_long($list;0)
window_list_get($list)
$t:=""
For ($i;1;array_size($list))
	$t:=$t+value_to_text($list{$i})+" "
End for
event_log_write(1;"list "+$t)
event_log_write(1;"next "+value_to_text(window_next(window_frontmost))+" "+value_to_text(window_kind_get($a))+" "+value_to_text(window_owner_process($a)))
window_title_set("Hé";$b)
window_rectangle_set(100;100;400;300;$b)
window_rectangle_get($l;$top;$r;$bottom;$b)
event_log_write(1;"rect "+value_to_text($b)+" "+value_to_text($l)+" "+value_to_text($top)+" "+value_to_text($r)+" "+value_to_text($bottom))
window_list_get($list)
$t:=""
For ($i;1;array_size($list))
	$t:=$t+value_to_text($list{$i})+" "
End for
event_log_write(1;"front "+$t)
alert_show("Looked";"Go")
window_hide($a)
window_list_get($list)
$t:=""
For ($i;1;array_size($list))
	$t:=$t+" "+value_to_text($list{$i})
End for
event_log_write(1;"hidden "+value_to_text($a)+" "+value_to_text(array_size($list))+$t)
alert_show("Hidden";"Go")
window_maximize($c)
window_rectangle_get($l;$top;$r;$bottom;$c)
event_log_write(1;"maximized "+value_to_text($r-$l)+" "+value_to_text($bottom-$top))
window_restore($c)
window_rectangle_get($l;$top;$r;$bottom;$c)
event_log_write(1;"restored "+value_to_text($l)+" "+value_to_text($top)+" "+value_to_text($r)+" "+value_to_text($bottom))
screen_coordinates_get($l;$top;$r;$bottom;2)
event_log_write(1;"screens "+value_to_text(screen_count)+" "+value_to_text($l)+" "+value_to_text($top)+" "+value_to_text($r)+" "+value_to_text($bottom))
screen_depth_set(1)
screen_depth_get($depth;$colour)
event_log_write(1;"depth "+value_to_text($depth)+" "+value_to_text($colour))
$x:=5
$y:=5
<>vError:=0
error_method_set("Keep_error")
coordinates_convert($x;$y;1;3)
error_method_set("")
event_log_write(1;"no form "+value_to_text(<>vError)+" "+value_to_text($x))
$w:=window_at_point(3000;1020;$area)
event_log_write(1;"desktop "+value_to_text($w)+" "+value_to_text($area))
event_log_write(1;"done")
"""

CLIENT = r"""
import os, subprocess, sys, json
import qzcontrol
path, out = sys.argv[1], sys.argv[2]
channel = qzcontrol.connect(path)
ask = channel.ask
line = qzcontrol.wait_line(out, "rect ")
first = [int(r) for r in qzcontrol.wait_line(out, "list ").split()[1:]]
listed = [int(r) for r in qzcontrol.wait_line(out, "front ").split()[1:]]
# The method waits on the alert while the windows are read.
seen = set()
channel.new_dialog(seen)
windows = ask(do="windows")["windows"]
if os.environ.get("QZ_KEEP_CAPTURES"):
    # On a display: the screen as the X server shows it, to look at.
    subprocess.run(["import", "-window", "root", os.path.join(os.environ["QZ_KEEP_CAPTURES"], "windows.png")])
order = [w["reference"] for w in windows if w["reference"] in listed]
byref = {w["reference"]: w for w in windows}
frame = [w for w in windows if w["frame_window"]]
b = int(line.split()[1])
report = {"first": first, "listed": listed, "order": order, "next": qzcontrol.wait_line(out, "next "), "rect": line,
          "title": byref[b]["title"], "content": byref[b]["content"], "frame": frame[0]["content"] if frame else None}
assert ask(do="key", key="Return")["ok"]
hidden = qzcontrol.wait_line(out, "hidden ")
a = int(hidden.split()[1])
report["hidden"] = hidden
report["a_visible"] = [w["visible"] for w in ask(do="windows")["windows"] if w["reference"] == a]
channel.new_dialog(seen)
assert ask(do="key", key="Return")["ok"]
qzcontrol.wait_line(out, "done")
print(json.dumps(report))
"""


def main():
	with tempfile.TemporaryDirectory() as work:
		src = os.path.join(work, "src")
		shutil.copytree(FIXTURE, src)
		with open(os.path.join(src, "methods", "Window_steps.qzm"), "w") as out:
			out.write(METHOD)
		with open(os.path.join(src, "methods", "Keep_error.qzm"), "w") as out:
			out.write("// Keeps the error's number and lets the method go on\n<>vError:=Error\n")
		with open(os.path.join(src, "database", "onStartup.qzm"), "w") as out:
			out.write('// The steps run in a process of their own\nvLog:=""\n$p:=process_start("Window_steps";0;"Windows")\n')
		if not qzcontrol.build_app(QZAPP, src, os.path.join(work, "out")):
			return 1
		os.environ["QZ_SCREENS"] = "1920x1080,1280x1024"
		report, log, errors = qzcontrol.run_with_client(checks, QZ, os.path.join(work, "out", "Input.qzbase"), work, CLIENT)
		if not report:
			print("FAIL: no report", log, errors[-2000:], checks.failures)
			return 1
		check(len(report["listed"]) == 3 and report["listed"] == report["order"], f"the list against the channel's windows: {report}")
		check(report["next"].split()[1:] == [str(report["first"][1]), "8", report["next"].split()[3]] and report["next"].split()[3] != "0", f"next, kind and owner: {report['next']}")
		b = int(report["rect"].split()[1])
		check(report["listed"][0] == b and report["first"][0] != b, f"the window set without the star comes to the front: {report}")
		check(report["rect"].split()[2:] == ["100", "100", "400", "300"], f"the rectangle read back: {report['rect']}")
		check(report["title"] == "Hé", f"the title: {report['title']}")
		content, frame = report["content"], report["frame"]
		origin = (frame["left"], frame["top"]) if frame else (0, 0)
		check((content["left"] - origin[0], content["top"] - origin[1], content["width"], content["height"]) == (100, 100, 300, 200), f"the content in the channel's windows: {content} in {frame}")
		hidden = report["hidden"].split()
		check(hidden[1] not in hidden[3:] and set(str(r) for r in report["first"][:2]) <= set(hidden[3:]) and report["a_visible"] == [False], f"hidden: {report['hidden']} {report['a_visible']}")
		lines = [l for l in log if l]
		def logged(prefix):
			found = [l for l in lines if l.startswith(prefix)]
			return found[0] if found else ""
		check(logged("restored ") == "restored 560 80 760 180", f"maximized and restored: {logged('maximized ')} {logged('restored ')}")
		check(logged("maximized ") not in ("", "maximized 200 100"), f"the maximized size: {logged('maximized ')}")
		check(logged("screens ") == "screens 2 1920 0 3200 1024", f"the second screen: {logged('screens ')}")
		check(logged("depth ") == "depth 1 0", f"the depth set: {logged('depth ')}")
		check(logged("no form ") == "no form 48 5", f"a conversion without a form: {logged('no form ')}")
		check(logged("desktop ") == "desktop 0 0", f"the desktop under the point: {logged('desktop ')}")
	for failure in failures:
		print("FAIL:", failure)
	return 1 if failures else 0


if __name__ == "__main__":
	sys.exit(main())
