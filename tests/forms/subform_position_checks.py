#!/usr/bin/env python3
"""host_subform_position_set from the method of a subform's list, in qz driven headless through
its control channel: an invoice of 30 lines whose list, at its first row shown, measures the
subform it shows in (subform_container_size_get) and asks for position 20 (in other runs 0 and
99). The rows shown stay from the first until the subform's page is left and shown again: then
the list shows line 20, and a later showing keeps it there (each showing draws its rows); 0
and a position past the rows move nothing.

  subform_position_checks.py QZ QZAPP FIXTURE
"""
import json
import os
import shutil
import sys
import tempfile

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import qzcontrol  # noqa: E402

QZ, QZAPP, FIXTURE = (os.path.realpath(a) for a in sys.argv[1:4])
checks = qzcontrol.Checks()
check, failures = checks.check, checks.failures

LINES_METHOD = r"""// Each line shown is logged; the first one asks the hosting subform for a position
If (form_current_event_code=8)
	If (<>vAsked=0)
		<>vAsked:=1
		host_subform_position_set(<>vPosition)
		subform_container_size_get($w;$h)
		event_log_write(1;"asked "+value_to_text(<>vPosition)+" "+value_to_text($w)+" "+value_to_text($h))
	End if
	event_log_write(1;"line "+value_to_text(list_position_in_form)+" "+[Invoice_lines]Item)
End if
"""

CLIENT = r"""
import json, sys, time
from qzcontrol import connect, wait_line, wait_count, log_lines
path, out = sys.argv[1], sys.argv[2]
channel = connect(path)
w = channel.window("Invoice")
wait_line(out, "asked ")
objects = channel.objects(w)
def shown_count():
    return sum(1 for l in log_lines(out) if l.startswith("line "))
marks = []
for name in ("Two", "One", "Two", "One"):
    time.sleep(0.3)
    marks.append(len(log_lines(out)))
    before = shown_count()
    channel.click_object(objects[name])
    # The subform's page shown again draws its rows.
    if name == "One":
        wait_count(out, "line ", before + 1)
time.sleep(0.3)
marks.append(len(log_lines(out)))
assert channel.ask(do="key", key=3)["ok"]
wait_line(out, "modify ")
print(json.dumps({"marks": marks}))
"""


def shown(lines, start, end):
	"""The list positions shown between two marks of the log (counted over every line)."""
	return [int(l.split()[1]) for l in lines[start:end] if l.startswith("line ")]


def run(work, position):
	src = os.path.join(work, "src")
	shutil.copytree(FIXTURE, src)
	path = os.path.join(src, "Forms", "Invoice.json")
	form = json.load(open(path))
	# Buttons on every page take the form to page 2 and back to the subform's page.
	form["pages"][0]["objects"]["Two"] = {"type": "button", "text": "Two", "focusable": False, "action": "gotoPage?2", "left": 10, "top": 220, "width": 60, "height": 24}
	form["pages"][0]["objects"]["One"] = {"type": "button", "text": "One", "focusable": False, "action": "gotoPage?1", "left": 80, "top": 220, "width": 60, "height": 24}
	form["pages"].append({"objects": {"Note": {"type": "text", "text": "Page two", "left": 10, "top": 10, "width": 100, "height": 20}}})
	json.dump(form, open(path, "w"))
	with open(os.path.join(src, "methods", "On_lines_form.qzm"), "w") as out:
		out.write(LINES_METHOD)
	with open(os.path.join(src, "database", "onStartup.qzm"), "w") as out:
		out.write('// One invoice of 30 lines, entered in a process of its own\n<>vAsked:=0\n<>vPosition:=%d\n$p:=process_start("Show_invoice";0;"Invoice")\n' % position)
	with open(os.path.join(src, "methods", "Show_invoice.qzm"), "w") as out:
		out.write('Add_invoice(1;30)\nselection_all_records([Invoices])\nselection_first([Invoices])\ntable_input_form_set([Invoices];"Forms/Invoice.json")\n'
		          '$w:=form_window_open([Invoices];"Forms/Invoice.json";8;800;100)\nrecord_modify([Invoices])\nevent_log_write(1;"modify "+value_to_text(OK))\n')
	if not qzcontrol.build_app(QZAPP, src, os.path.join(work, "out")):
		return None, []
	report, lines, _ = qzcontrol.run_with_client(checks, QZ, os.path.join(work, "out", "Subforms.qzbase"), work, CLIENT)
	return report, lines


def main():
	for position, moves in ((20, True), (0, False), (99, False)):
		with tempfile.TemporaryDirectory() as work:
			report, lines = run(work, position)
			if not report:
				check(False, f"no report for {position}: {lines}")
				continue
			marks = report["marks"]
			first = shown(lines, 0, marks[0])
			back = shown(lines, marks[1], marks[2])
			again = shown(lines, marks[3], marks[4])
			check(first[:1] == [1], f"{position}: the list starts at its first line: {first}")
			asked = [l for l in lines if l.startswith("asked ")]
			check(asked == [f"asked {position} 400 170"], f"{position}: the list's method measures its subform: {asked}")
			if moves:
				check(20 in back and 1 not in back, f"{position}: shown again, the list shows line 20: {back}")
				check(again[:1] == back[:1], f"{position}: a later showing keeps the list where it is: {again} after {back}")
			else:
				check(back and set(back) == set(first), f"{position}: nothing moved: {back} against {first}")
	for failure in failures:
		print("FAIL:", failure)
	return 1 if failures else 0


if __name__ == "__main__":
	sys.exit(main())
