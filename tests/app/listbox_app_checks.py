#!/usr/bin/env python3
"""An array list box of a built application (tests/fixtures/listbox/app) used through qz's
control channel, headless, its object method logging one line an event ("event CODE COLUMN ROW
SELECTION"). A click on row 3 selects it alone (lbSel 00100) with one onClick and one
onSelectionChange; Shift-click on row 5 selects 3 to 5; a control-click on row 4 leaves 3 and 5;
after a click on row 1, Up changes nothing and raises no event, Down selects row 2. A click on
the selected row's cell opens it for entry once the double-click time has passed (the object
query's "editing"); "abc" and Return store "abc" with one onDataChange, the edited text and the
selection in it read at each keystroke being what was typed so far and the caret after it; the cell opened again
and given the same text and Return, or typed into and left with Escape, stores nothing. The
Add button's method appends to every column array: the list box shows 6 rows, its selection
array grows with a false element, the names are the ones stored. In the single-mode list box
beside it, Shift-click on row 5 after a click on row 3 selects 5 alone. A press on the check
box of row 4 ticks its element with one more onDataChange, a second one unticks it. Tab in the
last text cell of the last row opens the first cell of the first row; after Escape, Tab takes
the focus to the next object. OK then accepts.

  listbox_app_checks.py QZ QZAPP FIXTURE
"""
import os
import sys
import tempfile
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import qzcontrol  # noqa: E402

CLICK, DATA_CHANGE, SELECTION_CHANGE = 4, 20, 31
ROW_HEIGHT, HEADER_HEIGHT = 20, 20

QZ, QZAPP, FIXTURE = (os.path.realpath(a) for a in sys.argv[1:4])
checks = qzcontrol.Checks()
check = checks.check


def events(out):
	"""The logged events as (code, column, row, selection)."""
	found = []
	for line in qzcontrol.log_lines(out):
		if line.startswith("event "):
			code, column, row, selection = line.split(" ")[1:5]
			found.append((int(code), int(column), int(row), selection))
	return found


