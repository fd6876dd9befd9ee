#!/usr/bin/env python3
"""Runs every example of docs/language.md with qzlang and compares its output with the guide's.

  check_language_guide.py QZLANG [GUIDE]

An example is a ```method block followed by an ```output block: qzlang runs the method (as
the file example.qzm) and its standard output must be the output block. A ```method NAME
block before it is a method the example may call (--method NAME=FILE); ```method --dot runs
the example with object notation. Prints each example that differs; fails when one does or
when the guide has none.
"""
import os
import pathlib
import re
import subprocess
import sys
import tempfile

BLOCK = re.compile(r"^```(method|output)([^\n]*)\n(.*?)^```$", re.M | re.S)


def examples(text):
	"""(line, options, named methods, method text, expected output) of each example."""
	found, named, pending = [], [], None
	for m in BLOCK.finditer(text):
		kind, words, body = m.group(1), m.group(2).split(), m.group(3)
		line = text.count("\n", 0, m.start()) + 1
		if kind == "method":
			if words and not words[0].startswith("--"):
				named.append((words[0], body))
			else:
				pending = (line, words, body)
		else:
			if pending is None:
				raise SystemExit(f"docs/language.md:{line}: an output block with no method before it")
			found.append((pending[0], pending[1], named, pending[2], body))
			named, pending = [], None
	return found


def main(argv):
	qzlang = os.path.abspath(argv[1])
	guide = pathlib.Path(argv[2] if len(argv) > 2 else pathlib.Path(__file__).resolve().parents[2] / "docs" / "language.md")
	cases = examples(guide.read_text(encoding="utf-8"))
	if not cases:
		print("no examples found")
		return 1
	failures = 0
	with tempfile.TemporaryDirectory() as folder:
		for n, (line, options, named, method, expected) in enumerate(cases, 1):
			work = pathlib.Path(folder) / str(n)
			work.mkdir()
			command = [qzlang] + (["--dot"] if "--dot" in options else []) + ["run"]
			for name, body in named:
				(work / f"{name}.qzm").write_text(body, encoding="utf-8")
				command += ["--method", f"{name}={work / (name + '.qzm')}"]
			(work / "example.qzm").write_text(method, encoding="utf-8")
			command.append(str(work / "example.qzm"))
			run = subprocess.run(command, capture_output=True, text=True, cwd=work, timeout=60)
			if run.stdout != expected:
				failures += 1
				print(f"docs/language.md:{line}: the example's output differs\n--- expected\n{expected}--- printed\n{run.stdout}--- standard error\n{run.stderr}")
	print(f"{len(cases)} examples, {failures} differ")
	return 1 if failures else 0


if __name__ == "__main__":
	sys.exit(main(sys.argv))
