#!/usr/bin/env python3
"""Runs every example of docs/language.md with qzlang and compares its output with the guide's.

  check_language_guide.py QZLANG [GUIDE [QZAPP]]

An example is a ```method block followed by an ```output block: qzlang runs the method (as
the file example.qzm) and its standard output must be the output block. A ```method NAME
block before it is a method the example may call (--method NAME=FILE); ```method --dot runs
the example with object notation. ```method --app runs the example in an application: the
last ```xml structure block before it is the structure.xml of a source folder whose methods
are the example (methods/example.qzm) and the named methods before it; QZAPP builds it afresh
and qzlang runs the example in it (--writable --structure), from the work folder. Prints each
example that differs; fails when one does or when the guide has none.
"""
import os
import pathlib
import re
import subprocess
import sys
import tempfile

BLOCK = re.compile(r"^```(method|output|xml structure)([^\n]*)\n(.*?)^```$", re.M | re.S)


def examples(text):
	"""(line, options, named methods, method text, expected output, structure) of each example."""
	found, named, pending, structure = [], [], None, None
	for m in BLOCK.finditer(text):
		kind, words, body = m.group(1), m.group(2).split(), m.group(3)
		line = text.count("\n", 0, m.start()) + 1
		if kind == "xml structure":
			structure = body
		elif kind == "method":
			if words and not words[0].startswith("--"):
				named.append((words[0], body))
			else:
				pending = (line, words, body)
		else:
			if pending is None:
				raise SystemExit(f"docs/language.md:{line}: an output block with no method before it")
			found.append((pending[0], pending[1], named, pending[2], body, structure))
			named, pending = [], None
	return found


def application_run(qzapp, qzlang, work, structure, named, method):
	"""Builds the example's application in WORK; the command that runs the example in it."""
	source = work / "source"
	(source / "methods").mkdir(parents=True)
	(source / "structure.xml").write_text(structure, encoding="utf-8")
	for name, body in named + [("example", method)]:
		(source / "methods" / f"{name}.qzm").write_text(body, encoding="utf-8")
	built = subprocess.run([qzapp, "build", str(source), str(work / "out")], capture_output=True, text=True, timeout=60)
	if built.returncode != 0:
		raise SystemExit(f"qzapp build of an example failed:\n{built.stderr}")
	package = next((work / "out").glob("*.qzbase"))
	return [qzlang, "run", "--writable", "--structure", str(package / (package.stem + ".QzB")), "example"]


def main(argv):
	qzlang = os.path.abspath(argv[1])
	guide = pathlib.Path(argv[2] if len(argv) > 2 else pathlib.Path(__file__).resolve().parents[2] / "docs" / "language.md")
	qzapp = os.path.abspath(argv[3]) if len(argv) > 3 else None
	cases = examples(guide.read_text(encoding="utf-8"))
	if not cases:
		print("no examples found")
		return 1
	failures = 0
	with tempfile.TemporaryDirectory() as folder:
		for n, (line, options, named, method, expected, structure) in enumerate(cases, 1):
			work = pathlib.Path(folder) / str(n)
			work.mkdir()
			if "--app" in options:
				if qzapp is None or structure is None:
					raise SystemExit(f"docs/language.md:{line}: an application's example needs QZAPP and a structure block before it")
				command = application_run(qzapp, qzlang, work, structure, named, method)
			else:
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
