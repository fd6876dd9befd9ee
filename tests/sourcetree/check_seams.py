#!/usr/bin/env python3
"""No seam between areas is a function pointer: docs/architecture.md, "Service slots".

A free function or a static member function named Set... or Install... may not take a function: a pointer to
one (written out, or through a `using`/`typedef` of one) or a std::function. Such a seam is an
interface with a service slot, filled at start-up and listed by the start-up check when it is
not. Setters of one object (a member function that is not static) and registries of one
function per name (Register...) are not seams; ALLOWED lists the rest, each with its reason.
Prints every offence and fails when there is one; names the entries no longer needed.
"""
import pathlib
import re
import sys

SRC = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parents[2] / "src")

# (header, function): why it is not a seam between areas.
ALLOWED = {
	("platform/engine/DBQzCollation.h", "Install"): "not kept: SQLite's routine to call now, as the caller reaches it (the loadable extension through its API table)",
}

POINTER_ALIAS = re.compile(r"(?:using\s+(\w+)\s*=[^;]*\(\s*\*\s*\)\s*\(|typedef[^;]*\(\s*\*\s*(\w+)\s*\)\s*\()")
# A declaration at file level (no indentation), or a static one in a class.
SETTER = re.compile(r"^(?:static[ \t]+)?[\w:<>*&][\w:<>*& \t]*?\b((?:Set|Install)\w*)\s*\(([^;{]*)\)\s*[;{]|^[ \t]+static[ \t]+[\w:<>*& \t]*?\b((?:Set|Install)\w*)\s*\(([^;{]*)\)\s*[;{]", re.M)


def aliases(files):
	names = set()
	for text in files.values():
		for match in POINTER_ALIAS.finditer(text):
			names.add(match.group(1) or match.group(2))
	return names


def offences(relative, text, pointer_types, used=None):
	found = []
	for match in SETTER.finditer(text):
		name = match.group(1) or match.group(3)
		parameters = match.group(2) if match.group(1) else match.group(4)
		takes_function = "(*" in parameters.replace(" ", "") or "std::function" in parameters or any(
			re.search(rf"\b{re.escape(name)}\b", parameters) for name in pointer_types)
		if takes_function and (relative, name) in ALLOWED:
			if used is not None:
				used.add((relative, name))
		elif takes_function:
			line_number = text.count("\n", 0, match.start()) + 1
			found.append(f"{relative}:{line_number}: {name} takes a function: make the seam an interface with a service slot")
	return found


def main():
	files = {p.relative_to(SRC).as_posix(): p.read_text(encoding="utf-8") for p in sorted(SRC.rglob("*.h"))}
	pointer_types = aliases(files)
	problems = []
	used = set()
	for relative, text in files.items():
		problems += offences(relative, text, pointer_types, used)
	for problem in problems:
		print(problem)
	for entry in sorted(set(ALLOWED) - used):
		print(f"note: {entry[0]} no longer declares {entry[1]} with a function: its entry in ALLOWED can go")
	return 1 if problems else 0


if __name__ == "__main__":
	sys.exit(main())
