#!/usr/bin/env python3
"""The header checks leave out just the headers another header includes first: a small tree
with each way a first include is written, and the headers whose own check is still needed; and
of those, the ones that include given standard headers anyway (so that compiling those first
hides nothing), through project headers too but never through a conditional."""
import os
import subprocess
import sys
import tempfile

TREE = {
	"A.h": '#pragma once\n// includes B first\n#include "B.h"\n#include <string>\n',
	"B.h": "#pragma once\n#include <string>\n",
	"C.h": '/* a block\n   comment */\n#pragma once\n#include "sub/D.h"\n',
	"sub/D.h": "#pragma once\n",
	"sub/E.h": '#pragma once\n#include "F.h"\n',	# beside sub/E.h
	"sub/F.h": "#pragma once\n",
	"G.h": '#pragma once\n#if defined(X)\n#include "H.h"\n#endif\n',	# not first: H needs its own
	"H.h": "#pragma once\n",
	"I.h": '#pragma once\n#include <vector>\n#include "J.h"\n',	# second include: J needs its own
	"J.h": "#pragma once\n",
	"K.h": '#pragma once\n#include <vector>\n#include "L.h"\n',	# string through L
	"L.h": "#pragma once\n#include <string>\n",
	"M.h": "#pragma once\n#ifdef X\n#include <string>\n#endif\n#include <vector>\n",
	"N.h": '#pragma once\n#include "K.h"\n',
}
EXPECTED = ["A.h", "C.h", "G.h", "H.h", "I.h", "J.h", "L.h", "M.h", "N.h", "sub/E.h"]
# With <string> and <vector> preloaded: only N reaches both (through K, and K's L).
EXPECTED_PRELOADED = ["N.h"]


def main():
	script = os.path.join(sys.argv[1], "cmake", "qz_header_roots.py")
	with tempfile.TemporaryDirectory() as root:
		for path, text in TREE.items():
			os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
			with open(os.path.join(root, path), "w") as f:
				f.write(text)
		roots = subprocess.run([sys.executable, script, root], check=True, capture_output=True,
			text=True).stdout.split()
		marked = subprocess.run([sys.executable, script, root, "--preload", "<string>", "<vector>"],
			check=True, capture_output=True, text=True).stdout.splitlines()
	if roots != EXPECTED:
		print(f"header roots: got {roots}, expected {EXPECTED}")
		return 1
	if [line.split()[1] for line in marked] != EXPECTED:
		print(f"header roots with --preload: got {marked}, expected {EXPECTED}")
		return 1
	preloaded = [line.split()[1] for line in marked if line.split()[0] == "1"]
	if preloaded != EXPECTED_PRELOADED:
		print(f"preloadable headers: got {preloaded}, expected {EXPECTED_PRELOADED}")
		return 1
	return 0


if __name__ == "__main__":
	sys.exit(main())
