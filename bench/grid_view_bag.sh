#!/usr/bin/env bash
# qzform grid load then --save of a generated list box "view" bag of COLUMNS columns (each with
# a data source, a font, a format, background colours, a header and a footer with their
# variables and fonts), against xmllint --format of the same file, best of RUNS runs each
# (200 columns; within 3x).
#   bench/grid_view_bag.sh [QZFORM]      (default: build/tools/qzform)
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${BUILD_DIR:-$ROOT/build}"
QZFORM="${1:-$BUILD/tools/qzform}"
COLUMNS="${COLUMNS:-200}"
RUNS="${RUNS:-15}"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT

python3 - "$WORK/view.xml" "$COLUMNS" <<'PY'
import sys
path, count = sys.argv[1], int(sys.argv[2])
with open(path, "w") as out:
    out.write('<?xml version="1.0" encoding="UTF-8"?>\n<view bag_version="1" row_height="22">\n')
    for i in range(count):
        out.write(f'''  <column object_name="Column{i}" width="{80 + i % 50}" min_width="20">
    <datasource kind="0"><array value_kind="{1 + i % 3}"><variable name="arr{i}"/></array></datasource>
    <sizing/>
    <display format_kind="1">
      <format numeric="###,##0.{'0' * (i % 3)}" date="{1 + i % 4}" true_string="Yes" false_string="No"/>
      <font name="Helvetica" size="{9 + i % 5}" face="{i % 8}" horizontal_alignment="{i % 4}"><dynColor isqzcolor="false" color="{4278190080 + i}"/></font>
      <back_color><even_ulmo isqzcolor="true" color="4294967291"/><odd_ulmo isqzcolor="false" color="{4294967040 - i}"/></back_color>
    </display>
    <enterability entry_filter="&amp;9"/>
    <language script="{i}" script_flags="0101"/>
    <header object_name="Header{i}" title="Title {i}"><variable name="&lt;&gt;hdr{i}"/><font name="Arial" size="11" face="2"><dynColor isqzcolor="true" color="4294967295"/></font></header>
    <footer object_name="Footer{i}" footercontent="{i % 4}"><variable name="$foot{i}"/><display><font name="Arial" size="10" face="1"><dynColor isqzcolor="true" color="4294967295"/></font></display></footer>
  </column>
''')
    out.write('  <grid><h_grid_ulmo visible="true" isqzcolor="false" color="4289374890"/></grid>\n</view>\n')
PY

best() { # command...: the best of RUNS runs in microseconds
  local min=0 start end t
  for _ in $(seq "$RUNS"); do
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s%N)
    t=$(( (end - start) / 1000 ))
    if [ "$min" -eq 0 ] || [ "$t" -lt "$min" ]; then min=$t; fi
  done
  echo "$min"
}

"$QZFORM" grid load "$WORK/view.xml" --save "$WORK/out.xml" >/dev/null
saved=$(grep -c "<column " "$WORK/out.xml")
ours=$(best "$QZFORM" grid load "$WORK/view.xml" --save "$WORK/out.xml")
theirs=$(best xmllint --format --output "$WORK/formatted.xml" "$WORK/view.xml")
awk -v a="$ours" -v b="$theirs" -v n="$COLUMNS" -v s="$saved" 'BEGIN {
  r = b > 0 ? a / b : 0
  printf "grid load --save of %d columns (%d saved)  %8.2f ms  against xmllint --format %8.2f ms  %.2fx (target 3x) %s\n", n, s, a / 1000, b / 1000, r, (r <= 3 && s == n ? "ok" : "SLOWER") }'
