#!/usr/bin/env bash
# The older transport's round trips against PostgreSQL over TLS (sslmode=require), one run
# each: 16 sessions multiplexed on one TLS connection, a 16-byte request and its answer at a
# time, for 10 s (bench_oldtransport_sessions), against pgbench's `SELECT 1` with 16 clients
# for 10 s. Target: at least 0.5 times PostgreSQL's transactions per second. The transport
# alone: no server request runs behind it (no client or server chooses this transport yet).
#   bench/oldtransport_sessions.sh [BUILD]      (default: build)
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
. "$ROOT/bench/postgres_tls.sh"
BUILD="${1:-$ROOT/build}"
SECONDS_RUN="${SECONDS_RUN:-10}"
PGBIN="$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -1)"
WORK="$(mktemp -d /tmp/oldtransport-bench.XXXXXX)"
chmod 755 "$WORK"
trap 'stop_postgres_tls; rm -rf "$WORK"' EXIT

start_postgres_tls -c max_connections=64
echo 'SELECT 1;' > "$WORK/select1.sql"
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
qz_rate="$(QZ_BENCH_SECONDS="$SECONDS_RUN" "$BUILD/bench/bench_oldtransport_sessions" --benchmark_format=json 2>/dev/null \
  | python3 -c 'import json,sys; print(round(json.load(sys.stdin)["benchmarks"][0]["per_second"]))')"
pg_rate="$("$PGBIN/pgbench" -n -f "$WORK/select1.sql" -c 16 -j 16 -T "$SECONDS_RUN" "$PGCONN" 2>/dev/null \
  | sed -n 's/^tps = \([0-9.]*\).*/\1/p' | head -1)"
python3 - "$qz_rate" "$pg_rate" <<'PY'
import sys
qz, pg = float(sys.argv[1]), float(sys.argv[2])
print(f"older transport: {qz:.0f} round trips/s; pgbench SELECT 1: {pg:.0f} tps; ratio {qz / pg:.2f} (target >= 0.5)")
PY
