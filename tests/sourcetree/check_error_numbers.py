#!/usr/bin/env python3
"""Each error number has one name, defined in its family's header and nowhere else.

The families: the toolkit's own component ('ulmo', platform/base/VErrorCodes.h), the database
engine's ('dbmg', platform/engine/DBQzErrors.h), the language's numbers
(runtime/errors/LanguageErrors.h) the bridges' ('brdg', runtime/bridges/BridgeErrors.h) and the legacy data file reader's ('dtrd',
database/legacy/LegacyDataErrors.h). Prints every offence and fails when there is one.
"""
import pathlib
import re
import sys

SRC = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parents[2] / "src")

FAMILIES = [
	# (family, header, pattern of one definition: group 1 the name, group 2 the number)
	("toolkit", "platform/base/VErrorCodes.h",
		re.compile(r"constexpr\s+(?:ulmo::)?VError\s+(\w+)\s*=\s*(?:ulmo::)?MakeVError\(\s*(?:ulmo::)?kCOMPONENT_ULMO\s*,\s*(-?\d+)\s*\)")),
	("engine", "platform/engine/DBQzErrors.h",
		re.compile(r"constexpr\s+(?:ulmo::)?VError\s+(\w+)\s*=\s*MakeDBQzError\(\s*(-?\d+)\s*\)")),
	("language", "runtime/errors/LanguageErrors.h",
		re.compile(r"constexpr\s+[\w:]+\s+(kErr\w*)\s*=\s*(-?\d+)\s*;")),
	("legacy data", "database/legacy/LegacyDataErrors.h",
		re.compile(r"constexpr\s+(?:ulmo::)?VError\s+(\w+)\s*=\s*(?:ulmo::)?MakeVError\(\s*kCOMPONENT_LEGACY_DATA\s*,\s*(-?\d+)\s*\)")),
	("bridge", "runtime/bridges/BridgeErrors.h",
		re.compile(r"constexpr\s+(?:ulmo::)?VError\s+(\w+)\s*=\s*(?:ulmo::)?MakeVError\(\s*kCOMPONENT_BRIDGE\s*,\s*(-?\d+)\s*\)")),
]
# A toolkit, engine or bridge code made on the spot, outside its header.
BARE_CODE = re.compile(r"MakeVError\(\s*(?:ulmo::)?(?:kCOMPONENT_ULMO|kCOMPONENT_BRIDGE|kCOMPONENT_LEGACY_DATA)\s*,\s*-?\d+\s*\)|MakeDBQzError\(\s*-?\d+\s*\)")


def main():
	problems = []
	sources = sorted(p for p in SRC.rglob("*") if p.suffix in (".h", ".cpp"))
	for family, header, pattern in FAMILIES:
		numbers = {}
		for path in sources:
			rel = path.relative_to(SRC).as_posix()
			for match in pattern.finditer(path.read_text(encoding="utf-8")):
				name, number = match.group(1), int(match.group(2))
				if rel != header:
					problems.append(f"{rel}: {family} error {name} = {number} belongs in {header}")
					continue
				if number in numbers:
					problems.append(f"{rel}: {family} error {number} is named {numbers[number]} and {name}")
				numbers[number] = name
		if not numbers:
			problems.append(f"{header}: defines no {family} error")
	for path in sources:
		rel = path.relative_to(SRC).as_posix()
		if rel in (h for _, h, _ in FAMILIES):
			continue
		for line_number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
			if BARE_CODE.search(line):
				problems.append(f"{rel}:{line_number}: an error code made on the spot: name it in its family's header")
	for problem in problems:
		print(problem)
	return 1 if problems else 0


if __name__ == "__main__":
	sys.exit(main())
