#!/usr/bin/env python3
"""The clipboard window from the Edit menu, in qz driven headless through its control channel:
Show Clipboard opens one window of kind code 'CLIP' showing the clipboard's kinds and the text a
method put there; choosing it again brings that window forward and opens no second one.

  clipboard_window_checks.py QZ QZAPP EXAMPLES
"""
import os
import shutil
import sys
import tempfile

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import qzcontrol  # noqa: E402

QZ, QZAPP, EXAMPLES = (os.path.realpath(a) for a in sys.argv[1:4])
checks = qzcontrol.Checks()
check = checks.check

CLIENT = r"""
import json, sys, time
import qzcontrol
path, out = sys.argv[1], sys.argv[2]
ask = qzcontrol.connect(path).ask
qzcontrol.wait_line(out, "started")
def choose():
    edit = [m for m in ask(do="menubar")["menus"] if m["text"] == "Edit"][0]
    assert ask(do="click", x=edit["rect"]["left"] + 5, y=edit["rect"]["top"] + 5)["ok"]
    for _ in range(100):
        edit = [m for m in ask(do="menubar")["menus"] if m["text"] == "Edit"][0]
        item = [i for i in edit["items"] if i["text"] == "Show Clipboard"][0]
        if "rect" in item:
            break
        time.sleep(0.05)
    assert ask(do="click", x=item["rect"]["left"] + 5, y=item["rect"]["top"] + 5)["ok"]
def clipboard_windows(count):
    for _ in range(100):
        found = [w for w in ask(do="windows")["windows"] if w.get("kind_code") == "CLIP"]
        if len(found) >= count:
            return found
        time.sleep(0.05)
    return found
report = {}
choose()
first = clipboard_windows(1)
report["first"] = [(w["title"], w["visible"]) for w in first]
if first:
    report["values"] = {o["name"]: o.get("value") for o in ask(do="objects", window=first[0]["reference"])["objects"]}
choose()
time.sleep(0.5)
second = clipboard_windows(2)
report["second"] = [(w["reference"], w["active"]) for w in second]
report["same"] = bool(first) and [w["reference"] for w in second] == [first[0]["reference"]]
print(json.dumps(report))
"""


def main():
	with tempfile.TemporaryDirectory() as work:
		src = os.path.join(work, "src")
		os.makedirs(os.path.join(src, "database"))
		shutil.copy(os.path.join(EXAMPLES, "shop", "structure.xml"), src)
		with open(os.path.join(src, "database", "onStartup.qzm"), "w") as out:
			out.write('clipboard_text_set("héllo from the clipboard")\nevent_log_write(1;"started")\n')
		if not qzcontrol.build_app(QZAPP, src, os.path.join(work, "out")):
			return 1
		report, _, _ = qzcontrol.run_with_client(checks, QZ, os.path.join(work, "out", "Shop.qzbase"), work, CLIENT, timeout=40)
		check(report.get("first") == [["Clipboard", True]], f"one clipboard window shown: {report}")
		values = report.get("values", {})
		check(values.get("CLIP_Text") == "héllo from the clipboard" and values.get("CLIP_Kinds") == "Text", f"the clipboard's text and kinds: {values}")
		check(report.get("same") is True and report.get("second", [[0, False]])[0][1] is True, f"asked again, the same window in front: {report}")
	return checks.report("clipboard_window_checks")


if __name__ == "__main__":
	sys.exit(main())
