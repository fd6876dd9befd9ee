#!/usr/bin/env bash
# Backup archives against tar and gzip on one folder of SIZE_MB mebibytes (a third text, a
# third an SQLite file, a third random bytes), each pair in one hyperfine run:
#   qzapp archive create --compression 1 against tar cf - DIR | gzip -1 (within 1.5x);
#   qzapp archive create --compression 2 against tar cf - DIR | gzip -9 (within 2x);
#   qzapp archive extract of the --compression 1 --redundancy 8 --interlacing 64 archive
#   against tar xzf of the gzip -1 one (within 2x).
#   bench/backup_archive.sh [QZAPP]      (default: build/tools/qzapp; SIZE_MB=1024, RUNS=3)
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${BUILD_DIR:-$ROOT/build}"
QZAPP="${1:-$BUILD/tools/qzapp}"
SIZE_MB="${SIZE_MB:-1024}"
RUNS="${RUNS:-3}"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
third=$(( SIZE_MB / 3 ))

mkdir -p "$WORK/src/text" "$WORK/src/db" "$WORK/src/random"
python3 - "$WORK/src/text/notes.txt" "$third" <<'PY'
import random, sys
random.seed(1)
words = "order invoice customer total line amount date shipped returned paid open closed item".split()
target = int(sys.argv[2]) * 1048576
with open(sys.argv[1], "w") as f:
    written = 0
    while written < target:
        line = " ".join(random.choice(words) for _ in range(12)) + " %d\n" % random.randrange(10**6)
        f.write(line)
        written += len(line)
PY
python3 - "$WORK/src/db/data.sqlite" "$third" <<'PY'
import random, sqlite3, sys
random.seed(2)
db = sqlite3.connect(sys.argv[1])
db.execute("create table t (id integer primary key, name text, amount real, note text)")
rows = int(sys.argv[2]) * 1048576 // 80
db.executemany("insert into t values (?, ?, ?, ?)", ((i, "name %d" % random.randrange(10**5), random.random() * 1000, "note " * random.randrange(1, 10)) for i in range(rows)))
db.commit()
PY
head -c "$(( third * 1048576 ))" /dev/urandom > "$WORK/src/random/bytes.bin"
echo "folder: $(du -sm "$WORK/src" | cut -f1) MiB"

ratio() { # json label target: qzapp's mean over the peer's
  python3 - "$1" "$2" "$3" <<'PY'
import json, sys
results = json.load(open(sys.argv[1]))["results"]
ours, peer = results[0]["mean"], results[1]["mean"]
print("%-58s qzapp %7.2f s  peer %7.2f s  %.2fx (target %sx)" % (sys.argv[2], ours, peer, ours / peer, sys.argv[3]))
PY
}

cd "$WORK"
hyperfine --runs "$RUNS" --export-json c1.json \
  "$QZAPP archive create c1.QZBK --base src --compression 1 src" \
  "tar cf - src | gzip -1 > g1.tar.gz" >/dev/null
hyperfine --runs "$RUNS" --export-json c2.json \
  "$QZAPP archive create c2.QZBK --base src --compression 2 src" \
  "tar cf - src | gzip -9 > g9.tar.gz" >/dev/null
"$QZAPP" archive create x.QZBK --base src --compression 1 --redundancy 8 --interlacing 64 src
hyperfine --runs "$RUNS" --export-json x.json --prepare "rm -rf out outg; mkdir out outg" \
  "$QZAPP archive extract x.QZBK out" \
  "tar xzf g1.tar.gz -C outg" >/dev/null
ratio c1.json "create --compression 1 vs tar | gzip -1" 1.5
ratio c2.json "create --compression 2 vs tar | gzip -9" 2
ratio x.json "extract (1, 8, 64) vs tar xzf" 2
echo "sizes: c1 $(du -m c1.QZBK | cut -f1) MiB, gzip -1 $(du -m g1.tar.gz | cut -f1) MiB, c2 $(du -m c2.QZBK | cut -f1) MiB, gzip -9 $(du -m g9.tar.gz | cut -f1) MiB"
rm -rf out && "$QZAPP" archive extract x.QZBK out
cmp src/random/bytes.bin out/random/bytes.bin && cmp src/db/data.sqlite out/db/data.sqlite && echo "extracted files equal their sources"