with tempfile.TemporaryDirectory() as work:
	out_dir = os.path.join(work, "out")
	if not qzcontrol.build_app(QZAPP, FIXTURE, out_dir):
		sys.exit(1)
	env = qzcontrol.run_env(work, os.path.join(work, "c.sock"))
	env.pop("QZ_DISPLAY", None)
	with qzcontrol.guarded_run(checks, [QZ, os.path.join(out_dir, "ListApp.qzbase")], env, work) as (proc, log):
		channel = qzcontrol.connect(env["QZ_CONTROL"])
		window = channel.window("List")
		objects = channel.objects(window)
		rect = objects["lb"]["rect"]

		def press_row(box, row, modifiers=()):
			"""A click on a row of a list box's rectangle, the modifiers held meanwhile."""
			if modifiers:
				assert channel.ask(do="modifiers", down=list(modifiers))["ok"]
			assert channel.ask(do="click", x=box["left"] + 30, y=box["top"] + HEADER_HEIGHT + ROW_HEIGHT * (row - 0.5))["ok"]
			if modifiers:
				assert channel.ask(do="modifiers", down=[])["ok"]

		def click_row(row, modifiers=()):
			press_row(rect, row, modifiers)

		def state():
			answer = channel.ask(do="object", window=window["reference"], name="lb")
			assert answer["ok"], answer
			return answer["object"]

		def selection():
			return "".join("1" if selected else "0" for selected in state()["selection"]["elements"])

		def after_click(count, row, modifiers=()):
			"""The events a click on the row raised, once its onClick is logged."""
			click_row(row, modifiers)
			qzcontrol.wait_count(log, "event %d " % CLICK, count)
			return events(log)

		# A click on row 3: it alone, one onClick and one onSelectionChange.
		after_click(1, 3)
		qzcontrol.wait_count(log, "event %d " % SELECTION_CHANGE, 1)
		seen = events(log)
		check([e[0] for e in seen].count(CLICK) == 1 and [e[0] for e in seen].count(SELECTION_CHANGE) == 1, f"events of the first click: {seen}")
		check(seen[-1][1:] == (1, 3, "00100"), f"the method saw {seen[-1]}")
		check(selection() == "00100", f"lbSel after the click: {selection()}")
		# Shift extends from the anchor, control adds and removes single rows.
		for count, row, modifiers, expected in ((2, 5, ("shift",), "00111"), (3, 4, ("control",), "00101")):
			after_click(count, row, modifiers)
			qzcontrol.wait_count(log, "event %d " % SELECTION_CHANGE, count)
			check(selection() == expected, f"lbSel after the click on row {row} with {modifiers}: {selection()}")
		# Row 1 alone, then Up: nothing moves; Down then selects row 2, and its selection change
		# is the first event after the Up.
		after_click(4, 1)
		qzcontrol.wait_count(log, "event %d " % SELECTION_CHANGE, 4)
		before = events(log)
		assert channel.ask(do="key", key="Up")["ok"]
		assert channel.ask(do="key", key="Down")["ok"]
		qzcontrol.wait_count(log, "event %d " % SELECTION_CHANGE, 5)
		check(events(log)[len(before):] == [(SELECTION_CHANGE, 0, 2, "01000")], f"Up on row 1, then Down: {events(log)[len(before):]}")

		def wait_editing(cell):
			for _ in range(600):
				if state()["editing"] == cell:
					return
				time.sleep(0.05)
			raise AssertionError(f"the list box never edited {cell}: {state()['editing']}")

		# A click on the selected row's cell opens it once the double-click time has passed.
		click_row(2)
		wait_editing([1, 2])
		assert channel.ask(do="text", text="abc")["ok"]
		qzcontrol.wait_count(log, "typed ", 3)
		typed = [entry for entry in qzcontrol.log_lines(log) if entry.startswith("typed ")]
		check(typed == ["typed a 2 2", "typed ab 3 3", "typed abc 4 4"], f"the edited text and its caret at each keystroke: {typed}")
		assert channel.ask(do="key", key="Return")["ok"]
		stored = qzcontrol.wait_line(log, "stored ")
		check(stored == "stored abc", f"the text typed over the cell's: {stored}")
		check([e[0] for e in events(log)].count(DATA_CHANGE) == 1, f"data changes: {events(log)}")
		# Opened again: the same text with Return, then another with Escape, store nothing.
		for text, key in (("abc", "Return"), ("zz", "Escape")):
			wait_editing(None)
			click_row(2)
			wait_editing([1, 2])
			assert channel.ask(do="text", text=text)["ok"]
			assert channel.ask(do="key", key=key)["ok"]
		wait_editing(None)
		channel.click_object(objects["bAdd"])
		added = qzcontrol.wait_line(log, "added ")
		check([e[0] for e in events(log)].count(DATA_CHANGE) == 1, f"data changes after the same text and Escape: {events(log)}")
		# The appended elements: one more row, the selection array one false element longer.
		check(added == "added 6 Ada,abc,Chloe,Dora,Emil,Farah", f"the method appended: {added}")
		shown = state()
		check(shown["rows"] == 6, f"rows after the append: {shown['rows']}")
		check(selection() == "010000", f"lbSel after the append: {selection()}")
		check([c["array"]["size"] for c in shown["columns"]] == [6, 6, 6], f"column arrays: {[c['array'] for c in shown['columns']]}")
		# The single-mode list box: Shift selects the row pressed alone.
		one = objects["lbOne"]["rect"]

		def one_selection():
			answer = channel.ask(do="object", window=window["reference"], name="lbOne")
			assert answer["ok"], answer
			return "".join("1" if selected else "0" for selected in answer["object"]["selection"]["elements"])

		def one_click(row, previous, modifiers=()):
			"""Clicks the row; the selection once it is no longer the previous one."""
			press_row(one, row, modifiers)
			for _ in range(600):
				now = one_selection()
				if now != previous:
					return now
				time.sleep(0.05)
			return previous

		check(one_selection() == "000000", f"the single-mode list box at the start: {one_selection()}")
		picked = one_click(3, "000000")
		check(picked == "001000", f"single mode, a click on row 3: {picked}")
		picked = one_click(5, picked, ("shift",))
		check(picked == "000010", f"single mode, Shift-click on row 5: {picked}")
		check(selection() == "010000", f"the other list box's selection followed: {selection()}")
		# The check box column: each press toggles the row's element, one data change each.
		box = (rect["left"] + 300 + 6, rect["top"] + HEADER_HEIGHT + ROW_HEIGHT * 3 + 10)
		for count, line in ((1, "ticked 4"), (2, "unticked 4")):
			assert channel.ask(do="click", x=box[0], y=box[1])["ok"]
			qzcontrol.wait_count(log, "event %d 3 4 " % DATA_CHANGE, count)
			toggles = [entry for entry in qzcontrol.log_lines(log) if entry.endswith("ticked 4")]
			check(toggles == ["ticked 4", "unticked 4"][:count], f"the box's element after {count} presses: {toggles}")
		check([e[0] for e in events(log)].count(DATA_CHANGE) == 3, f"data changes with the boxes: {events(log)}")
		# Tab from the last text cell of the last row: the first cell of the first row opens (the
		# check box column takes no typing); Escape closes it, and Tab with no cell open goes to
		# the next object, the single-mode list box.
		click_row(6)
		check(qzcontrol.until(selection, lambda v: v == "000001") == "000001", f"lbSel after a click on row 6: {selection()}")
		assert channel.ask(do="click", x=rect["left"] + 180, y=rect["top"] + HEADER_HEIGHT + ROW_HEIGHT * 5.5)["ok"]
		wait_editing([2, 6])
		assert channel.ask(do="key", key="Tab")["ok"]
		wait_editing([1, 1])
		assert channel.ask(do="key", key="Escape")["ok"]
		wait_editing(None)
		assert channel.ask(do="key", key="Tab")["ok"]
		focused = qzcontrol.until(lambda: [name for name, o in channel.objects(window).items() if o.get("focused")], lambda v: v != ["lb"])
		check(focused == ["lbOne"], f"focus after Tab with no cell open: {focused}")
		check([e[0] for e in events(log)].count(DATA_CHANGE) == 3, f"data changes after Tab and Escape: {events(log)}")
		channel.click_object(objects["bOK"])
		qzcontrol.wait_line(log, "dialog 1")
		channel.ask(do="quit")
		status = qzcontrol.wait(proc, 60)
		check(status == 0, f"qz ended with status {status}")

sys.exit(checks.report("listbox_app_checks"))
