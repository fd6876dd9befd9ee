#!/usr/bin/env bash
# Records read through qzserver's engine requests over loopback TLS against PostgreSQL over
# TLS (sslmode=require), one run each (bench_remote_records measures the server's side):
# - 10,000 records read by number, one request each, against 10,000 EXECUTEs of a prepared
#   single-row SELECT in one psql session. Target: within 1.5 times psql; in-process beside.
# - a 10,000-record selection walked reading one field per record, against psql fetching
#   the 10,000 rows of one SELECT. Target: within 3 times psql and 10 times in-process.
# - the loads by number again through the client's remote database (the language's road).
#   bench/remote_records.sh [BUILD]      (default: build)
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
. "$ROOT/bench/postgres_tls.sh"
BUILD="${1:-$ROOT/build}"
PGBIN="$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -1)"
WORK="$(mktemp -d /tmp/remote-records-bench.XXXXXX)"
chmod 755 "$WORK"
cleanup() {
  stop_postgres_tls
  rm -rf "$WORK"
}
trap cleanup EXIT

start_postgres_tls
"$PGBIN/psql" "$PGCONN" -qAt -c "CREATE TABLE t (id integer PRIMARY KEY, name varchar(40)); INSERT INTO t SELECT i, 'name ' || i FROM generate_series(0, 9999) i;"
{
  echo "PREPARE one(integer) AS SELECT id, name FROM t WHERE id = \$1;"
  for ((i = 0; i < 10000; i++)); do echo "EXECUTE one($i);"; done
} > "$WORK/execute.sql"

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
start=$(date +%s.%N)
"$PGBIN/psql" "$PGCONN" -qAt -f "$WORK/execute.sql" >/dev/null
pg_execute=$(python3 -c "print(($(date +%s.%N) - $start) * 1000)")
start=$(date +%s.%N)
"$PGBIN/psql" "$PGCONN" -qAt -c "SELECT id, name FROM t ORDER BY id" >/dev/null
pg_select=$(python3 -c "print(($(date +%s.%N) - $start) * 1000)")
"$BUILD/bench/bench_remote_records" --benchmark_format=json 2>/dev/null > "$WORK/qz.json"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"

python3 - "$WORK/qz.json" "$pg_execute" "$pg_select" <<'PY'
import json, sys
runs = {b["name"].split("/")[0]: b["real_time"] for b in json.load(open(sys.argv[1]))["benchmarks"]}
pg_execute, pg_select = float(sys.argv[2]), float(sys.argv[3])
remote, local = runs["RemoteLoadByNumber"], runs["InProcessLoadByNumber"]
print(f"10,000 loads by number: remote {remote:.1f} ms, in-process {local:.1f} ms, psql 10,000 EXECUTEs {pg_execute:.1f} ms: {remote / pg_execute:.2f}x psql (target <= 1.5)")
through = runs["RemoteDatabaseLoadByNumber"]
print(f"  through the client's remote database (the language's road): {through:.1f} ms, {through / pg_execute:.2f}x psql")
walk, local_walk = runs["RemoteWalk"], runs["InProcessWalk"]
print(f"10,000-record walk: remote {walk:.1f} ms, in-process {local_walk:.1f} ms, psql one SELECT {pg_select:.1f} ms: {walk / pg_select:.2f}x psql (target <= 3), {walk / local_walk:.2f}x in-process (target <= 10)")
PY
