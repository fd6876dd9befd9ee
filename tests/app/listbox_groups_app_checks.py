#!/usr/bin/env python3
"""Two array list boxes of one link id in a built application (tests/fixtures/listbox/groups),
used through qz's control channel, headless. The left one's array has 10 elements, the right
one's 12: both show 10 rows, the right one's two last names drawn nowhere. A click on row 7 of
the right one selects row 7 alone in both; five wheel notches over the left one scroll both to the
same position, a row a notch, and a press on one's scroll bar above its thumb pages both back to the top; row 7
is then the current element of every array of both, and Down twice selects row 9 in both and
scrolls both to show it. The Shrink button's method leaves the left array 3 elements: both then show 3
rows. A click on row 2 of the left one selects it in both, and a click below the last row of
the right one leaves no row selected in either. A method then grows both arrays to 30 elements and
asks for row 30 of the left one (object_scroll_position_set): after the refresh pass both show it.
OK then accepts.

In the tree window beside it (A {x, x, y} over B {1, 2, 3}: five display rows, break rows 1 and
4), the two data rows of x selected and x's triangle pressed put them out of sight and out of the
selection with one onCollapse; Right expands the group again (onExpand), Left collapses it; the
Expand button's listbox_rows_expand shows every row, the Collapse button's listbox_rows_collapse
leaves the two break rows alone. OK then accepts.

  listbox_groups_app_checks.py QZ QZAPP FIXTURE
"""
import os
import sys
import tempfile

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import qzcontrol  # noqa: E402

ROW_HEIGHT, HEADER_HEIGHT = 20, 20

QZ, QZAPP, FIXTURE = (os.path.realpath(a) for a in sys.argv[1:4])
checks = qzcontrol.Checks()
check = checks.check

