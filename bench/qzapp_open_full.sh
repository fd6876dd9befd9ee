#!/usr/bin/env bash
# Cost of the whole open sequence (`qzapp open --full`: structure, managers, data file,
# language root, menus, components, in process 1) on a generated application of TABLES tables
# of 10 fields and METHODS methods of 20 lines, against sqlite3 reading the catalogs and every
# resource row of both files. Target: under 150 ms and within 5x. Best of RUNS runs each.
#   bench/qzapp_open_full.sh [QZAPP]      (default: build/tools/qzapp)
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
QZAPP="${1:-${BUILD_DIR:-$ROOT/build}/tools/qzapp}"
TABLES="${TABLES:-200}"
METHODS="${METHODS:-2000}"
RUNS="${RUNS:-5}"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
# shellcheck source=bench/lib/generated_structure.sh
source "$ROOT/bench/lib/generated_structure.sh"

mkdir -p "$WORK/src/methods"
write_structure "$WORK/src/structure.xml" Bench "$TABLES" long alpha text real date boolean integer long8 blob picture
for ((m = 1; m <= METHODS; m++)); do
  {
    echo "// method $m"
    for ((l = 1; l <= 19; l++)); do
      echo "\$v$l:=\$1+$l"
    done
  } > "$WORK/src/methods/Method_$m.qzm"
done
"$QZAPP" build "$WORK/src" "$WORK/out" >/dev/null
APP="$WORK/out/Bench.qzbase"

best() { # command...: the best wall milliseconds (with a fraction) of RUNS runs
  local b="" start end t
  for ((r = 0; r < RUNS; r++)); do
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s%N)
    t=$(( (end - start) / 1000 ))
    if [ -z "$b" ] || [ "$t" -lt "$b" ]; then b=$t; fi
  done
  printf '%d.%03d' $((b / 1000)) $((b % 1000))
}

# Every table of a file that is not the catalog's holds its resource rows.
rows_of() { # file alias
  sqlite3 -readonly "$1" "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'qz\_%' ESCAPE '\\';" |
    while read -r table; do printf 'SELECT * FROM %s."%s"; ' "$2" "$table"; done
}
query="ATTACH '$APP/Bench.QzD' AS data; SELECT * FROM main.qz_tables; SELECT * FROM main.qz_fields; SELECT * FROM data.qz_tables; SELECT * FROM data.qz_fields; $(rows_of "$APP/Bench.QzB" main)"
reference=$(best sqlite3 -readonly "$APP/Bench.QzB" "$query")
opened=$(best "$QZAPP" open --full "$APP/Bench.QzB" "$APP/Bench.QzD")
printf '%-56s %10s ms\n' "sqlite3 (both catalogs, every resource row)" "$reference" \
  "qzapp open --full ($TABLES tables, $METHODS methods)" "$opened"
