#!/usr/bin/env python3
"""The layering check fails on each kind of include against the floors, and on two headers of
one name, and passes a tree that keeps to them: a small source tree, each offence added to it
alone."""
import os
import subprocess
import sys
import tempfile

SOUND = {
	"platform/base/A.h": "#pragma once\n",
	"platform/engine/B.h": '#pragma once\n#include "platform/base/A.h"\n',
	"values/V.h": '#pragma once\n#include "platform/base/A.h"\n',
	"database/D.cpp": '#include "values/V.h"\n#include "platform/engine/B.h"\n#include "Near.h"\n',
	"language/L.cpp": '#include "database/D.h"\n',
	"forms/F.cpp": '#include "language/L.h"\n#include "database/D.h"\n',
	"app/P.cpp": '#include "forms/F.h"\n',
}
# Each offence, the file it adds or replaces, and what the report must name.
OFFENCES = [
	("database to language", {"database/D.cpp": '#include "language/L.h"\n'}, 'database/D.cpp:1: includes "language/L.h"'),
	("database to forms", {"database/E.cpp": '\n#include "forms/F.h"\n'}, 'database/E.cpp:2: includes "forms/F.h"'),
	("a subsystem to the application", {"forms/G.cpp": '#include "app/P.h"\n'}, 'forms/G.cpp:1: includes "app/P.h"'),
	("values to a subsystem", {"values/W.h": '#pragma once\n#include "database/D.h"\n'}, 'values/W.h:2: includes "database/D.h"'),
	("platform/base beyond itself", {"platform/base/C.h": '#pragma once\n#include "platform/engine/B.h"\n'}, "platform/base includes only platform/base"),
	("an area with no level", {"nowhere/N.cpp": "\n"}, "the area 'nowhere' has no level"),
	("two headers of one name", {"forms/menus/V.h": "#pragma once\n"}, "V.h: one name for 2 headers (forms/menus/V.h, values/V.h)"),
]


def run(tree):
	with tempfile.TemporaryDirectory() as root:
		for path, text in tree.items():
			os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
			with open(os.path.join(root, path), "w") as f:
				f.write(text)
		script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "check_layering.py")
		return subprocess.run([sys.executable, script, root], capture_output=True, text=True)


def main():
	failures = []
	sound = run(SOUND)
	if sound.returncode != 0:
		failures.append(f"a sound tree fails: {sound.stdout}")
	for what, change, expected in OFFENCES:
		result = run({**SOUND, **change})
		if result.returncode == 0 or expected not in result.stdout:
			failures.append(f"{what}: expected a failure naming '{expected}', got {result.returncode}: {result.stdout}")
	for failure in failures:
		print(failure)
	return 1 if failures else 0


if __name__ == "__main__":
	sys.exit(main())
