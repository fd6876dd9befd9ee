#!/usr/bin/env bash
# The menus of a generated structure (50 bars, 400 menus, 12,000 items), each against the
# outside program doing the same job on the same bytes:
#   qzapp menus (VMenuList::Load of every 'LIBA', 'BAQz' and 'MENQ' resource, then the JSON
#   written) against sqlite3 reading the same 451 resource rows' bytes; with valgrind,
#   VMenuList::Load alone: its instructions against sqlite3's whole run, and its share of
#   qzapp's wall time against sqlite3's wall time (target within 5x);
#   qzapp build of the menus.xml against xmllint --noout of it (within 4x; the build also
#   makes the structure: its time without menus.xml is taken off).
#   bench/menus.sh      (qzapp from build/tools, or $BUILD_DIR/tools)
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${BUILD_DIR:-$ROOT/build}"
QZAPP="$BUILD/tools/qzapp"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"
us() { # command...: wall microseconds of one run (sqlite3's few milliseconds need them)
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s%N)
  echo $(( (end - start) / 1000 ))
}
ms() { # microseconds: milliseconds with one decimal
  awk "BEGIN{printf \"%.1f\", $1 / 1000}"
}
best() { # runs command...: the best of RUNS runs
  local runs="$1" low=999999999 t; shift
  for _ in $(seq "$runs"); do t=$(us "$@"); [ "$t" -lt "$low" ] && low=$t; done
  echo "$low"
}
mkdir -p plain/methods menus/methods
printf '<?xml version="1.0" encoding="UTF-8"?>\n<base name="Bench"><table name="T" id="1"><field name="ID" id="1" kind="long"/></table></base>\n' | tee plain/structure.xml >menus/structure.xml
/usr/bin/python3 - menus/menus.xml <<'PYEOF'
import sys
out = ['<?xml version="1.0" encoding="UTF-8"?>', "<menus>"]
for bar in range(50):
    out.append('<MenuBar><CustomData Qz_id="%d" Qz_resource_id="%d" DistantName="Bar %d"/>' % (bar + 1, bar + 1, bar + 1))
    for m in range(8):
        out.append('<MenuItem String="Menu %d"><CustomData DistantChildrenID="%d"/></MenuItem>' % (m + 1, 32000 + bar * 8 + m))
    out.append("</MenuBar>")
for menu in range(400):
    out.append('<Menu><CustomData DistantID="%d" DistantName="Menu %d"/>' % (32000 + menu, menu))
    for i in range(30):
        out.append('<MenuItem String="Item %d"><CustomData Qz_proc_name="M_%d" Qz_key_string="%s" Qz_modifiers="4"/></MenuItem>' % (i, i, chr(65 + i % 26)))
    out.append("</Menu>")
out.append("</menus>")
open(sys.argv[1], "w").write("\n".join(out) + "\n")
PYEOF
RUNS="${RUNS:-3}"
# A build refuses a folder that already holds a structure: each run builds into a fresh one.
build_best() { # source out: the best of RUNS builds of source into out
  local low=999999999 t
  for _ in $(seq "$RUNS"); do
    rm -rf "$2"
    t=$(us "$QZAPP" build "$1" "$2")
    [ -f "$2/Bench.qzbase/Bench.QzB" ] || { echo "qzapp build $1 failed" >&2; exit 1; }
    [ "$t" -lt "$low" ] && low=$t
  done
  echo "$low"
}
build_plain=$(build_best plain out-plain)
build_menus=$(build_best menus out-menus)
lint=$(best "$RUNS" xmllint --noout menus/menus.xml)
STRUCTURE=out-menus/Bench.qzbase/Bench.QzB
rows=$(sqlite3 "$STRUCTURE" "select count(*) from t2 where f1 in (1111576954, 1296387665, 1279869505)")
load=$(best "$RUNS" "$QZAPP" menus "$STRUCTURE")
read=$(best "$RUNS" sqlite3 "$STRUCTURE" "select f3 from t2 where f1 in (1111576954, 1296387665, 1279869505)")
menus_build=$(( build_menus > build_plain ? build_menus - build_plain : 1 ))
echo "resource rows: $rows"
echo "qzapp menus (load + JSON): $(ms "$load") ms; sqlite3 reading the rows: $(ms "$read") ms; ratio $(awk "BEGIN{printf \"%.1f\", $load / ($read > 0 ? $read : 1)}") (the target is for Load alone, below)"
echo "qzapp build of menus.xml: $(ms "$menus_build") ms ($(ms "$build_menus") - $(ms "$build_plain")); xmllint --noout: $(ms "$lint") ms; ratio $(awk "BEGIN{printf \"%.1f\", $menus_build / ($lint > 0 ? $lint : 1)}") (target 4)"
if command -v valgrind >/dev/null 2>&1 && command -v callgrind_annotate >/dev/null 2>&1; then
  instructions() { # out-file command...: the instructions callgrind counts (of the toggled function when asked)
    local out="$1"; shift
    valgrind --tool=callgrind --callgrind-out-file="$out" "$@" >/dev/null 2>&1
    callgrind_annotate "$out" 2>/dev/null | awk '/PROGRAM TOTALS/ && !done { gsub(",", "", $1); print $1; done = 1 }'
  }
  all_ir=$(instructions cg.all "$QZAPP" menus "$STRUCTURE")
  load_ir=$(instructions cg.load --toggle-collect='VMenuList::Load*' "$QZAPP" menus "$STRUCTURE")
  read_ir=$(instructions cg.read sqlite3 "$STRUCTURE" "select f3 from t2 where f1 in (1111576954, 1296387665, 1279869505)")
  echo "instructions: VMenuList::Load ${load_ir} of qzapp menus' ${all_ir}; sqlite3 reading the rows ${read_ir}; ratio $(awk "BEGIN{printf \"%.1f\", $load_ir / $read_ir}")"
  echo "VMenuList::Load's share of the wall: $(awk "BEGIN{printf \"%.1f\", $load * $load_ir / $all_ir / 1000}") ms; against sqlite3's $(ms "$read") ms: ratio $(awk "BEGIN{printf \"%.1f\", $load * $load_ir / $all_ir / ($read > 0 ? $read : 1)}") (target 5)"
fi
