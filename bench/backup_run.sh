#!/usr/bin/env bash
# Full backups and restores of an application against SQLite's own backup with tar and gzip,
# each pair in one hyperfine run, on the shop example whose data file is filled to SIZE_MB
# mebibytes:
#   qzapp backup run, compression 0, against sqlite3 DATA ".backup snap.db" then tar cf of the
#     structure and snap.db (within 1.5x); compression 1 against the same through gzip -1
#     (within 1.5x);
#   qzapp restore of the compression-1 archive against tar xzf of the gzip one (within 1.5x);
#   qzapp journal list of a journal of OPERATIONS operations against sqlite3 -csv selecting as
#     many rows to /dev/null (within 3x).
#   bench/backup_run.sh [QZAPP]      (default: build/tools/qzapp; SIZE_MB=1024, RUNS=3,
#                                     OPERATIONS=1000000)
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${BUILD_DIR:-$ROOT/build}"
QZAPP="${1:-$BUILD/tools/qzapp}"
SIZE_MB="${SIZE_MB:-1024}"
RUNS="${RUNS:-3}"
OPERATIONS="${OPERATIONS:-1000000}"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT

"$QZAPP" build "$ROOT/examples/shop" "$WORK/out" >/dev/null
APP="$WORK/out/Shop.qzbase"
COLLATION="$BUILD/src/platform/engine/extension/libqzcollation.so" # the collation of its text indexes
rows=$(( SIZE_MB * 1048576 / 200 ))
sqlite3 -cmd ".load $COLLATION" "$APP/Shop.QzD" \
  "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c LIMIT $rows)
   INSERT INTO t1(f1, f2, f3, f5) SELECT i, 'customer ' || i, substr(hex(randomblob(90)), 1, 60 + abs(random()) % 120), i % 7 FROM c;
   PRAGMA wal_checkpoint(TRUNCATE);" >/dev/null
echo "data file: $(du -m "$APP/Shop.QzD" | cut -f1) MiB"

cd "$WORK"
settings() { "$QZAPP" backup settings "$APP/Shop.QzB" --set compression="$1" --set set_number=1 --save >/dev/null; }
settings 0
hyperfine --runs "$RUNS" --export-json b0.json \
  "$QZAPP backup run $APP/Shop.QzB" \
  "sqlite3 $APP/Shop.QzD '.backup snap.db' && tar cf s0.tar -C $APP Shop.QzB -C $WORK snap.db" >/dev/null
settings 1
hyperfine --runs "$RUNS" --export-json b1.json \
  "$QZAPP backup run $APP/Shop.QzB" \
  "sqlite3 $APP/Shop.QzD '.backup snap.db' && tar cf - -C $APP Shop.QzB -C $WORK snap.db | gzip -1 > s1.tar.gz" >/dev/null
archive="$(ls -t "$APP"/Shop\[*\].QZBK | head -1)"
hyperfine --runs "$RUNS" --export-json r1.json --prepare "rm -rf R T; mkdir T" \
  "$QZAPP restore '$archive' R" \
  "tar xzf s1.tar.gz -C T" >/dev/null

# A journal of OPERATIONS creations, and as many rows for sqlite3 to read.
python3 - "$APP/Shop.QzD" "$WORK/big.journal" "$OPERATIONS" <<'PY'
import sqlite3, struct, sys, uuid
db = sqlite3.connect(sys.argv[1])
data = db.execute("select value from qz_info where key = 'uuid'").fetchone()
data_uuid = data[0].hex().upper() if data else uuid.uuid4().hex.upper()
table = db.execute("select uuid from qz_tables where number = 1").fetchone()[0]
with open(sys.argv[2], "wb") as out:
    out.write(b"QZJOURNAL 1\ndata_uuid " + data_uuid.encode() + b"\n")
    for n in range(1, int(sys.argv[3]) + 1):
        name = b"customer %d" % n
        body = bytes([0xA2]) + struct.pack(">QI", 1735689600000 + n, 7) + b"\x03ann" + table + struct.pack(">I", n) + struct.pack(">I", 2) + b"\x02f1\x03" + struct.pack(">I", len(name)) + name + b"\x02f2\x01" + struct.pack(">q", n)
        out.write(b"op %d 1 %d\n" % (n, len(body)) + body + b"\n")
PY
hyperfine --runs "$RUNS" --export-json j.json \
  "$QZAPP journal list $APP/Shop.QzB $WORK/big.journal > /dev/null" \
  "sqlite3 -csv $APP/Shop.QzD 'select * from t1 limit $OPERATIONS' > /dev/null" >/dev/null

# qzapp's mean over the peer's, each pair against its target.
python3 - "$OPERATIONS" <<'PY'
import json, sys
pairs = [("b0.json", "backup run -c0 vs sqlite3 .backup + tar cf", 1.5),
         ("b1.json", "backup run -c1 vs sqlite3 .backup + tar | gzip -1", 1.5),
         ("r1.json", "restore vs tar xzf", 1.5),
         ("j.json", "journal list (%s ops) vs sqlite3 -csv" % sys.argv[1], 3)]
for name, label, target in pairs:
    ours, peer = (r["mean"] for r in json.load(open(name))["results"])
    print("%-58s qzapp %7.2f s  peer %7.2f s  %.2fx (target %sx)" % (label, ours, peer, ours / peer, target))
PY
