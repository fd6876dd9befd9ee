#!/usr/bin/env python3
"""Includes between the areas of src/ follow the layering of docs/architecture.md.

Each area has a level; a file may include its own area and the areas of lower levels, and,
inside the subsystems' level, the other subsystems. The platform's base library includes
only itself. An area the table does not know fails too: place it in the table (and in
docs/architecture.md) first. Prints every offence and fails when there is one.
"""
import pathlib
import re
import sys

SRC = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parents[2] / "src")

PLATFORM, RUNTIME, SUBSYSTEMS, APPLICATION = 0, 1, 2, 3
LEVELS = {
	"platform": PLATFORM,
	"runtime": RUNTIME,
	# The subsystems call each other in both directions (one library); what crosses
	# between them goes through interfaces.
	**{area: SUBSYSTEMS for area in (
		"language", "database", "forms", "widgets", "resources", "web", "sql", "xml", "network",
		"monitor", "backup", "document", "pictures", "oldtoolkit", "printing", "importexport",
		"plugins", "spellcheck", "security")},
	"design": APPLICATION,
	"app": APPLICATION,
	"": APPLICATION,	# src/qz.cpp
}
LEVEL_NAMES = ["platform", "runtime", "subsystems", "application"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def area_of(relative):
	parts = relative.split("/")
	return parts[0] if len(parts) > 1 else ""


def check(relative, text):
	problems = []
	area = area_of(relative)
	if area not in LEVELS:
		return [f"{relative}: the area '{area}' has no level in docs/architecture.md"]
	for line_number, match in ((text.count("\n", 0, m.start()) + 1, m) for m in INCLUDE.finditer(text)):
		target = match.group(1)
		if "/" not in target:
			continue	# a header next to the file, outside the areas' rules
		target_area = target.split("/")[0]
		where = f"{relative}:{line_number}: includes \"{target}\""
		if target_area not in LEVELS:
			problems.append(f"{where}: no area '{target_area}'")
		elif LEVELS[target_area] > LEVELS[area]:
			problems.append(f"{where}: the {LEVEL_NAMES[LEVELS[area]]} level may not include the {LEVEL_NAMES[LEVELS[target_area]]} level")
		elif area == "platform" and relative.startswith("platform/base/") and not target.startswith("platform/base/"):
			problems.append(f"{where}: platform/base includes only platform/base")
	return problems


def main():
	problems = []
	for path in sorted(p for p in SRC.rglob("*") if p.suffix in (".h", ".cpp", ".c", ".inc")):
		relative = path.relative_to(SRC).as_posix()
		problems += check(relative, path.read_text(encoding="utf-8"))
	for problem in problems:
		print(problem)
	return 1 if problems else 0


if __name__ == "__main__":
	sys.exit(main())
