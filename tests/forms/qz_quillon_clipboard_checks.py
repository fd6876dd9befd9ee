#!/usr/bin/env python3
"""Cut, copy and paste in a styled-document area that qz shows, driven headless through its
control channel. The area "qa" shows vDoc, "Hello world" with "Hello" bold. With the caret alone,
nothing done and an empty clipboard, the area's context menu lists the edit actions with undo,
redo, cut, copy and paste greyed, and so does the Edit menu pulled down from the bar (a
selection enables its cut and copy). "Hello" selected by a click and a shift-click offers cut and
copy; copied with the context menu's Copy, pasted at the end with its Paste and again with
Control+V, the document ends "Hello worldHelloHello" and each pasted copy is bold (the clipboard
carries the styles). Control+X cuts the first word, Control+Z brings it back, and the Edit menu
then offers undo, cut, copy and paste. A button that does not take the focus logs the text after
each step. The context menu's Style sub-menu shows the selected first word bold and makes it
italic. The run logs the text and styles when the dialog is accepted.

  qz_quillon_clipboard_checks.py QZ QZAPP
"""
import json
import os
import sys
import tempfile

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import qzcontrol  # noqa: E402

QZ, QZAPP = (os.path.realpath(a) for a in sys.argv[1:3])
checks = qzcontrol.Checks()
check = checks.check

FORM = {
	"windowTitle": "Doc", "width": 500, "height": 360,
	"pages": [{"objects": {
		"qa": {"type": "quillon", "dataSource": "vDoc", "left": 10, "top": 10, "width": 460, "height": 300},
		"Log": {"type": "button", "text": "Log", "focusable": False, "left": 310, "top": 320, "width": 70, "height": 24,
			"method": "Log_doc", "events": ["onClick"]},
		"OK": {"type": "button", "text": "OK", "action": "accept", "focusable": False, "left": 400, "top": 320, "width": 70, "height": 24}}}]}

METHOD = """// The area's dialog and what its document holds after it
vDoc:=styled_document_create("Hello world")
styled_document_attributes_set(styled_document_text_range(vDoc;1;6);"bold";boolean_true)
$w:=form_window_open("Forms/Doc.json";8;600;100)
form_dialog_show("Forms/Doc.json")
$bold:=""
styled_document_attributes_get(styled_document_text_range(vDoc;1;6);"bold";$b)
$bold:=$bold+value_to_text($b)
styled_document_attributes_get(styled_document_text_range(vDoc;12;17);"bold";$b)
$bold:=$bold+value_to_text($b)
styled_document_attributes_get(styled_document_text_range(vDoc;17;22);"bold";$b)
$bold:=$bold+value_to_text($b)
styled_document_attributes_get(styled_document_text_range(vDoc;1;6);"italic";$b)
event_log_write(1;"text "+styled_document_range_text(vDoc)+"|"+$bold+"|"+value_to_text($b))
"""

