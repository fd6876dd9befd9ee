#!/usr/bin/env bash
# Start-up cost of a built application: a copy of qz beside "Resources/Info.plist" and
# "Database/Bench.QzC" with its data file, started RUNS times until its on-startup method has
# run (it writes one line and the run ends), against sqlite3 opening the same structure and
# data files and reading the first table's first row, RUNS times, in the same run. Target:
# within 10x of sqlite3. The wall times are the median of each; the split says where the
# built application's time goes: `qz --version` (loading the program) and the rest (finding
# and opening the database, the on-startup method, the quit).
#   bench/qz_built_startup.sh [QZ]      (default: build/src/qz; qzapp in build/tools)
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${BUILD_DIR:-$ROOT/build}"
QZ="${1:-$BUILD/src/qz}"
QZAPP="$BUILD/tools/qzapp"
RUNS="${RUNS:-50}"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
# shellcheck source=bench/lib/generated_structure.sh
source "$ROOT/bench/lib/generated_structure.sh"
export XDG_CONFIG_HOME="$WORK/config" XDG_STATE_HOME="$WORK/state" XDG_DATA_HOME="$WORK/data" HOME="$WORK/home"
mkdir -p "$HOME"

# A small application: ten tables of a few fields, an on-startup that writes one line.
mkdir -p "$WORK/src/database"
write_structure "$WORK/src/structure.xml" Bench 10 long alpha text real
echo 'event_log_write(1;"started")' > "$WORK/src/database/onStartup.qzm"
"$QZAPP" build "$WORK/src" "$WORK/out" >/dev/null
package="$WORK/out/Bench.qzbase"

# The built application: the runtime copied under the application's name.
app="$WORK/Built"
mkdir -p "$app/Database" "$app/Resources"
cp "$QZ" "$app/Bench"
cp "$package/Bench.QzB" "$app/Database/Bench.QzC"
cp "$package/Bench.QzD" "$app/Database/Bench.QzD"
cat > "$app/Resources/Info.plist" <<'PLIST'
<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>CFBundleName</key><string>Bench</string>
<key>CFBundleShortVersionString</key><string>1.0</string>
<key>com.Qz.BuildApp.LastDataPathLookup</key><string>InDbStruct</string>
</dict></plist>
PLIST
said="$("$app/Bench" 2>&1)" || { echo "the built application failed: $said" >&2; exit 1; }
[ "$said" = "started" ] || { echo "the on-startup method did not run: $said" >&2; exit 1; }

first_table=$(sqlite3 "$app/Database/Bench.QzD" "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY rowid LIMIT 1;")
[ -n "$first_table" ] || { echo "no table in the data file" >&2; exit 1; }
read_first_row() {
  sqlite3 "$app/Database/Bench.QzC" 'SELECT count(*) FROM sqlite_master;' &&
    sqlite3 "$app/Database/Bench.QzD" "SELECT * FROM \"$first_table\" LIMIT 1;"
}

median_ms() { # command...: the median wall milliseconds of RUNS runs
  local times=() r
  for ((r = 0; r < RUNS; r++)); do
    times+=("$(wall_us "$@")")
  done
  spread_ms "${times[@]}" | cut -d' ' -f2
}

reference=$(median_ms read_first_row)
built=$(median_ms "$app/Bench")
program=$(median_ms "$app/Bench" --version)
ratio=$(awk -v b="$built" -v r="$reference" 'BEGIN { printf "%.1f", (r > 0 ? b / r : 0) }')
rest=$(awk -v b="$built" -v p="$program" 'BEGIN { printf "%.1f", b - p }')
printf '%-44s %7s ms median (%s runs)\n' \
  "sqlite3 opening both files, first row" "$reference" "$RUNS" \
  "built application until its on-startup ran" "$built" "$RUNS" \
  "  of which loading the program (--version)" "$program" "$RUNS"
printf '%-44s %7s ms\n' "  of which the opening, on-startup and quit" "$rest"
printf '%-44s %7sx (target: within 10x)\n' "built application against sqlite3" "$ratio"
printf 'load average %s\n' "$(load_average)"
