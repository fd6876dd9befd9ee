#!/usr/bin/env python3
"""Writes tests/test_costs.txt from the log of a `.ci/run` (or of `./build.sh test`): each test's
time in the normal build's run (the log's first ctest run) and under the sanitizers (its second),
for the tests that took at least MIN seconds in one of them. ctest starts the costliest tests
first; without these a cold run starts them in the order they were added, and a long test
added late holds the run's tail.

  qz_test_costs.py LOG [MIN] > tests/test_costs.txt
"""
import re
import sys

RESULT = re.compile(r"^\s*\d+/\d+ Test\s+#\d+: (\S+) \.+.*?\s([0-9.]+) sec\s*$")


def runs(lines):
	"""The tests' times of each ctest run of the log, in order."""
	found, current = [], {}
	for line in lines:
		matched = RESULT.match(line)
		if matched:
			current[matched.group(1)] = float(matched.group(2))
		elif line.startswith("Total Test time") and current:
			found.append(current)
			current = {}
	if current:
		found.append(current)
	return found


def main():
	if len(sys.argv) < 2:
		sys.exit(__doc__)
	least = float(sys.argv[2]) if len(sys.argv) > 2 else 1.0
	with open(sys.argv[1], errors="replace") as log:
		found = runs(log)
	if len(found) not in (1, 2):
		sys.exit(f"{sys.argv[1]}: {len(found)} ctest runs, not the normal build's and the sanitizer build's")
	normal, sanitized = found[0], found[1] if len(found) == 2 else {}
	print("# Each test's seconds in the normal build and under the sanitizers (- where it did not run")
	print(f"# or took less than {least:g} s), from a cold CI run's log by cmake/qz_test_costs.py: ctest starts")
	print("# the costliest first. A test missing here starts after those listed.")
	shown = lambda t: f"{t:.1f}" if t is not None and t >= least else "-"
	for name in sorted(set(normal) | set(sanitized), key=lambda n: -max(normal.get(n, 0), sanitized.get(n, 0))):
		a, b = normal.get(name), sanitized.get(name)
		if max(a or 0, b or 0) >= least:
			print(f"{name}\t{shown(a)}\t{shown(b)}")


main()
