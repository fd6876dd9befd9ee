#!/usr/bin/env python3
"""The spell-check dialog over a form that qz shows, driven through its control channel (headless,
or on a display with QZ_DISPLAY=sdl under xvfb-run): the database's Resources/Hunspell/ holds
copies of Debian's en_US and en_GB dictionaries. Input in1 holds "Thiss is a tset"; the button's
method calls spell_check_focused. The dialog shows "Thiss" with hunspell's suggestions, the first
one as the replacement; Replace puts the replacement in the text and shows "tset"; a word edited in
the dialog is not replaced; Ignore on the last word closes the dialog and the method goes on. A
text without misspellings opens no dialog; a read-only input's dialog offers no replacing. A
button of action "spell/showDialog" opens the dialog over the focused input.

  qz_spell_dialog_checks.py QZ QZAPP [SCREENSHOT.png]
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import qzcontrol  # noqa: E402

QZ, QZAPP = (os.path.realpath(a) for a in sys.argv[1:3])
SHOT = sys.argv[3] if len(sys.argv) > 3 else ""
DICTIONARIES = "/usr/share/hunspell"
checks = qzcontrol.Checks()
check, failures = checks.check, checks.failures

if not all(os.path.exists(os.path.join(DICTIONARIES, name)) for name in ("en_US.dic", "en_GB.dic")) or not shutil.which("hunspell"):
	print("skipped: hunspell, hunspell-en-us and hunspell-en-gb are not installed")
	sys.exit(0)


def suggestions(word):
	"""What `hunspell -a` suggests for the word, in its order."""
	out = subprocess.run(["hunspell", "-d", os.path.join(DICTIONARIES, "en_US"), "-a"], input=word + "\n", capture_output=True, text=True).stdout
	for line in out.splitlines():
		if line.startswith("& "):
			return [s.strip() for s in line.split(":", 1)[1].split(",")]
	return []


FORM = {
	"windowTitle": "Spell", "width": 320, "height": 140,
	"pages": [
		{"objects": {
			"OK": {"type": "button", "text": "OK", "action": "accept", "left": 230, "top": 100, "width": 70, "height": 24}}},
		{"objects": {
			"in1": {"type": "input", "dataSource": "vIn1", "left": 10, "top": 10, "width": 200, "height": 20},
			"in2": {"type": "input", "dataSource": "vIn2", "left": 10, "top": 40, "width": 200, "height": 20},
			"ro": {"type": "input", "dataSource": "vRo", "enterable": False, "focusable": True, "left": 10, "top": 70, "width": 200, "height": 20},
			"in3": {"type": "input", "dataSource": "vIn3", "left": 10, "top": 105, "width": 200, "height": 20},
			"bCheck": {"type": "button", "text": "Check", "focusable": False, "left": 230, "top": 10, "width": 70, "height": 24,
				"method": "Check_spelling", "events": ["onClick"]},
			"bShow": {"type": "button", "text": "Show", "focusable": False, "action": "spell/showDialog", "left": 230, "top": 40, "width": 70, "height": 24}}}]}

METHOD = """// The spelling dialog's form and the values it leaves
vIn1:="Thiss is a tset"
vIn2:="This text is right"
vRo:="Thiss"
vIn3:="Wrongg here"
$w:=form_window_open("Forms/Spell.json";8;800;100)
form_dialog_show("Forms/Spell.json")
event_log_write(1;"values "+vIn1)
"""

CHECK = """// The focused input's spell check, its text logged before and after
event_log_write(1;"before "+current_object_name(1))
spell_check_focused
event_log_write(1;"after "+current_object_name(1)+" "+entry_edited_text)
"""

CLIENT = r"""
import json, sys, time
from qzcontrol import connect, wait_count
path, out = sys.argv[1], sys.argv[2]
shot = SHOT
channel = connect(path)
ask = channel.ask
seen = {}
spell = channel.window("Spell")
c = spell["content"]
def click(x, y):
    assert ask(do="click", x=c["left"] + x, y=c["top"] + y)["ok"]
# The open spelling dialog's objects, once the test takes them.
def dialog(test=lambda objects: True):
    for _ in range(400):
        found = [w for w in ask(do="windows")["windows"] if w["visible"] and w["title"] == "Spelling" and w.get("kind_code") == "DLQz"]
        if found:
            objects = channel.objects(found[0])
            if test(objects):
                return objects
        time.sleep(0.05)
    raise AssertionError("no spelling dialog in the state awaited")
showing = lambda word: lambda objects: objects["vMispelledWord"]["value"] == word
focused = lambda name: lambda objects: objects[name]["focused"]
def closed():
    for _ in range(400):
        if not [w for w in ask(do="windows")["windows"] if w["visible"] and w["title"] == "Spelling" and w.get("kind_code") == "DLQz"]:
            return
        time.sleep(0.05)
    raise AssertionError("the spelling dialog stays open")
def state(objects):
    return {name: {"value": objects[name]["value"], "enabled": objects[name]["enabled"]} for name in objects}
# in1: the first word, replaced; the second, edited in the dialog, not replaced; ignored.
click(100, 20)
click(265, 22)
first = dialog(lambda objects: objects["vMispelledWord"]["value"] != "")
seen["first"] = state(first)
if shot:
    ask(do="capture", path=shot)
