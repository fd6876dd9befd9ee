#!/usr/bin/env python3
"""Lists the headers of a source tree that need a translation unit of their own to show that
they compile alone.

Usage: qz_header_roots.py SOURCE_DIR [--preload HEADER...]
Prints one header path (relative to SOURCE_DIR) a line; with --preload, each line starts with 1
when the header includes every one of the given standard headers anyway, else 0.

A header whose first line of code (after comments and "#pragma once") includes a project header
compiles that header first, with nothing before it: the including header's check is the
included one's too. A header is left out when some other header's first include names it.

A standard header that a header includes anyway, itself or through the project headers it
includes outside any conditional, can be compiled before it (from a precompiled header) without
hiding a missing include: only headers that every one of them reaches are marked."""
import os
import re
import sys

COMMENTS = re.compile(r"/\*.*?\*/|//[^\n]*", re.S)
FIRST_INCLUDE = re.compile(r'#\s*include\s*"([^"]+)"')
INCLUDE = re.compile(r'#\s*include\s*([<"])([^">]+)[">]')
CONDITIONAL = re.compile(r"#\s*(if|ifdef|ifndef)\b")
END_CONDITIONAL = re.compile(r"#\s*endif\b")


def code_lines(root, header):
	with open(os.path.join(root, header), encoding="utf-8", errors="replace") as f:
		return COMMENTS.sub("", f.read()).splitlines()


def resolve(known, header, name):
	# A quoted include looks beside the including header first, then in the source root.
	beside = os.path.normpath(os.path.join(os.path.dirname(header), name))
	for candidate in (beside, os.path.normpath(name)):
		if candidate in known:
			return candidate
	return None


def first_include(root, header):
	for line in code_lines(root, header):
		line = line.strip()
		if not line or line == "#pragma once":
			continue
		m = FIRST_INCLUDE.match(line)
		return m.group(1) if m else None
	return None


def unconditional_includes(root, known, header):
	"""The project headers and the standard headers a header includes outside any conditional."""
	project, standard, depth = [], set(), 0
	for line in code_lines(root, header):
		line = line.strip()
		if CONDITIONAL.match(line):
			depth += 1
		elif END_CONDITIONAL.match(line):
			depth -= 1
		elif depth == 0:
			m = INCLUDE.match(line)
			if m and m.group(1) == "<":
				standard.add(m.group(2))
			elif m:
				found = resolve(known, header, m.group(2))
				if found:
					project.append(found)
	return project, standard


def reached_standard_headers(root, known, header, cache):
	seen, standard, pending = set(), set(), [header]
	while pending:
		current = pending.pop()
		if current in seen:
			continue
		seen.add(current)
		if current not in cache:
			cache[current] = unconditional_includes(root, known, current)
		project, own = cache[current]
		standard |= own
		pending.extend(project)
	return standard


def main():
	root = sys.argv[1]
	preload = None
	if len(sys.argv) > 2 and sys.argv[2] == "--preload":
		preload = {name.strip("<>") for name in sys.argv[3:]}
	headers = sorted(
		os.path.relpath(os.path.join(d, f), root)
		for d, _, files in os.walk(root) for f in files if f.endswith(".h"))
	known = set(headers)
	covered = set()
	for header in headers:
		name = first_include(root, header)
		if name is None:
			continue
		found = resolve(known, header, name)
		if found and found != header:
			covered.add(found)
	cache = {}
	for header in headers:
		if header in covered:
			continue
		if preload is None:
			print(header)
		else:
			reached = reached_standard_headers(root, known, header, cache)
			print(f"{int(preload <= reached)} {header}")


if __name__ == "__main__":
	main()
