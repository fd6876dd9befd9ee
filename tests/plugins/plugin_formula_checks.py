#!/usr/bin/env python3
"""A plug-in opens the formula editor (selector 248 through the Unicode entry), through qz on the
control channel: the probe's formula is shown in "vFormula" of the editor for table 1; accepted,
the edited formula comes back with long1 1; cancelled, long1 0 and the text as it was; a table
there is not gives 4001 and no editor.

  plugin_formula_checks.py QZ QZAPP FIXTURE PROBE_BUNDLE
"""
import os
import shutil
import sys
import tempfile

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import qzcontrol  # noqa: E402

QZ, QZAPP, FIXTURE, PROBE = (os.path.realpath(a) for a in sys.argv[1:5])
checks = qzcontrol.Checks()
check = checks.check

START = """event_log_write(1;"none "+Probe_Call(248;0;"t=99|us=1+2"))
event_log_write(1;"accepted "+Probe_Call(248;0;"t=1|us=1+2"))
event_log_write(1;"cancelled "+Probe_Call(248;0;"t=1|us=[Customers]Name"))
"""

CLIENT = r"""
import json, sys
import qzcontrol
channel = qzcontrol.connect(sys.argv[1])
ask, objects, click = channel.ask, channel.objects, channel.click_object
out = sys.argv[2]
seen = set()
report = {}
d = channel.new_dialog(seen, tries=1200)
o = objects(d)
report["first"] = {"title": d.get("title"), "text": o["vFormula"]["value"]}
click(o["vFormula"])
assert ask(do="key", key="End")["ok"]
assert ask(do="text", text="*3")["ok"]
click(objects(d)["bOK"])
qzcontrol.wait_line(out, "accepted ")
d = channel.new_dialog(seen, tries=1200)
report["second"] = objects(d)["vFormula"]["value"]
assert ask(do="key", key=27)["ok"]
qzcontrol.wait_line(out, "cancelled ")
print(json.dumps(report))
"""


def main():
	with tempfile.TemporaryDirectory() as work:
		source = os.path.join(work, "src")
		shutil.copytree(FIXTURE, source)
		shutil.copytree(PROBE, os.path.join(source, "LinQzX", "Probe"))
		for root, dirs, files in os.walk(os.path.join(source, "LinQzX")):
			for name in dirs + files:
				path = os.path.join(root, name)
				os.chmod(path, os.stat(path).st_mode & ~0o022)
		with open(os.path.join(source, "database", "onStartup.qzm"), "a") as startup:
			startup.write(START)
		out_dir = os.path.join(work, "out")
		if not qzcontrol.build_app(QZAPP, source, out_dir):
			return 1

		def edit(env):
			env.pop("QZ_DISPLAY", None)

		report, lines, errors = qzcontrol.run_with_client(checks, QZ, os.path.join(out_dir, "Entries.qzbase"), work, CLIENT, edit_env=edit)
		said = {line.split(" ", 1)[0]: line.split(" ", 1)[1] for line in lines if line.split(" ", 1)[0] in ("none", "accepted", "cancelled")}
		# The probe prints the slots that are not 0.
		check(said.get("none", "").strip() == "4001 t=99 us=1+2", f"a table there is not: {said.get('none')} {errors}")
		check(report.get("first") == {"title": "Formula Editor", "text": "1+2"}, f"the editor shows the formula: {report.get('first')}")
		accepted = said.get("accepted", "")
		check(accepted.strip() == "0 t=1 l1=1 us=1+2*3", f"the accepted formula: {accepted}")
		check(report.get("second") == "[Customers]Name", f"the second formula shown: {report.get('second')}")
		cancelled = said.get("cancelled", "")
		check(cancelled.strip() == "0 t=1 us=[Customers]Name", f"the cancelled editor: {cancelled}")
	return checks.report("plugin_formula_checks")


if __name__ == "__main__":
	sys.exit(main())
