#!/usr/bin/env python3
"""References in the static texts of a form under qz, read on the control channel: a text
"Total: <vTotal;###,##0.00>" shows "Total: 1,234.50" for 1234.5, and "Total: 2,234.50" once a
button's method has added 1000, a group box's title, a list box header's and a clone of the text as well; a
variable whose value refers to itself stops after the round limit, its reference removed; a value holding references has them resolved; "?" before a field
gives the field's name; "<>" is removed; a ">" with no "<" before it is kept. The window's
title "Invoice <[Invoices]Number>" names the current record's number and follows the record.
A new record's inputs then take their default values ("x #D", "#D", "#H", "#N", a plain text).

  text_reference_checks.py QZ QZAPP FIXTURE
"""
import os
import re
import sys
import tempfile
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import qzcontrol  # noqa: E402

CLIENT = """import json, sys, time
from qzcontrol import connect, wait_line
sock, out = sys.argv[1], sys.argv[2]
c = connect(sock)
def form_window():
    for _ in range(1200):
        found = [v for v in c.ask(do="windows")["windows"] if v["visible"] and v["title"].startswith("Invoice ") and v["kind_code"] == "FORM"]
        if found:
            return found[0]
        time.sleep(0.05)
    raise AssertionError("no form window")
def header():
    answer = c.ask(do="object", window=w["reference"], name="lb")
    return answer["object"]["columns"][0]["headerTitle"] if answer.get("ok") else repr(answer)
def title():
    return [v["title"] for v in c.ask(do="windows")["windows"] if v["reference"] == w["reference"]][0]
w = form_window()
o = c.objects(w)
for _ in range(400):
    if title() != "Invoice <[Invoices]Number>":
        break
    time.sleep(0.05)
res = {"windowFirst": title()}
res.update({"first": {name: o[name]["title"] for name in ("total", "self", "name", "field", "empty", "plain", "box", "badFormat")}})
res["first"]["header"] = header()
c.click_object(o["bNext"])
wait_line(out, "next ")
for _ in range(400):
    res["windowNext"] = title()
    if res["windowNext"] != res["windowFirst"]:
        break
    time.sleep(0.05)
c.click_object(o["bAdd"])
wait_line(out, "added")
for _ in range(400):
    now = c.objects(w)
    res["after"], res["boxAfter"] = now["total"]["title"], now["box"]["title"]
    res["clone"] = now.get("total2", {}).get("title")
    res["headerAfter"] = header()
    if res["after"] != res["first"]["total"] and res["boxAfter"] != res["first"]["box"] and res["headerAfter"] != res["first"]["header"]:
        break
    time.sleep(0.05)
c.click_object(o["bOK"])
wait_line(out, "closed ")
for _ in range(1200):
    orders = [v for v in c.ask(do="windows")["windows"] if v["visible"] and v["title"] == "Order" and v["kind_code"] == "FORM"]
    if orders:
        break
    time.sleep(0.05)
order = c.objects(orders[0])
res["order"] = {name: order[name]["value"] for name in ("Note", "Day", "At", "Seq", "Plain")}
c.click_object(order["OK"])
res["saved"] = wait_line(out, "order ")
print(json.dumps(res))
"""


def main(qz, qzapp, fixture):
	checks = qzcontrol.Checks()
	check = checks.check
	with tempfile.TemporaryDirectory() as work:
		if not qzcontrol.build_app(qzapp, fixture, os.path.join(work, "out")):
			return 1
		report, lines, _ = qzcontrol.run_with_client(checks, qz, os.path.join(work, "out", "Refs.qzbase"), os.path.join(work, "run"), CLIENT)
		if not report:
			return checks.report("text_reference_checks")
		expected = {"total": "Total: 1,234.50", "self": "end", "name": "By Ada Lovelace", "field": "Field Number", "empty": "ab", "plain": "a > b", "box": "Sum 1234.5", "badFormat": "1234.5|:99999,1", "header": "Of 1234.50"}
		for name, text in expected.items():
			check(report["first"].get(name) == text, f"{name} shows {text!r}: {report['first'].get(name)!r}")
		check(report.get("after") == "Total: 2,234.50", f"the total follows its variable: {report.get('after')!r}")
		check(report.get("windowFirst") == "Invoice 1", f"the window's title names the current invoice: {report.get('windowFirst')!r}")
		check(report.get("windowNext") == "Invoice 2", f"and follows the record: {report.get('windowNext')!r}")
		check(report.get("clone") == "Total: 2,234.50", f"a clone of the text follows as well: {report.get('clone')!r}")
		check(report.get("headerAfter") == "Of 2234.50", f"a list box header's title too: {report.get('headerAfter')!r}")
		check(report.get("boxAfter") == "Sum 2234.5", f"the group box's title too: {report.get('boxAfter')!r}")
		check("closed 2234.5" in lines, f"the run's end: {lines}")
		# A new order's inputs take their default values: a text and "#D", today, "#H", now,
		# "#N", the record's sequence number; a variable of no kind takes the text as text.
		order = report.get("order", {})
		today = {time.strftime("%m/%d/%y"), time.strftime("%d/%m/%y")}
		check(order.get("Day") in today, f"#D gives today: {order}")
		check(order.get("Note") == "x " + str(order.get("Day")), f"a text before #D stays: {order}")
		at = order.get("At", "")
		now = time.localtime()
		seconds = now.tm_hour * 3600 + now.tm_min * 60 + now.tm_sec
		check(re.fullmatch(r"\d\d:\d\d:\d\d", at) is not None and abs(seconds - int(at[:2]) * 3600 - int(at[3:5]) * 60 - int(at[6:])) < 300, f"#H gives the time: {order}")
		check(order.get("Seq") == "1" and order.get("Plain") == "12", f"#N and a plain text: {order}")
		check(report.get("saved") == f"order 1 [x {order.get('Day')}] {order.get('Day')} 1 2 12", f"the order saved with them: {report.get('saved')!r}")
	return checks.report("text_reference_checks")


if __name__ == "__main__":
	sys.exit(main(*(os.path.realpath(a) for a in sys.argv[1:4])))
