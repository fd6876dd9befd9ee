#!/usr/bin/env python3
"""Spelling in a form that qz shows, driven headless through its control channel: the database's
Resources/Hunspell/ holds an en_US dictionary; input A checks spelling. "hello wrold" typed into A,
a context click on it lists the suggestion "world" first, then the spelling commands, then the
clipboard items; choosing the suggestion makes A's value "hello world". Input B, without spell
checking, lists the clipboard items alone; R, a styled input that is focusable but not enterable,
lists "Copy" alone.

  qz_text_spell_checks.py QZ QZAPP
"""
import json
import os
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import qzcontrol  # noqa: E402

QZ, QZAPP = (os.path.realpath(a) for a in sys.argv[1:3])
checks = qzcontrol.Checks()
check, failures = checks.check, checks.failures


FORM = {
	"windowTitle": "Spell", "width": 300, "height": 130,
	"pages": [
		{"objects": {
			"OK": {"type": "button", "text": "OK", "action": "accept", "left": 210, "top": 90, "width": 70, "height": 24}}},
		{"objects": {
			"A": {"type": "input", "dataSource": "vA", "spellcheck": True, "left": 10, "top": 10, "width": 200, "height": 20},
			"B": {"type": "input", "dataSource": "vB", "left": 10, "top": 40, "width": 200, "height": 20},
			"R": {"type": "input", "dataSource": "vR", "styledText": True, "enterable": False, "focusable": True, "left": 10, "top": 70, "width": 150, "height": 20}}}]}

METHOD = """// The spelling dialog and the values it leaves
vA:=""
vB:=""
vR:="read me"
$w:=form_window_open("Forms/Spell.json";8;800;100)
form_dialog_show("Forms/Spell.json")
event_log_write(1;"values "+vA+"|"+vB)
"""

CLIENT = r"""
import json, sys, time
from qzcontrol import connect
path, out, menus = sys.argv[1], sys.argv[2], sys.argv[3]
channel = connect(path)
ask = channel.ask
c = channel.window("Spell")["content"]
def click(x, y, **more):
    assert ask(do="click", x=c["left"] + x, y=c["top"] + y, **more)["ok"]
def context_menu(x, y):
    # The menu opens at the press and runs until an item is chosen.
    assert ask(do="down", x=c["left"] + x, y=c["top"] + y, button="right")["ok"]
    for _ in range(200):
        levels = ask(do="contextual")["levels"]
        if levels:
            return levels[0]["items"]
        time.sleep(0.05)
    raise AssertionError("no context menu")
def save():
    with open(menus, "w") as f:
        json.dump({k: [(i["id"], i["text"]) for i in v if not i["separator"]] for k, v in shown.items()}, f)
def choose(items, wanted):
    save()
    row = [i for i in items if i["id"] == wanted][0]["rect"]
    x, y = row["left"] + 5, row["top"] + 5
    assert ask(do="click", x=x, y=y)["ok"]
    for _ in range(200):
        if not ask(do="contextual")["levels"]:
            return
        time.sleep(0.05)
    raise AssertionError("the context menu stayed open")
shown = {}
click(100, 20)
assert ask(do="text", text="hello wrold")["ok"]
shown["A"] = context_menu(100, 20)
choose(shown["A"], "spellsuggestion?1")
click(100, 50)
assert ask(do="text", text="wrold")["ok"]
shown["B"] = context_menu(100, 50)
choose(shown["B"], "Copy")
shown["R"] = context_menu(100, 80)
choose(shown["R"], "Copy")
click(245, 100)
for _ in range(400):
    if "values " in open(out).read():
        break
    time.sleep(0.05)
frame = [w for w in ask(do="windows")["windows"] if w["frame_window"]][0]
ask(do="close", handle=frame["handle"])
"""

with tempfile.TemporaryDirectory() as work:
	src = os.path.join(work, "src")
	for folder in ("Forms", "methods", "database", os.path.join("Resources", "Hunspell")):
		os.makedirs(os.path.join(src, folder))
	with open(os.path.join(src, "Resources", "Hunspell", "en_US.aff"), "w") as out:
		out.write("SET UTF-8\nTRY esianrtolcdugmphbyfvkwz\n")
	with open(os.path.join(src, "Resources", "Hunspell", "en_US.dic"), "w") as out:
		out.write("3\nhello\nworld\nword\n")
	with open(os.path.join(src, "structure.xml"), "w") as out:
		out.write('<base name="Spelling">\n  <table name="Unused" id="1">\n    <field name="ID" id="1" kind="long"/>\n  </table>\n</base>\n')
	with open(os.path.join(src, "Forms", "Spell.json"), "w") as out:
		json.dump(FORM, out)
	with open(os.path.join(src, "methods", "Show_spell.qzm"), "w") as out:
		out.write(METHOD)
	with open(os.path.join(src, "database", "onStartup.qzm"), "w") as out:
		out.write('// The dialog runs in a process of its own\n$p:=process_start("Show_spell";0;"Spell")\n')
	if not qzcontrol.build_app(QZAPP, src, os.path.join(work, "out")):
		sys.exit(1)
	sock = os.path.join(work, "c.sock")
	env = qzcontrol.run_env(work, sock)
	env["LANG"] = "en_US.UTF-8"
	env["LC_ALL"] = "en_US.UTF-8"
	qzcontrol.write_mdi_bounds(env)
	run_out = os.path.join(work, "run.out")
	menus = os.path.join(work, "menus.json")
	with open(run_out, "w") as out, open(os.path.join(work, "run.err"), "w") as err:
		qz = subprocess.Popen([QZ, os.path.join(work, "out", "Spelling.qzbase")], stdout=out, stderr=err, env=env)
		try:
			client = qzcontrol.run_client(CLIENT, sock, run_out, menus)
			check(client.returncode == 0, f"the client failed: {client.stderr}")
		except subprocess.TimeoutExpired:
			check(False, "the client did not finish")
		status = qzcontrol.wait(qz)
	log = open(run_out, encoding="utf-8").read().split("\n")
	errors = open(os.path.join(work, "run.err")).read()
	check(status == 0, f"qz ended with {status}: {errors} {log}")
	shown = json.load(open(menus)) if os.path.exists(menus) else {}
	ids = {name: [entry[0] for entry in items] for name, items in shown.items()}
	check(shown.get("A", [[None, None]])[0] == ["spellsuggestion?1", "world"], f"A's first item is the suggestion: {shown.get('A')}")
	check(ids.get("A", [])[1:] == ["spellignore", "spelllearn", "spellenabled", "Cut", "Copy", "Paste"], f"A's spelling and clipboard items: {ids.get('A')}")
	check(ids.get("B") == ["Cut", "Copy", "Paste"], f"B's clipboard items alone: {ids.get('B')}")
	check(ids.get("R") == ["Copy"], f"R, not enterable, offers Copy alone: {ids.get('R')}")
	values = [l for l in log if l.startswith("values ")]
	check(values == ["values hello world|wrold"], f"the suggestion replaced the word: {values}")

for failure in failures:
	print("FAIL", failure)
print(f"{'FAILED' if failures else 'passed'}: {len(failures)} failure(s)")
sys.exit(1 if failures else 0)
