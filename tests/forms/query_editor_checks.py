#!/usr/bin/env python3
"""The query and formula editors as the query commands open them without criteria, in qz
driven headless through its control channel: query_run([Customers]) shows "query" with an
empty "C_QueryString"; a typed query accepted selects what sqlite3 counts; a cancelled editor
keeps the selection and reports failure; query_formula_run([Customers]) shows "Calc Editor",
whose accepted formula selects what sqlite3 counts; a destination typed as 4 is stored as 2,
the named selection the settings name. Headless without a
channel no editor opens and the queries fail.

  query_editor_checks.py QZ QZAPP FIXTURE
"""
import glob
import json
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
import json, sys, time
import qzcontrol
path, out = sys.argv[1], sys.argv[2]
channel = qzcontrol.connect(path)
ask = channel.ask
seen = set()
def wait_dialog():
    for _ in range(400):
        found = [x for x in ask(do="windows")["windows"] if x["visible"] and x.get("kind_code") == "DLQz"]
        if found and found[0]["reference"] not in seen:
            seen.add(found[0]["reference"])
            return found[0]
        time.sleep(0.05)
    raise AssertionError("no dialog")
def objects(d):
    answer = ask(do="objects", window=d["reference"])
    assert answer["ok"], answer
    return {o["name"]: o for o in answer["objects"]}
def click(o):
    r = o["rect"]
    assert ask(do="click", x=(r["left"] + r["right"]) / 2, y=(r["top"] + r["bottom"]) / 2)["ok"]
report = {}
d = wait_dialog()
o = objects(d)
report["query"] = {"title": d.get("title"), "string": o["C_QueryString"]["value"], "destination": o["C_QueryDestination"]["value"]}
click(o["C_QueryString"])
assert ask(do="text", text='[Customers]City = "Lyon"')["ok"]
click(objects(d)["bOK"])
qzcontrol.wait_line(out, "query ")
d = wait_dialog()
assert ask(do="key", key=27)["ok"]
qzcontrol.wait_line(out, "cancelled ")
d = wait_dialog()
o = objects(d)
report["formula"] = {"names": sorted(n for n in o if n in ("vFormula", "vMessage", "bOK", "bSave", "bLoad"))}
click(o["vFormula"])
assert ask(do="text", text="[Customers]Balance>1000")["ok"]
click(objects(d)["bOK"])
qzcontrol.wait_line(out, "formula ")
# Shown 4 stores 2: the named selection the settings name.
d = wait_dialog()
o = objects(d)
click(o["C_QueryString"])
assert ask(do="text", text='[Customers]City = "Lyon"')["ok"]
click(o["C_QueryDestination"])
assert ask(do="key", key=8)["ok"]
assert ask(do="text", text="4")["ok"]
click(objects(d)["bOK"])
qzcontrol.wait_line(out, "named ")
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
		env = qzcontrol.run_env(work, os.path.join(work, "c.sock"))
		qzcontrol.write_mdi_bounds(env)
		run_out = os.path.join(work, "run.out")
		report = {}
		with open(run_out, "w") as out, open(os.path.join(work, "run.err"), "w") as err:
			qz = subprocess.Popen([QZ, base], stdout=out, stderr=err, env=env)
			try:
				client = qzcontrol.run_client(CLIENT, env["QZ_CONTROL"], run_out, timeout=90)
				check(client.returncode == 0, f"the client failed: {client.stderr}")
				if client.returncode == 0:
					report = json.loads(client.stdout.strip().split("\n")[-1])
			except subprocess.TimeoutExpired:
				check(False, "the client did not finish")
			status = qzcontrol.stop(qz)
		log = qzcontrol.log_lines(run_out)
		errors = open(os.path.join(work, "run.err")).read()
		check(status < 128, f"qz ended with status {status}: {errors}")
		check(report.get("query", {}).get("string") == "" and report.get("query", {}).get("title") == "Query Editor", f"the query editor opened {report}")
		check(report.get("formula", {}).get("names") == ["bLoad", "bOK", "bSave", "vFormula", "vMessage"], f"the formula editor {report}")
		data = glob.glob(os.path.join(work, "out", "*.qzbase", "*.QzD"))
		check(len(data) == 1, f"the data file {data}")
		# [Customers] is t1: City f2, Balance f3.
		lyon = sqlite_count(data[0], "f2 = 'Lyon'") if data else "?"
		rich = sqlite_count(data[0], "f3 > 1000") if data else "?"
		check(lyon == "3" and rich == "4", f"sqlite3 counts {lyon} {rich}")
		for line in (f"query 1 {lyon}", f"cancelled 0 {lyon}", f"formula 1 {rich}", "destination 2 found", f"named 1 {lyon}"):
			check(line in log, f"{line}: {log} {errors}")

		# Headless without a channel: no editor, each query fails and the run ends.
		plain = qzcontrol.run_env(work)
		result = subprocess.run([QZ, base], capture_output=True, text=True, env=plain, timeout=60)
		check(result.returncode == 0, f"the headless run's status {result.returncode}: {result.stderr}")
		for line in ("query 0 ", "cancelled 0 ", "formula 0 ", "named 0 "):
			check(line in result.stdout, f"{line}: {result.stdout}")
	return checks.report("query_editor_checks")


if __name__ == "__main__":
	sys.exit(main())
