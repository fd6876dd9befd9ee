#!/usr/bin/env bash
# The data tools on a data file of SIZE_MB mebibytes ("Base": People with an index on Name,
# Orders with an index on Number), each pair in one hyperfine run:
#   qzapp verify-data (records and indexes) against sqlite3 DATA 'PRAGMA integrity_check' (within 2x);
#   qzapp compact, the exchange included, against sqlite3 DATA "VACUUM INTO 'copy.db'" (within 1.3x).
#   bench/data_tools.sh [QZAPP QZDATA COLLATION]   (default: the build's; SIZE_MB=1024, RUNS=3)
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${BUILD_DIR:-$ROOT/build}"
QZAPP="${1:-$BUILD/tools/qzapp}"
QZDATA="${2:-$BUILD/tools/qzdata}"
COLLATION="${3:-$BUILD/src/platform/engine/extension/libqzcollation.so}"
SIZE_MB="${SIZE_MB:-1024}"
RUNS="${RUNS:-3}"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
export QZ_SHARE_DIR="$ROOT/share"

cat > "$WORK/base.json" <<'JSON'
{ "tables": [
  { "name": "People", "fields": [ { "name": "Name", "kind": "alpha", "length": 40, "indexed": true }, { "name": "Age", "kind": "long" } ] },
  { "name": "Orders", "fields": [ { "name": "Number", "kind": "long", "indexed": true }, { "name": "Amount", "kind": "real" }, { "name": "Note", "kind": "text" } ] } ] }
JSON
"$QZDATA" create "$WORK/db" "$WORK/base.json"
# Some 52 bytes a row with its index entries, half the rows in each table.
rows=$(( SIZE_MB * 1048576 / 105 ))
sqlite3 -cmd ".load $COLLATION" "$WORK/db/data.qzd" "
  PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;
  WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < $rows - 1)
  INSERT INTO t1(rec, f1, f2) SELECT i, 'Person ' || (i * 7919 % $rows), i % 90 FROM n;
  WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < $rows - 1)
  INSERT INTO t2(rec, f1, f2, f3) SELECT i, i, i * 1.5, 'order note ' || i FROM n;
  PRAGMA journal_mode=DELETE;"
cp "$WORK/db/data.qzd" "$WORK/original.qzd"
ls -l "$WORK/db/data.qzd"
mkdir -p "$WORK/A"

hyperfine --runs "$RUNS" --export-markdown "$WORK/verify.md" \
  -n "qzapp verify-data" "'$QZAPP' verify-data '$WORK/db/structure.qzs' '$WORK/db/data.qzd' --objects 12" \
  -n "sqlite3 integrity_check" "sqlite3 -cmd '.load $COLLATION' '$WORK/db/data.qzd' 'PRAGMA integrity_check'"
hyperfine --runs "$RUNS" --export-markdown "$WORK/compact.md" \
  --prepare "cp '$WORK/original.qzd' '$WORK/db/data.qzd'; rm -rf '$WORK/A'/* '$WORK/copy.db'; sync" \
  -n "qzapp compact" "'$QZAPP' compact '$WORK/db/structure.qzs' '$WORK/db/data.qzd' --archive '$WORK/A'" \
  -n "sqlite3 VACUUM INTO" "sqlite3 -cmd '.load $COLLATION' '$WORK/db/data.qzd' \"VACUUM INTO '$WORK/copy.db'\""
cat "$WORK/verify.md" "$WORK/compact.md"
