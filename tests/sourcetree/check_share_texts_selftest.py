#!/usr/bin/env python3
"""check_share_texts.py finds the gaps it is there for: over a copy of the tree with a list
item's text and a key's text taken out, a call with a computed argument and a wrapper whose
row is gone, it fails and names each one.

  check_share_texts_selftest.py [ROOT]
"""
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parents[2])
CHECK = pathlib.Path(__file__).resolve().parent / "check_share_texts.py"


def main():
	with tempfile.TemporaryDirectory() as folder:
		copy = pathlib.Path(folder)
		for part in ("src", "tools", "share"):
			shutil.copytree(ROOT / part, copy / part)
		sound = subprocess.run([sys.executable, str(CHECK), str(copy)], capture_output=True, text=True)
		if sound.returncode != 0:
			print("the copy of the tree does not pass to begin with:\n" + sound.stdout)
			return 1
		xlf = copy / "share/en.lproj/runtime.xlf"
		text = xlf.read_text(encoding="utf-8")
		text, items = re.subn(r'\s*<trans-unit id="STR169_1"[^\n]*</trans-unit>', "", text)
		text, keys = re.subn(r'\s*<trans-unit id="LaunchingInMSCMode"[^\n]*</trans-unit>', "", text)
		xlf.write_text(text, encoding="utf-8")
		(copy / "src/runtime/SelfTestCalls.cpp").write_text(
			"constexpr sLONG kSelfTestList = 4242;\n"
			"void A() { ShowAlertFromList(nullptr, kSelfTestList, 7); }\n"
			"void B(sLONG inWhich) { VString t; GetListStringOrId(91, inWhich + 1, t); }\n", encoding="utf-8")
		run = subprocess.run([sys.executable, str(CHECK), str(copy)], capture_output=True, text=True)
		expected = [
			"list 169 item 1 has no text",
			"the key LaunchingInMSCMode has no text",
			"src/runtime/SelfTestCalls.cpp:2: list 4242 item 7 has no text",
			"src/runtime/SelfTestCalls.cpp:3: GetListStringOrId with a computed argument 'inWhich + 1'",
		]
		missing = [e for e in expected if e not in run.stdout]
		if items != 1 or keys != 1 or run.returncode == 0 or missing:
			print(f"removed {items} item and {keys} key; status {run.returncode}; not reported: {missing}\n{run.stdout}")
			return 1
	print("every gap was reported")
	return 0


if __name__ == "__main__":
	sys.exit(main())