channel.click_object(first["vReplace"])
second = dialog(showing("tset"))
seen["second"] = state(second)
channel.click_object(second["vMispelledWord"])
dialog(focused("vMispelledWord"))
assert ask(do="text", text="x")["ok"]
channel.click_object(second["vReplace"])
# The events are handled in order: once the Tab after the click has moved the focus on, the
# click was handled.
assert ask(do="key", key="Tab")["ok"]
seen["edited"] = state(dialog(lambda objects: not objects["vMispelledWord"]["focused"]))
channel.click_object(second["vIgnore"])
wait_count(out, "after ", 1)
seen["open after ignore"] = [w["title"] for w in ask(do="windows")["windows"] if w["visible"] and w["title"] == "Spelling" and w.get("kind_code") == "DLQz"]
# in2: nothing misspelled, no dialog.
click(100, 50)
click(265, 22)
wait_count(out, "after ", 2)
# ro: not enterable, nothing replaced.
click(100, 80)
click(265, 22)
locked = dialog()
seen["read-only"] = state(locked)
channel.click_object(locked["bDone"])
wait_count(out, "after ", 3)
# in3: the button's standard action.
click(100, 110)
click(265, 52)
shown = dialog()
seen["action"] = state(shown)
channel.click_object(shown["bDone"])
closed()
click(265, 112)
wait_count(out, "values ", 1)
print(json.dumps(seen))
"""

with tempfile.TemporaryDirectory() as work:
	src = os.path.join(work, "src")
	for folder in ("Forms", "methods", "database", os.path.join("Resources", "Hunspell")):
		os.makedirs(os.path.join(src, folder))
	for name in ("en_US.aff", "en_US.dic", "en_GB.aff", "en_GB.dic"):
		shutil.copy(os.path.join(DICTIONARIES, name), os.path.join(src, "Resources", "Hunspell", name))
	with open(os.path.join(src, "structure.xml"), "w") as out:
		out.write('<base name="SpellBase">\n  <table name="Unused" id="1">\n    <field name="ID" id="1" kind="long"/>\n  </table>\n</base>\n')
	with open(os.path.join(src, "Forms", "Spell.json"), "w") as out:
		json.dump(FORM, out)
	with open(os.path.join(src, "methods", "Show_spell.qzm"), "w") as out:
		out.write(METHOD)
	with open(os.path.join(src, "methods", "Check_spelling.qzm"), "w") as out:
		out.write(CHECK)
	with open(os.path.join(src, "database", "onStartup.qzm"), "w") as out:
		out.write('// The form runs in a process of its own\n$p:=process_start("Show_spell";0;"Spell")\n')
	if not qzcontrol.build_app(QZAPP, src, os.path.join(work, "out")):
		sys.exit(1)

	def english(env):
		env["LANG"] = "en_US.UTF-8"
		env["LC_ALL"] = "en_US.UTF-8"

	seen, log, errors = qzcontrol.run_with_client(checks, QZ, os.path.join(work, "out", "SpellBase.qzbase"), work, CLIENT.replace("SHOT", repr(SHOT)), timeout=60, edit_env=english)
	log = [line for line in log if line]
	guesses = suggestions("Thiss")
	first = seen.get("first", {})
	word = lambda shown, name: shown.get(name, {}).get("value")
	enabled = lambda shown, name: shown.get(name, {}).get("enabled")
	check(word(first, "vMispelledWord") == "Thiss", f"the first word shown: {first}")
	check(guesses and word(first, "vNewWord") == guesses[0], f"hunspell's first suggestion {guesses[:1]} as the replacement: {first}")
	check(guesses and word(first, "vListSuggestions") == guesses[0], f"the suggestions' list on hunspell's first: {first}")
	check(word(first, "vCommentMispelledWord") == "Not in dictionary:", f"the label of the word: {first}")
	check(all(enabled(first, b) for b in ("vIgnore", "vLearn", "vReplace", "vReplaceAlways")), f"every button enabled over an enterable text: {first}")
	check(word(seen.get("second", {}), "vMispelledWord") == "tset", f"after Replace the next word: {seen.get('second')}")
	edited = seen.get("edited", {})
	check(word(edited, "vMispelledWord") == "tsetx" and word(edited, "vNewWord") == word(seen.get("second", {}), "vNewWord"), f"Replace after editing the word leaves the dialog on it, the edited word shown: {edited}")
	check(seen.get("open after ignore") == [], f"Ignore on the last word closes the dialog: {seen.get('open after ignore')}")
	locked = seen.get("read-only", {})
	check(word(locked, "vMispelledWord") == "Thiss", f"the read-only input's word: {locked}")
	check(not enabled(locked, "vReplace") and not enabled(locked, "vReplaceAlways") and enabled(locked, "vIgnore") and enabled(locked, "vLearn"),
		f"a read-only text is not replaced, its words may be ignored or learnt: {locked}")
	check(word(seen.get("action", {}), "vMispelledWord") == "Wrongg", f"the spell/showDialog button's dialog over in3: {seen.get('action')}")
	afters = [line for line in log if line.startswith("after ")]
	replaced = (guesses[0] if guesses else "?") + " is a tset"
	check(afters == ["after in1 " + replaced, "after in2 This text is right", "after ro Thiss"], f"the method went on after each check, the texts as left: {afters}")
	check(["values " + replaced] == [line for line in log if line.startswith("values ")], f"the input's value once the form is accepted: {log}")

for failure in failures:
	print("FAIL", failure)
print(f"{'FAILED' if failures else 'passed'}: {len(failures)} failure(s)")
sys.exit(1 if failures else 0)
