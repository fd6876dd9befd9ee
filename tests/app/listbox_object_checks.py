"""The control channel's "object" verb in a real run: a list box of an internal dialog of the
test's own described as qzform listbox prints it (its columns' positions, widths and limits,
the header shown), its column 2's header edge pressed and released 40 pixels to the right
widens that column by 40 and leaves the others, a double click on column 1's edge fits it to
its empty cells (its minimum), and the verb refuses a name that is no list
box, a missing name and an unknown window.

usage: listbox_object_checks.py QZ SHARE_DIR
"""
import os
import subprocess
import time
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from qzcontrol import Checks, connect, run_env, wait  # noqa: E402

FORM = """{
	"windowTitle": "Columns",
	"width": 420,
	"height": 240,
	"pages": [
		{"objects": {
			"lb": {"type": "listbox", "left": 10, "top": 10, "width": 400, "height": 180,
				"columns": [
					{"name": "c1", "width": 100, "minWidth": 10, "header": {"text": "One"}},
					{"name": "c2", "width": 120, "maxWidth": 400, "header": {"text": "Two"}},
					{"name": "c3", "width": 135, "header": {"text": "Three"}}
				]},
			"bOK": {"type": "button", "text": "OK", "action": "accept", "left": 330, "top": 205, "width": 80, "height": 24}
		}}
	]
}
"""


def main():
	qz, share = os.path.realpath(sys.argv[1]), os.path.realpath(sys.argv[2])
	checks = Checks()
	with tempfile.TemporaryDirectory() as work:
		resources = os.path.join(work, "share")
		os.makedirs(os.path.join(resources, "dialogs"))
		for name in os.listdir(share):
			if name != "dialogs":
				os.symlink(os.path.join(share, name), os.path.join(resources, name))
		for name in os.listdir(os.path.join(share, "dialogs")):
			os.symlink(os.path.join(share, "dialogs", name), os.path.join(resources, "dialogs", name))
		with open(os.path.join(resources, "dialogs", "Columns.json"), "w") as form:
			form.write(FORM)
		sock = os.path.join(work, "c.sock")
		env = dict(run_env(work), QZ_CONTROL=sock, QZ_SHARE_DIR=resources)
		with open(os.path.join(work, "run.err"), "w") as err:
			process = subprocess.Popen([qz, "--custom-dialog", "Columns"], stdout=subprocess.DEVNULL, stderr=err, env=env)
		try:
			channel = connect(sock)
			dialog = channel.new_dialog(set())
			objects = channel.objects(dialog)
			answer = channel.ask(do="object", window=dialog["reference"], name="lb")
			checks.check(answer.get("ok"), "object: %r" % answer)
			box = answer.get("object", {})
			columns = box.get("columns", [])
			checks.check([c["position"] for c in columns] == [1, 2, 3], "positions: %r" % columns)
			checks.check([c["width"] for c in columns] == [100, 120, 135], "widths: %r" % [c.get("width") for c in columns])
			checks.check([(c["min"], c["max"]) for c in columns][:2] == [(10, 32000), (0, 400)], "limits: %r" % columns)
			checks.check(box.get("headersShown") is True and box.get("class") == "VFormGrid_Array", "the list box: %r" % box)
			# Column 2's right edge, 220 pixels into the list box, on its header.
			rect = objects["lb"]["rect"]
			x, y = rect["left"] + 219, rect["top"] + 8
			checks.check(channel.ask(do="down", x=x, y=y).get("ok"), "the press")
			checks.check(channel.ask(do="up", x=x + 40, y=y).get("ok"), "the release")
			# The drag's end is handled as the run gets to it: a loaded machine may answer first.
			for _ in range(200):
				after = channel.ask(do="object", window=dialog["reference"], name="lb")
				widths = [c["width"] for c in after.get("object", {}).get("columns", [])]
				if widths != [100, 120, 135]:
					break
				time.sleep(0.05)
			checks.check(widths == [100, 160, 135], "column 2 dragged 40 wider: %r" % widths)
			# A double click on column 1's right edge fits it to its cells: empty, its minimum 10.
			x = rect["left"] + 99
			for _ in range(2):
				checks.check(channel.ask(do="click", x=x, y=y).get("ok"), "the double click")
			for _ in range(200):
				after = channel.ask(do="object", window=dialog["reference"], name="lb")
				widths = [c["width"] for c in after.get("object", {}).get("columns", [])]
				if widths != [100, 160, 135]:
					break
				time.sleep(0.05)
			checks.check(widths == [10, 160, 135], "column 1 fitted to its cells: %r" % widths)
			# Refusals.
			for command, error in (({"window": dialog["reference"], "name": "bOK"}, "no such list box"),
					({"window": dialog["reference"]}, "no name"),
					({"window": "nothing", "name": "lb"}, "no such window")):
				refused = channel.ask(do="object", **command)
				checks.check(refused.get("ok") is False and refused.get("error") == error, "%r: %r" % (command, refused))
			channel.click_object(objects["bOK"])
		finally:
			wait(process, 30)
	return checks.report("listbox_object_checks")


if __name__ == "__main__":
	sys.exit(main())
