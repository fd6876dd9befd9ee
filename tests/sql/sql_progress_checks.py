#!/usr/bin/env python3
"""A Begin SQL block's INSERT bound to arrays of 200,000 elements, run by qz driven headless
through its control channel: the statement's progress dialog shows, and its Stop button ends
the runs at the element at which it came. The block answers false with 1010, the rows before
the stop stay (sqlite3 finds the arrays' first elements, in order) and none after.

  sql_progress_checks.py QZ QZAPP EXAMPLES/shop
"""
import os
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import qzcontrol  # noqa: E402

QZ, QZAPP, SHOP = (os.path.realpath(a) for a in sys.argv[1:4])
checks = qzcontrol.Checks()
check = checks.check
ROWS = 200000

METHODS = {
	# The run goes in a process of its own: the start-up ends, so the progress dialog shows.
	"../database/onStartup": '$p:=process_start("Long";0;"Long")\n',
	"Long": f"""array_declare_long(aID;{ROWS})
array_declare_text(aName;{ROWS})
For ($i;1;{ROWS})
	aID{{$i}}:=100000+$i
	aName{{$i}}:="row "+value_to_text($i)
End for
event_log_write(1;"made "+value_to_text(array_size(aID)))
error_method_set("Catch")
sql_block_begin
INSERT INTO Customers (ID, Name) VALUES (:aID, :aName)
sql_block_end
event_log_write(1;"inserted "+value_to_text(OK))
sql_block_begin
SELECT count(*) FROM Customers WHERE ID > 100000 INTO :vCount
sql_block_end
event_log_write(1;"count "+value_to_text(vCount))
""",
	"Catch": """array_declare_long($codes;0)
array_declare_text($components;0)
array_declare_text($texts;0)
error_stack_to_arrays($codes;$components;$texts)
$t:=""
For ($i;1;array_size($codes))
	$t:=$t+value_to_text($codes{$i})+"/"+$components{$i}+" "
End for
event_log_write(1;"caught "+$t)
""",
}

# The run's progress dialog: its objects noted, then its Stop clicked.
CLIENT = r"""
import json, sys
import qzcontrol
path, out = sys.argv[1], sys.argv[2]
channel = qzcontrol.connect(path)
qzcontrol.wait_line(out, "made ")
d = channel.new_dialog(set(), tries=600)
o = channel.objects(d)
report = {"title": d.get("title"), "stop": "bCancel" in o, "objects": sorted(o)}
channel.click_object(o["bCancel"])
qzcontrol.wait_line(out, "count ")
print(json.dumps(report))
"""


def logged(log, prefix):
	return [line[len(prefix):] for line in log if line.startswith(prefix)]


def main():
	with tempfile.TemporaryDirectory() as work:
		source = os.path.join(work, "src")
		shutil.copytree(SHOP, source)
		os.remove(os.path.join(source, "expected.txt"))
		for name, text in METHODS.items():
			with open(os.path.join(source, "methods", name + ".qzm"), "w") as f:
				f.write(text)
		if not qzcontrol.build_app(QZAPP, source, os.path.join(work, "out")):
			return 1
		base = os.path.join(work, "out", "Shop.qzbase")
		report, log, errors = qzcontrol.run_with_client(checks, QZ, base, work, CLIENT, timeout=240)
		check(report.get("title") == "SQL Statement" and report.get("stop") is True, f"the statement's progress dialog with its Stop button: {report} {log} {errors[-400:]}")
		check(logged(log, "caught ") == ["1010/SQLS "] and logged(log, "inserted ") == ["0"], f"the stopped block answers false with 1010: {log}")
		counted = logged(log, "count ")
		count = int(counted[0]) if len(counted) == 1 and counted[0].isdigit() else -1
		check(0 < count < ROWS, f"the runs before the stop were done, not those after: {log}")
		data = os.path.join(base, "Shop.QzD")
		kept = subprocess.run(["sqlite3", data, "SELECT count(*), min(f1), max(f1), sum(f2 = 'row ' || (f1 - 100000)) FROM t1 WHERE f1 > 100000"],
			capture_output=True, text=True).stdout
		check(kept == f"{count}|100001|{100000 + count}|{count}\n", f"the rows kept are the arrays' first elements: {kept!r} for {count}")
	return checks.report("sql_progress_checks")


if __name__ == "__main__":
	sys.exit(main())