CLIENT = r"""
import json, sys, time
import qzcontrol
path, out = sys.argv[1], sys.argv[2]
channel = qzcontrol.connect(path)
ask = channel.ask
c = channel.window("Doc")["content"]
report = {}
def at(x, y):
    return {"x": c["left"] + x, "y": c["top"] + y}
def click(x, y):
    assert ask(do="click", **at(x, y))["ok"]
def key(letter):
    assert ask(do="key", key=ord(letter), modifiers=["control"])["ok"]
def edit_menu():
    # The states of the menu bar's edit actions, as the bar computes them for its items.
    found = {}
    def walk(menu):
        for item in menu.get("items", []):
            if item.get("action"):
                found[item["action"]] = item.get("enabled")
            if isinstance(item.get("submenu"), dict):
                walk(item["submenu"])
    walk(ask(do="menus")["menu"])
    return found
def pulled_down_edit_menu():
    # The Edit menu as it shows when pulled down from the bar: its items' states drawn.
    edit = [m for m in ask(do="menubar")["menus"] if m["text"] == "Edit"][0]
    assert ask(do="click", x=edit["rect"]["left"] + 5, y=edit["rect"]["top"] + 5)["ok"]
    edit = qzcontrol.until(lambda: [m for m in ask(do="menubar")["menus"] if m["text"] == "Edit"][0], lambda m: any("rect" in i for i in m["items"]))
    states = {i["text"]: i["enabled"] for i in edit["items"] if i["text"] != "-"}
    assert ask(do="key", key=27)["ok"]
    return states
def logged(count):
    # The document's text as the Log button writes it, the count-th time.
    click(345, 332)
    qzcontrol.wait_count(out, "selection ", count)
    report.setdefault("steps", []).append([l for l in qzcontrol.log_lines(out) if l.startswith("now ")][-1][4:])
    report.setdefault("selections", []).append([l for l in qzcontrol.log_lines(out) if l.startswith("selection ")][-1][10:])
def context_menu(x, y, choose):
    assert ask(do="down", button="right", **at(x, y))["ok"]
    levels = qzcontrol.until(lambda: ask(do="contextual")["levels"], lambda v: bool(v))
    assert levels, "no context menu"
    items = [i for i in levels[0]["items"] if not i["separator"]]
    row = [i for i in items if i["id"] == choose][0]["rect"]
    assert ask(do="click", x=row["left"] + 5, y=row["top"] + 5)["ok"]
    assert not qzcontrol.until(lambda: ask(do="contextual")["levels"], lambda v: not v), "the context menu stayed open"
    return [(i["id"], i["enabled"]) for i in items]
def context_submenu(x, y, parent, choose):
    # The context menu's sub-menu opened by a click on its parent, one of its items chosen.
    assert ask(do="down", button="right", **at(x, y))["ok"]
    levels = qzcontrol.until(lambda: ask(do="contextual")["levels"], lambda v: bool(v))
    assert levels, "no context menu"
    row = [i for i in levels[0]["items"] if i["id"] == parent][0]["rect"]
    assert ask(do="click", x=row["left"] + 5, y=row["top"] + 5)["ok"]
    levels = qzcontrol.until(lambda: ask(do="contextual")["levels"], lambda v: len(v) > 1)
    assert len(levels) > 1, f"no sub-menu: {levels}"
    items = [i for i in levels[1]["items"] if not i["separator"]]
    row = [i for i in items if i["id"] == choose][0]["rect"]
    assert ask(do="click", x=row["left"] + 5, y=row["top"] + 5)["ok"]
    assert not qzcontrol.until(lambda: ask(do="contextual")["levels"], lambda v: not v), "the context menu stayed open"
    return [(i["id"], i["enabled"], i["checked"]) for i in items]
def select_first_word():
    click(93, 90)
    assert ask(do="modifiers", down=["shift"])["ok"]
    click(127, 90)
    assert ask(do="modifiers", down=[])["ok"]
# The first character's left half is near (93, 90): the page a gap inside the area, the text
# at its margins; the line's end is far to the right.
click(93, 90)
report["pulled caret"] = pulled_down_edit_menu()
report["caret"] = context_menu(300, 150, "selectAll")
select_first_word()
report["pulled selected"] = pulled_down_edit_menu()
report["selected"] = context_menu(110, 90, "copy")
click(440, 90)
report["before paste"] = context_menu(440, 90, "paste")
key("v")
logged(1)
# The first word cut with the keys, then brought back.
select_first_word()
key("x")
logged(2)
key("z")
logged(3)
report["bar"] = edit_menu()
# The first word, bold, made italic from the context menu's Style sub-menu.
select_first_word()
report["style"] = context_submenu(110, 90, "Style", "Style:Italic")
click(435, 332)
report["log"] = qzcontrol.wait_line(out, "text ")
frame = [w for w in ask(do="windows")["windows"] if w["frame_window"]][0]
ask(do="close", handle=frame["handle"])
print(json.dumps(report))
"""