with tempfile.TemporaryDirectory() as work:
	out_dir = os.path.join(work, "out")
	if not qzcontrol.build_app(QZAPP, FIXTURE, out_dir):
		sys.exit(1)
	env = qzcontrol.run_env(work, os.path.join(work, "c.sock"))
	env.pop("QZ_DISPLAY", None)
	with qzcontrol.guarded_run(checks, [QZ, os.path.join(out_dir, "GroupsApp.qzbase")], env, work) as (proc, log):
		channel = qzcontrol.connect(env["QZ_CONTROL"])
		window = channel.window("Linked")
		objects = channel.objects(window)

		def state(name):
			answer = channel.ask(do="object", window=window["reference"], name=name)
			assert answer["ok"], answer
			return answer["object"]

		def selection(name):
			return "".join("1" if selected else "0" for selected in state(name)["selection"]["elements"])

		def both(read):
			return (read("lbA"), read("lbB"))

		def press_row(name, row):
			rect = objects[name]["rect"]
			assert channel.ask(do="click", x=rect["left"] + 30, y=rect["top"] + HEADER_HEIGHT + ROW_HEIGHT * (row - 0.5))["ok"]

		# The shorter array decides the rows of both.
		rows = qzcontrol.until(lambda: both(lambda n: state(n)["rows"]), lambda v: v == (10, 10))
		check(rows == (10, 10), f"rows of the linked list boxes: {rows}")
		# A click on row 7 of one selects row 7 alone in both.
		press_row("lbB", 7)
		picked = qzcontrol.until(lambda: both(selection), lambda v: v[0] == v[1] == "0000001000")
		check(picked == ("0000001000", "0000001000"), f"selections after a click on row 7 of the right list: {picked}")
		# Row 7 is the current element of the selection and column arrays of both.
		current = both(lambda n: (state(n)["selection"]["current"], state(n)["columns"][0]["array"]["current"]))
		check(current == ((7, 7), (7, 7)), f"current elements after a click on row 7: {current}")
		# Wheel notches over one scroll both alike, a row a notch.
		a = objects["lbA"]["rect"]
		assert channel.ask(do="wheel", x=a["left"] + 30, y=a["top"] + 60, delta=-120)["ok"]
		scrolled = qzcontrol.until(lambda: both(lambda n: state(n)["scroll"][1]), lambda v: v[0] > 0 and v[0] == v[1])
		check(scrolled == (ROW_HEIGHT, ROW_HEIGHT), f"vertical positions after a notch over the left list: {scrolled}")
		assert channel.ask(do="wheel", x=a["left"] + 30, y=a["top"] + 60, delta=-480)["ok"]
		scrolled = qzcontrol.until(lambda: both(lambda n: state(n)["scroll"][1]), lambda v: v[0] > ROW_HEIGHT and v[0] == v[1])
		check(scrolled[0] > ROW_HEIGHT and scrolled[0] == scrolled[1], f"vertical positions after four more notches: {scrolled}")
		# A press on the right one's scroll bar above its thumb pages both up to their top.
		b = objects["lbB"]["rect"]
		assert channel.ask(do="click", x=b["right"] - 7, y=b["top"] + HEADER_HEIGHT + 5)["ok"]
		paged = qzcontrol.until(lambda: both(lambda n: state(n)["scroll"][1]), lambda v: v == (0, 0))
		check(paged == (0, 0), f"vertical positions after a page up on the right list's bar: {paged}")
		# Down twice from row 7 selects row 9 in both and brings it into sight in both.
		for _ in range(2):
			assert channel.ask(do="key", key="Down")["ok"]
		picked = qzcontrol.until(lambda: both(selection), lambda v: v[0] == v[1] == "0000000010")
		check(picked == ("0000000010", "0000000010"), f"selections after Down twice: {picked}")
		shown_rows = qzcontrol.until(lambda: both(lambda n: state(n)["scroll"][1]), lambda v: v[0] > 0 and v[0] == v[1])
		check(shown_rows[0] > 0 and shown_rows[0] == shown_rows[1], f"vertical positions once row 9 is revealed: {shown_rows}")
		# Fewer elements in one array: both follow.
		channel.click_object(objects["bShrink"])
		check(qzcontrol.wait_line(log, "shrunk ") == "shrunk 3", f"the method's line: {qzcontrol.log_lines(log)}")
		rows = qzcontrol.until(lambda: both(lambda n: state(n)["rows"]), lambda v: v == (3, 3))
		check(rows == (3, 3), f"rows after the left array shrank: {rows}")
		top = qzcontrol.until(lambda: both(lambda n: state(n)["scroll"][1]), lambda v: v == (0, 0))
		check(top == (0, 0), f"vertical positions once every row fits: {top}")
		press_row("lbA", 2)
		picked = qzcontrol.until(lambda: both(selection), lambda v: v[0].startswith("010") and v[1].startswith("010"))
		check(picked[0] == "010" and picked[1].startswith("010") and "1" not in picked[1][2:], f"selections after a click on row 2 of the left list: {picked}")
		# Below the last row of one: no row selected in either.
		press_row("lbB", 6)
		cleared = qzcontrol.until(lambda: both(selection), lambda v: "1" not in v[0] + v[1])
		check("1" not in cleared[0] + cleared[1], f"selections after a click below the last row: {cleared}")
		# A method grows both arrays to 30 and asks the left list for row 30: once the refresh pass
		# has brought the rows in, both show it at their bottom.
		channel.click_object(objects["bGrow"])
		check(qzcontrol.wait_line(log, "grown ") == "grown 30 30", f"the method's line: {qzcontrol.log_lines(log)}")
		rows = qzcontrol.until(lambda: both(lambda n: state(n)["rows"]), lambda v: v == (30, 30))
		check(rows == (30, 30), f"rows after both arrays grew: {rows}")
		bottom = qzcontrol.until(lambda: both(lambda n: state(n)["scroll"][1]), lambda v: v[0] > 20 * ROW_HEIGHT and v[0] == v[1])
		check(bottom[0] > 20 * ROW_HEIGHT and bottom[0] == bottom[1], f"vertical positions after the method's scroll to row 30: {bottom}")
		# The first row shown is the one the position is in, the first column the only one.
		channel.click_object(objects["bWhere"])
		where = qzcontrol.wait_line(log, "at ")
		check(where == f"at {int(bottom[0] // ROW_HEIGHT) + 1} 1", f"the left list's scroll position at {bottom[0]}: {where}")
		channel.click_object(objects["bOK"])
		qzcontrol.wait_line(log, "dialog 1")

		# The tree: groups x (rows 2, 3) and y (row 5) under break rows 1 and 4.
		tree = channel.window("Tree")
		parts = channel.objects(tree)
		t = parts["lbT"]["rect"]

		def tree_state():
			answer = channel.ask(do="object", window=tree["reference"], name="lbT")
			assert answer["ok"], answer
			return answer["object"]

		def shown():
			"""1 for each display row with a height, 0 for one out of sight."""
			return "".join("1" if height > 0 else "0" for _, height in tree_state()["rowGeometry"])

		def tree_selection():
			return "".join("1" if selected else "0" for selected in tree_state()["selection"]["elements"])

		def tree_events():
			return [line for line in qzcontrol.log_lines(log) if line.startswith("tree 4")]

		def press_tree(row, x):
			assert channel.ask(do="click", x=t["left"] + x, y=t["top"] + HEADER_HEIGHT + ROW_HEIGHT * (row - 0.5))["ok"]

		rows = qzcontrol.until(lambda: (tree_state()["rows"], shown()), lambda v: v == (5, "11111"))
		check(rows == (5, "11111"), f"the tree's display rows: {rows}")
		# Its two data rows of x selected, then x's triangle pressed: they go out of sight and out
		# of the selection, with one onCollapse.
		press_tree(2, 200)
		check(qzcontrol.until(tree_selection, lambda v: v == "100") == "100", f"the tree's selection after a click on row 2: {tree_selection()}")
		assert channel.ask(do="modifiers", down=["shift"])["ok"]
		press_tree(3, 200)
		assert channel.ask(do="modifiers", down=[])["ok"]
		check(qzcontrol.until(tree_selection, lambda v: v == "110") == "110", f"the tree's selection after Shift on row 3: {tree_selection()}")
		press_tree(1, 7)
		qzcontrol.wait_count(log, "tree 44 ", 1)
		check(tree_events() == ["tree 44 000"], f"the collapse's events: {tree_events()}")
		check(shown() == "10011" and tree_selection() == "000", f"after x's triangle: shown {shown()}, selected {tree_selection()}")
		# Right expands the current group again, Left collapses it: one event each.
		for count, key, event, expected in ((2, "Right", "tree 43 000", "11111"), (3, "Left", "tree 44 000", "10011")):
			assert channel.ask(do="key", key=key)["ok"]
			qzcontrol.wait_count(log, "tree 4", count)
			check(tree_events()[count - 1:] == [event], f"the events of {key}: {tree_events()}")
			check(qzcontrol.until(shown, lambda v: v == expected) == expected, f"rows shown after {key}: {shown()}")
		# The commands from a button's method: every group expanded, then every group collapsed.
		for button, line, expected in (("bExpand", "expanded all", "11111"), ("bCollapse", "collapsed all", "10010")):
			channel.click_object(parts[button])
			qzcontrol.wait_line(log, line)
			check(qzcontrol.until(shown, lambda v: v == expected) == expected, f"rows shown after {button}: {shown()}")
		channel.click_object(parts["bOK"])
		qzcontrol.wait_line(log, "tree dialog 1")
		channel.ask(do="quit")
		status = qzcontrol.wait(proc, 60)
		check(status == 0, f"qz ended with status {status}")

sys.exit(checks.report("listbox_groups_app_checks"))
