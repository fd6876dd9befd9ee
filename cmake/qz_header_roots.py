#!/usr/bin/env python3
"""Lists the headers of a source tree that need a translation unit of their own to show that
they compile alone.

Usage: qz_header_roots.py SOURCE_DIR
Prints one header path (relative to SOURCE_DIR) a line.

A header whose first line of code (after comments and "#pragma once") includes a project header
compiles that header first, with nothing before it: the including header's check is the
included one's too. A header is left out when some other header's first include names it."""
import os
import re
import sys

COMMENTS = re.compile(r"/\*.*?\*/|//[^\n]*", re.S)
FIRST_INCLUDE = re.compile(r'#\s*include\s*"([^"]+)"')


def first_include(root, header):
	with open(os.path.join(root, header), encoding="utf-8", errors="replace") as f:
		text = COMMENTS.sub("", f.read())
	for line in text.splitlines():
		line = line.strip()
		if not line or line == "#pragma once":
			continue
		m = FIRST_INCLUDE.match(line)
		return m.group(1) if m else None
	return None


def main():
	root = sys.argv[1]
	headers = sorted(
		os.path.relpath(os.path.join(d, f), root)
		for d, _, files in os.walk(root) for f in files if f.endswith(".h"))
	known = set(headers)
	covered = set()
	for header in headers:
		name = first_include(root, header)
		if name is None:
			continue
		# A quoted include looks beside the including header first, then in the source root.
		beside = os.path.normpath(os.path.join(os.path.dirname(header), name))
		for candidate in (beside, os.path.normpath(name)):
			if candidate in known and candidate != header:
				covered.add(candidate)
				break
	for header in headers:
		if header not in covered:
			print(header)


if __name__ == "__main__":
	main()