def main():
	with tempfile.TemporaryDirectory() as work:
		src = os.path.join(work, "src")
		for folder in ("Forms", "methods", "database"):
			os.makedirs(os.path.join(src, folder))
		with open(os.path.join(src, "structure.xml"), "w") as out:
			out.write('<base name="Docs">\n  <table name="Unused" id="1">\n    <field name="ID" id="1" kind="long"/>\n  </table>\n</base>\n')
		with open(os.path.join(src, "Forms", "Doc.json"), "w") as out:
			json.dump(FORM, out)
		with open(os.path.join(src, "methods", "Show_doc.qzm"), "w") as out:
			out.write(METHOD)
		with open(os.path.join(src, "methods", "Log_doc.qzm"), "w") as out:
			out.write('event_log_write(1;"now "+styled_document_range_text(vDoc))\n'
				'object_text_selection_get(*;"qa";$start;$end)\n'
				'event_log_write(1;"selection "+value_to_text($start)+" "+value_to_text($end))\n')
		with open(os.path.join(src, "database", "onStartup.qzm"), "w") as out:
			out.write('// The dialog runs in a process of its own\n$p:=process_start("Show_doc";0;"Doc")\n')
		if not qzcontrol.build_app(QZAPP, src, os.path.join(work, "out")):
			return 1
		report, _, errors = qzcontrol.run_with_client(checks, QZ, os.path.join(work, "out", "Docs.qzbase"), work, CLIENT, timeout=60)
		states = lambda name: dict(map(tuple, report.get(name, [])))
		check([entry[0] for entry in report.get("caret", [])] == ["undo", "redo", "cut", "copy", "paste", "clear", "selectAll", "Style", "Size"], f"the context menu's items: {report.get('caret')}")
		check(states("caret") == {"undo": False, "redo": False, "cut": False, "copy": False, "paste": False, "clear": True, "selectAll": True, "Style": False, "Size": False},
			f"the caret alone, nothing done and an empty clipboard: {report.get('caret')}")
		pulled = lambda name: {k: report.get(name, {}).get(k) for k in ("Undo", "Cut", "Copy", "Paste", "Select All")}
		check(pulled("pulled caret") == {"Undo": False, "Cut": False, "Copy": False, "Paste": False, "Select All": True},
			f"the Edit menu pulled down from the bar with the caret alone: {report.get('pulled caret')}")
		check(pulled("pulled selected") == {"Undo": False, "Cut": True, "Copy": True, "Paste": False, "Select All": True},
			f"the Edit menu pulled down from the bar with a selection: {report.get('pulled selected')}")
		check(states("selected").get("cut") is True and states("selected").get("copy") is True, f"a selection can be cut and copied: {report.get('selected')}")
		check(states("before paste").get("paste") is True and states("before paste").get("copy") is False, f"a copy can be pasted: {report.get('before paste')}")
		check(report.get("steps") == ["Hello worldHelloHello", " worldHelloHello", "Hello worldHelloHello"], f"pasted twice, cut and undone: {report.get('steps')}")
		# 209 reads the area's selection as a text input's: from 1, the end one past it.
		check(report.get("selections") == ["22 22", "1 1", "1 6"], f"the area's selection read by 209 after the paste, the cut and the undo: {report.get('selections')}")
		bar = {name: report.get("bar", {}).get(name) for name in ("undo", "cut", "copy", "paste")}
		check(bar == {"undo": True, "cut": True, "copy": True, "paste": True}, f"the Edit menu after the undo of a cut (its selection back): {report.get('bar')}")
		check(report.get("style") == [["Style:Bold", True, True], ["Style:Italic", True, False], ["Style:Underline", True, False], ["Style:LineThrough", True, False]],
			f"the Style sub-menu over the bold first word: {report.get('style')}")
		check(report.get("log") == "text Hello worldHelloHello|TrueTrueTrue|True", f"the pasted copies, bold, the first word made italic: {report.get('log')} {errors}")
	return checks.report("qz_quillon_clipboard_checks")


if __name__ == "__main__":
	sys.exit(main())
