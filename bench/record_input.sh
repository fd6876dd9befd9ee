#!/usr/bin/env bash
# Customers entered headless by `qzform run --table Customers --add` scripts (Name and Email
# typed, Tab, a click on OK; the form's methods run), one record input a script, every script
# in one qzform run (the application opened once, as a session of entry does), against sqlite3
# inserting the same rows, one transaction each, into a copy of the data file with the same
# journal mode. Target: within 10x.
#   bench/record_input.sh [QZFORM]      (default: build/tools/qzform; qzapp beside it)
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${BUILD_DIR:-$ROOT/build}"
QZFORM="${1:-$BUILD/tools/qzform}"
QZAPP="$(dirname "$QZFORM")/qzapp"
COUNT="${COUNT:-1000}"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT

"$QZAPP" build "$ROOT/tests/fixtures/forminput" "$WORK/out" >/dev/null
APP="$WORK/out/Input.qzbase/Input.QzB"
DATA="$WORK/out/Input.qzbase/Input.QzD"
cp "$DATA" "$WORK/copy.QzD"
MODE="$(sqlite3 "$DATA" 'pragma journal_mode')"

for i in $(seq "$COUNT"); do
  printf '[{"text":"Customer %d"},{"key":"Tab"},{"text":"c%d@example.com"},{"click":"OK"}]' "$i" "$i" >"$WORK/s$i.json"
done
start=$(date +%s.%N)
"$QZFORM" run --app "$APP" --table Customers --add Forms/Customer.json $(for i in $(seq "$COUNT"); do echo "$WORK/s$i.json"; done) >"$WORK/runs.txt"
ours=$(echo "$(date +%s.%N) - $start" | bc)
rows="$(sqlite3 "$DATA" 'select count(*) from t1')"
[ "$rows" -eq "$COUNT" ] || { echo "only $rows rows were saved"; exit 1; }
accepted="$(grep -c '"endingAction":"accept"' "$WORK/runs.txt" || true)"
[ "$accepted" -eq "$COUNT" ] || { echo "only $accepted runs accepted"; exit 1; }

{
  echo "pragma journal_mode=$MODE;"
  for i in $(seq "$COUNT"); do
    echo "begin; insert into t1 (f2, f3) values ('Customer $i', 'c$i@example.com'); commit;"
  done
} >"$WORK/inserts.sql"
start=$(date +%s.%N)
sqlite3 "$WORK/copy.QzD" <"$WORK/inserts.sql" >/dev/null
theirs=$(echo "$(date +%s.%N) - $start" | bc)
printf 'record input: %d customers in %.2f s (qzform run), sqlite3 %.2f s: %.1fx (target 10x)\n' "$COUNT" "$ours" "$theirs" "$(echo "$ours / $theirs" | bc -l)"
