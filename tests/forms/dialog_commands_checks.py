#!/usr/bin/env python3
"""The file, folder, icon and formula dialogs from the language, in qz driven headless through
its control channel: document_select with "a.txt" typed gives its name, one full path and the
document path, a ".png" typed fails; the save mode proposes the file name of the path given; a
document chosen in a numbered folder's dialog remembers its folder, which folder_select then
starts in and remembers; document_icon_get gives the theme's icons (compare -metric AE 0
against the PNGs of the system's icon theme, 32 for size 0, the folder icon, nothing for a
missing document); formula_edit refuses a text that does not parse with an alert and keeps
the editor open, and accepted writes the formula back as formula_text_parse renders it;
cancelled, it keeps the text and OK 0.

  dialog_commands_checks.py QZ QZAPP FIXTURE
"""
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
ICONS = "/usr/share/icons/Adwaita"

CLIENT = r"""
import json, sys
import qzcontrol
path, out = sys.argv[1], sys.argv[2]
channel = qzcontrol.connect(path)
ask, objects, click = channel.ask, channel.objects, channel.click_object
seen = set()
report = {}
def dialog():
    d = channel.new_dialog(seen)
    return d, objects(d)
def type_name(o, text):
    click(o["vName"])
    assert ask(do="text", text=text)["ok"]
    assert ask(do="key", key=13)["ok"]
d, o = dialog()
report["pick"] = [d.get("title"), o["vPrompt"]["value"], o["vName"]["focused"]]
assert ask(do="text", text="a.txt")["ok"]
assert ask(do="key", key=13)["ok"]
qzcontrol.wait_line(out, "select ")
d, o = dialog()
type_name(o, "b.png")
qzcontrol.wait_line(out, "kind ")
d, o = dialog()
report["save"] = [o["vName"]["value"], o["vFolder"]["value"]]
assert ask(do="key", key=13)["ok"]
qzcontrol.wait_line(out, "save ")
d, o = dialog()
type_name(o, "sub/a.txt")
qzcontrol.wait_line(out, "numbered ")
d, o = dialog()
report["folder"] = [o["vFolder"]["value"], o["vName"]["visible"]]
assert ask(do="key", key=13)["ok"]
qzcontrol.wait_line(out, "folder ")
d, o = dialog()
report["again"] = o["vFolder"]["value"]
assert ask(do="key", key=27)["ok"]
qzcontrol.wait_line(out, "cancel ")
d, o = dialog()
report["formula"] = [d.get("title"), o["vFormula"]["value"]]
click(o["vFormula"])
assert ask(do="key", key=ord("a"), modifiers=["control"])["ok"]
assert ask(do="text", text="[People]Name=document_select")["ok"]
click(objects(d)["bOK"])
alert, a = dialog()
report["alert"] = a["mess0"]["value"]
assert ask(do="key", key=13)["ok"]
o = objects(d)
click(o["vFormula"])
assert ask(do="key", key=ord("a"), modifiers=["control"])["ok"]
assert ask(do="text", text="[People]Age<=30")["ok"]
click(objects(d)["bOK"])
qzcontrol.wait_line(out, "formula ")
d, o = dialog()
assert ask(do="key", key=27)["ok"]
qzcontrol.wait_line(out, "kept ")
print(json.dumps(report))
"""


def png_in(path):
	"""The PNG a written variable holds: its signature through its IEND chunk (b"" when none)."""
	data = open(path, "rb").read() if os.path.exists(path) else b""
	start = data.find(b"\x89PNG\r\n\x1a\n")
	if start < 0:
		return b""
	at = start + 8
	while at + 8 <= len(data):
		length = int.from_bytes(data[at:at + 4], "big")
		kind = data[at + 4:at + 8]
		at += 12 + length
		if kind == b"IEND":
			return data[start:at]
	return b""


def same_pixels(png, reference):
	"""compare -metric AE's count of differing pixels ("?" when it cannot compare)."""
	result = subprocess.run(["compare", "-metric", "AE", png, reference, "null:"], capture_output=True, text=True)
	return result.stderr.strip() if result.returncode in (0, 1) else "?"


def main():
	with tempfile.TemporaryDirectory() as work:
		if not qzcontrol.build_app(QZAPP, FIXTURE, os.path.join(work, "out")):
			return 1
		base = os.path.join(work, "out", "DialogCommands.qzbase")
		documents = os.path.join(work, "home", "Documents")
		os.makedirs(os.path.join(documents, "sub"))
		for name in ("a.txt", "b.png", os.path.join("sub", "a.txt")):
			open(os.path.join(documents, name), "w").close()
		os.makedirs(os.path.join(base, "saved"))
		open(os.path.join(base, "x.pdf"), "w").close()
		def home_of_the_run(env):
			env["HOME"] = os.path.join(work, "home")
			env.pop("XDG_DOCUMENTS_DIR", None)
		report, log, errors = qzcontrol.run_with_client(checks, QZ, base, work, CLIENT, edit_env=home_of_the_run)

		a_txt = os.path.join(documents, "a.txt")
		saved = os.path.join(base, "saved") + "/"
		sub = os.path.join(documents, "sub") + "/"
		check(report.get("pick") == ["Pick", "Pick", True], f"the open dialog {report.get('pick')}")
		check(report.get("save") == ["c.txt", saved], f"the save dialog {report.get('save')}")
		check(report.get("folder") == [sub, False], f"the folder dialog {report.get('folder')}")
		check(report.get("again") == sub, f"the remembered folder {report.get('again')}")
		check(report.get("formula") == ["Formula Editor", "[People]Age>40"], f"the formula editor {report.get('formula')}")
		check(report.get("alert") == "The formula holds a line that could not be read.", f"the parse error's alert {report.get('alert')}")
		expected = [
			f"select 1 a.txt 1 {a_txt} {a_txt}",
			"kind 0 [] 1 []",
			f"save 1 c.txt {saved}c.txt",
			"numbered 1 a.txt",
			f"folder 1 {sub}",
			"cancel 0 []",
			"icon 1 1", "icon 2 1", "icon 3 1", "icon 4 0",
			"kept 0 [People]Age>40",
		]
		for line in expected:
			check(line in log, f"{line}: {log} {errors}")
		formula = [line for line in log if line.startswith("formula ")]
		parts = formula[0][len("formula "):].split(" | ") if formula else []
		check(len(parts) == 2 and parts[0] == "1 " + parts[1] and "<=" in parts[1], f"the edited formula {formula}")

		# The icons as the variables hold them, against the theme's own PNGs.
		references = {1: f"{ICONS}/32x32/mimetypes/x-office-document.png", 2: f"{ICONS}/32x32/mimetypes/x-office-document.png", 3: f"{ICONS}/16x16/places/folder.png"}
		for record, reference in references.items():
			png = os.path.join(work, f"icon{record}.png")
			with open(png, "wb") as f:
				f.write(png_in(os.path.join(base, f"icon{record}.bin")))
			check(same_pixels(png, reference) == "0", f"icon {record} against {reference}")
		check(png_in(os.path.join(base, "icon4.bin")) == b"", "the missing document's icon")
	return checks.report("dialog_commands_checks")


if __name__ == "__main__":
	sys.exit(main())
