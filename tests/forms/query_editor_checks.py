#!/usr/bin/env python3
"""The formula and query editors as the queries open them without criteria, in qz driven headless
through its control channel: query_formula_run given its table alone shows "Calc Editor" with
an empty "vFormula"; a typed formula accepted selects what sqlite3 counts; a cancelled editor
(the default table's) keeps the selection and reports failure; in the selection, the formula
searches the current selection; query_run given its table alone and no lines shows the query
editor, whose cancel keeps the selection and reports failure; query_editor_run shows it too, its
restrict box checked unless "*" is passed, and its query accepted searches the whole table. Headless without a channel no
editor opens and the queries fail.

  query_editor_checks.py QZ QZAPP FIXTURE
"""
import glob
import os
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import qzcontrol  # noqa: E402

QZ, QZAPP, FIXTURE = (os.path.realpath(a) for a in sys.argv[1:4])
checks = qzcontrol.Checks()
check = checks.check

CLIENT = r"""
import json, sys
import qzcontrol
path, out = sys.argv[1], sys.argv[2]
channel = qzcontrol.connect(path)
ask, objects, click = channel.ask, channel.objects, channel.click_object
seen = set()
def wait_dialog():
    return channel.new_dialog(seen)
report = {}
d = wait_dialog()
o = objects(d)
report["formula"] = {"title": d.get("title"), "names": sorted(n for n in o if n in ("vFormula", "vMessage", "bOK", "bSave", "bLoad")), "text": o["vFormula"]["value"]}
click(o["vFormula"])
assert ask(do="text", text="[Customers]Balance>1000")["ok"]
click(objects(d)["bOK"])
qzcontrol.wait_line(out, "formula ")
d = wait_dialog()
assert ask(do="key", key=27)["ok"]
qzcontrol.wait_line(out, "cancelled ")
d = wait_dialog()
o = objects(d)
click(o["vFormula"])
assert ask(do="text", text='[Customers]City = "Lyon"')["ok"]
click(objects(d)["bOK"])
qzcontrol.wait_line(out, "within ")
d = wait_dialog()
report["query"] = "C_QueryString" in objects(d)
assert ask(do="key", key=27)["ok"]
qzcontrol.wait_line(out, "query ")
d = wait_dialog()
o = objects(d)
report["restrict"] = [o["C_RestrictToCurrentSelection"]["value"]]
click(o["C_QueryString"])
assert ask(do="text", text='[Customers]City = "Paris"')["ok"]
click(objects(d)["bOK"])
qzcontrol.wait_line(out, "editor ")
d = wait_dialog()
report["restrict"].append(objects(d)["C_RestrictToCurrentSelection"]["value"])
assert ask(do="key", key=27)["ok"]
qzcontrol.wait_line(out, "star ")
print(json.dumps(report))
"""


def sqlite_count(data, where):
	result = subprocess.run(["sqlite3", data, f"SELECT count(*) FROM t1 WHERE {where};"], capture_output=True, text=True)
	return result.stdout.strip() or result.stderr.strip()


def main():
	with tempfile.TemporaryDirectory() as work:
		if not qzcontrol.build_app(QZAPP, FIXTURE, os.path.join(work, "out")):
			return 1
		base = os.path.join(work, "out", "QueryEditor.qzbase")
		report, log, errors = qzcontrol.run_with_client(checks, QZ, base, work, CLIENT)
		check(report.get("formula") == {"title": "Formula Editor", "names": ["bLoad", "bOK", "bSave", "vFormula", "vMessage"], "text": ""}, f"the formula editor {report}")
		data = glob.glob(os.path.join(work, "out", "*.qzbase", "*.QzD"))
		check(len(data) == 1, f"the data file {data}")
		# [Customers] is t1: City f2, Balance f3.
		rich = sqlite_count(data[0], "f3 > 1000") if data else "?"
		both = sqlite_count(data[0], "f3 > 1000 AND f2 = 'Lyon'") if data else "?"
		paris = sqlite_count(data[0], "f2 = 'Paris'") if data else "?"
		check(rich == "4" and both == "2", f"sqlite3 counts {rich} {both}")
		check(report.get("query") is True, f"the query editor {report}")
		check(paris == "2", f"sqlite3 counts {paris} in Paris")
		# query_editor_run's restrict box: checked, and unchecked when "*" is passed.
		check(report.get("restrict") == ["True", "False"], f"the restrict box {report.get('restrict')}")
		for line in (f"formula 1 {rich}", f"cancelled 0 {rich}", f"within 1 {both}", f"query 0 {both}", f"editor 1 {paris}", f"star 0 {paris}"):
			check(line in log, f"{line}: {log} {errors}")

		# Headless without a channel: no editor, each query fails and the run ends.
		plain = qzcontrol.run_env(work)
		result = subprocess.run([QZ, base], capture_output=True, text=True, env=plain, timeout=60)
		check(result.returncode == 0, f"the headless run's status {result.returncode}: {result.stderr}")
		for line in ("formula 0 ", "cancelled 0 ", "within 0 ", "query 0 ", "editor 0 ", "star 0 "):
			check(line in result.stdout, f"{line}: {result.stdout}")
	return checks.report("query_editor_checks")


if __name__ == "__main__":
	sys.exit(main())
