#!/usr/bin/env python3
"""The sort editor as selection_sort opens it without criteria, in qz driven headless through its
control channel: "order_by" opens with "bOK" and "bRemoveAll" disabled; the region of the
customer's town (a field of the table City's relation leads to, below City), then Balance added
with "bOne", Balance's direction flipped by a click in the last pixels of its item, OK sorts
the selection as sqlite3's ORDER BY region, balance DESC (record numbers compared); a second,
cancelled editor keeps that order and reports failure. Headless without a channel no editor
opens and the sort fails.

  sort_editor_checks.py QZ QZAPP FIXTURE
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
import json, os, sys, time
import qzcontrol
path, out = sys.argv[1], sys.argv[2]
work_file = lambda name: os.path.join(os.path.dirname(out), name)
channel = qzcontrol.connect(path)
ask, objects, click = channel.ask, channel.objects, channel.click_object
click_row = channel.click_row
wait_row = lambda d, rect, row: channel.wait_row(d, rect, row, work_file("rows.png"))
def states(d):
    o = objects(d)
    return {n: o[n]["enabled"] for n in ("bOK", "bRemoveAll", "bRemoveOne", "bOne")}
seen = set()
report = {}
d = channel.new_dialog(seen)
o = objects(d)
report["title"] = d.get("title")
report["opened"] = states(d)
fields, sorted_ = o["tFields"]["rect"], o["tSortedFields"]["rect"]
# City's relation opens the town's fields below it: Name, Region.
assert ask(do="click", x=fields["left"] + 8, y=fields["top"] + 22 + 11)["ok"]
click_row(fields, 4)  # [Towns]Region
click(o["bOne"])
click_row(fields, 5)  # Balance
click(o["bOne"])
wait_row(d, sorted_, 2)
click_row(fields, 4)
click(o["bOne"])  # Region again: already a line
report["filled"] = states(d)
click_row(sorted_, 2, sorted_["right"] - 6)
click(objects(d)["bOK"])
qzcontrol.wait_line(out, "sorted ")
d = channel.new_dialog(seen)
assert ask(do="key", key=27)["ok"]
qzcontrol.wait_line(out, "cancelled ")
print(json.dumps(report))
"""


def sqlite_order(data, order):
	rows = subprocess.run(["sqlite3", data, f"SELECT t1.rowid - (SELECT min(rowid) FROM t1) FROM t1 JOIN t2 ON t2.f1 = t1.f2 ORDER BY {order};"], capture_output=True, text=True)
	return [int(r) for r in rows.stdout.split()]


def logged(log, prefix):
	"""The logged OK and record numbers (made to start at 0) of the line with the prefix."""
	for line in log:
		if line.startswith(prefix):
			words = line.split()[1:]
			numbers = [int(w) for w in words[1:]]
			low = min(numbers) if numbers else 0
			return words[0], [n - low for n in numbers]
	return None, []


def main():
	with tempfile.TemporaryDirectory() as work:
		if not qzcontrol.build_app(QZAPP, FIXTURE, os.path.join(work, "out")):
			return 1
		base = os.path.join(work, "out", "SortEditor.qzbase")
		report, log, errors = qzcontrol.run_with_client(checks, QZ, base, work, CLIENT)
		check(report.get("title") == "Order By", f"the dialog {report}")
		check(report.get("opened") == {"bOK": False, "bRemoveAll": False, "bRemoveOne": False, "bOne": True}, f"opened {report}")
		check(report.get("filled") == {"bOK": True, "bRemoveAll": True, "bRemoveOne": True, "bOne": True}, f"filled {report}")
		data = glob.glob(os.path.join(work, "out", "*.qzbase", "*.QzD"))
		check(len(data) == 1, f"the data file {data}")
		# [Customers] is t1: City f2, Balance f3; [Towns] t2: Name f1, Region f2.
		expected = sqlite_order(data[0], "t2.f2, t1.f3 DESC") if data else []
		check(len(expected) == 8 and expected != sorted(expected), f"sqlite3's order {expected}")
		ok, numbers = logged(log, "sorted ")
		check(ok == "1" and numbers == expected, f"sorted {ok} {numbers} against {expected}: {log} {errors}")
		ok, numbers = logged(log, "cancelled ")
		check(ok == "0" and numbers == expected, f"cancelled {ok} {numbers}: {log}")

		# Headless without a channel: no editor, the sort fails and keeps the entry order.
		plain = qzcontrol.run_env(work)
		result = subprocess.run([QZ, base], capture_output=True, text=True, env=plain, timeout=60)
		check(result.returncode == 0, f"the headless run's status {result.returncode}: {result.stderr}")
		ok, numbers = logged(result.stdout.split("\n"), "sorted ")
		check(ok == "0" and numbers == sorted(numbers) and len(numbers) == 16, f"headless {ok} {numbers}: {result.stdout}")
	return checks.report("sort_editor_checks")


if __name__ == "__main__":
	sys.exit(main())
