#!/usr/bin/env python3
"""Includes between the areas of src/ follow the layering of docs/architecture.md.

Each area has a level; a file may include its own area and the areas of lower levels. Inside
the subsystems' level the areas are ordered too (SUBSYSTEM_ORDER): an area includes those of
its own rank or below. An include against that order (a back edge) passes only when its file
is in BACK_EDGES, which gives each pair of areas its reason: a new back edge fails until it is
cut or written down there. The platform's base library includes only itself. An area the
tables do not know fails too: place it in them (and in docs/architecture.md) first. Prints
every offence and fails when there is one; names the listed files that no longer need their
entry, so that the list shrinks as edges are cut. No two headers of src/ share a name.
"""
import pathlib
import re
import sys

SRC = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parents[2] / "src")

PLATFORM, RUNTIME, VALUES, SUBSYSTEMS, APPLICATION = 0, 1, 2, 3, 4
LEVELS = {
	"platform": PLATFORM,
	"runtime": RUNTIME,
	"values": VALUES,
	**{area: SUBSYSTEMS for area in (
		"language", "database", "forms", "widgets", "resources", "web", "sql", "xml", "network",
		"monitor", "backup", "document", "pictures", "oldtoolkit", "printing", "importexport",
		"plugins", "spellcheck", "security")},
	"design": APPLICATION,
	"app": APPLICATION,
	"": APPLICATION,	# src/qz.cpp
}
LEVEL_NAMES = ["platform", "runtime", "values", "subsystems", "application"]

# The subsystems from the bottom up: storage and leaf services, the database, the language that
# runs in its contexts, the forms over both, then what serves the outside.
SUBSYSTEM_ORDER = {
	**{area: 1 for area in ("widgets", "resources", "backup", "printing", "pictures", "security")},
	"database": 2,
	"language": 3,
	"forms": 4,
	**{area: 5 for area in ("importexport", "web", "xml", "sql", "network", "monitor", "document", "oldtoolkit", "plugins", "spellcheck")},
}

# (area, included area): (why, the files that may include it). Empty: every edge of a lower area
# to a higher one goes through an interface the lower one owns and the higher one installs.
BACK_EDGES = {}
INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]+"([^"]+)"', re.M)


def area_of(relative):
	parts = relative.split("/")
	return parts[0] if len(parts) > 1 else ""


def check(relative, text, used=None):
	problems = []
	area = area_of(relative)
	if area not in LEVELS:
		return [f"{relative}: the area '{area}' has no level in docs/architecture.md"]
	if LEVELS[area] == SUBSYSTEMS and area not in SUBSYSTEM_ORDER:
		return [f"{relative}: the area '{area}' has no rank among the subsystems in docs/architecture.md"]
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
		elif LEVELS[area] == SUBSYSTEMS and LEVELS[target_area] == SUBSYSTEMS and target_area != area:
			if target_area not in SUBSYSTEM_ORDER:
				problems.append(f"{where}: the area '{target_area}' has no rank among the subsystems")
			elif SUBSYSTEM_ORDER[target_area] > SUBSYSTEM_ORDER[area]:
				allowed = BACK_EDGES.get((area, target_area))
				if allowed and relative in allowed[1]:
					if used is not None:
						used.add((area, target_area, relative))
				else:
					problems.append(f"{where}: {area} lies below {target_area}; cut the edge with an interface {area} owns, or list the file in BACK_EDGES with the reason")
	return problems


def headers_of_one_name(relatives):
	"""The names that two or more headers share, in different folders: one name, one subject."""
	folders = {}
	for relative in relatives:
		if relative.endswith(".h"):
			folders.setdefault(relative.rsplit("/", 1)[-1], []).append(relative)
	return [f"{name}: one name for {len(paths)} headers ({', '.join(paths)}): rename or merge them"
		for name, paths in sorted(folders.items()) if len(paths) > 1]


def main():
	problems = []
	used = set()
	relatives = []
	for path in sorted(p for p in SRC.rglob("*") if p.suffix in (".h", ".cpp", ".c", ".inc")):
		relative = path.relative_to(SRC).as_posix()
		relatives.append(relative)
		problems += check(relative, path.read_text(encoding="utf-8"), used)
	problems += headers_of_one_name(relatives)
	for problem in problems:
		print(problem)
	for (area, target_area), (_, files) in sorted(BACK_EDGES.items()):
		for relative in sorted(files):
			if (area, target_area, relative) not in used and (SRC / relative).exists():
				print(f"note: {relative} no longer includes {target_area}: its entry in BACK_EDGES can go")
	return 1 if problems else 0


if __name__ == "__main__":
	sys.exit(main())
