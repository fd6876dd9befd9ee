#!/usr/bin/env bash
# 100,000 object_font_size_set(*;"in@";...) plus object_colors_set calls from a form's method
# on a 500-object form of which 50 match, against python3 matching 500 names with fnmatch and
# setting two keys of each matching dict, each timed inside its own run. Target: within 2x.
#   bench/form_object_commands.sh [QZAPP [QZFORM]]   (defaults: build/tools/qzapp, build/tools/qzform)
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
QZAPP="${1:-${BUILD_DIR:-$ROOT/build}/tools/qzapp}"
QZFORM="${2:-${BUILD_DIR:-$ROOT/build}/tools/qzform}"
CALLS="${CALLS:-100000}"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT

mkdir -p "$WORK/src/Forms" "$WORK/src/methods"
cat >"$WORK/src/structure.xml" <<'XML'
<base name="Bench">
  <table name="Items"><field name="Name" kind="alpha"/></table>
</base>
XML
python3 - "$WORK/src/Forms/Many.json" <<'PY'
import json, sys
objects = {}
for i in range(500):
	name = f"in{i}" if i % 10 == 0 else f"x{i}"
	objects[name] = {"type": "input", "dataSource": f"v{i}", "left": 10 + (i % 25) * 40, "top": 10 + (i // 25) * 24, "width": 36, "height": 20}
json.dump({"windowTitle": "Many", "method": "On_many", "events": ["onLoad"], "pages": [{"objects": {"Ms": {"type": "input", "dataSource": "vMs", "left": 10, "top": 500, "width": 80, "height": 20}}}, {"objects": objects}]}, open(sys.argv[1], "w"))
PY
cat >"$WORK/src/methods/On_many.qzm" <<QZM
vStart:=system_tick_count
For (\$i;1;$CALLS)
object_font_size_set(*;"in@";10+(\$i%4))
object_colors_set(*;"in@";\$i;0xFFFFFF)
End for
vMs:=system_tick_count-vStart
QZM
"$QZAPP" build "$WORK/src" "$WORK/out" >/dev/null
APP="$WORK/out/Bench.qzbase/Bench.QzB"
echo '[]' >"$WORK/script.json"
"$QZFORM" run --app "$APP" --dialog Forms/Many.json "$WORK/script.json" >"$WORK/run.json"
QZ_MS="$(python3 -c 'import json, sys; lines = [json.loads(l) for l in open(sys.argv[1]) if l.startswith("{")]; print(lines[-1]["values"]["Ms"] if lines else -1)' "$WORK/run.json" 2>/dev/null || echo -1)"
PY_MS="$(python3 - "$CALLS" <<'PY'
import fnmatch, sys, time
calls = int(sys.argv[1])
objects = [{"name": f"in{i}" if i % 10 == 0 else f"x{i}", "size": 12, "fore": 0, "back": 0} for i in range(500)]
start = time.perf_counter()
for i in range(1, calls + 1):
	for o in objects:
		if fnmatch.fnmatchcase(o["name"], "in*"):
			o["size"] = 10 + i % 4
	for o in objects:
		if fnmatch.fnmatchcase(o["name"], "in*"):
			o["fore"] = i
			o["back"] = 0xFFFFFF
print(round((time.perf_counter() - start) * 1000))
PY
)"
python3 - "$QZ_MS" "$PY_MS" <<'PY'
import sys
qz, py = float(sys.argv[1]), float(sys.argv[2])
print(f"{'python3 fnmatch over 500 dicts':<52} {py:10.0f} ms")
if qz < 0:
	print("the form's method did not report its time")
	sys.exit(1)
print(f"{'object_font_size_set + object_colors_set (500 objects)':<52} {qz:10.0f} ms   {qz / py:.2f}x (target 2x)")
PY
