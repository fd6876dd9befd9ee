#!/usr/bin/env bash
# Request 52 of qzserver over the older transport against PostgreSQL over TLS
# (sslmode=require), one run each: a server whose application sets
# "use_legacy_network_layer", 16 logged-in sessions multiplexed on one TLS connection of one
# client (qzapp connect --legacy --bench 52) for 10 s, against pgbench's `SELECT 1` with 16
# clients for 10 s. Target: at least 0.5 times PostgreSQL's transactions per second. Like with
# like: the client's sessions run from JOBS threads and pgbench's from as many (-j), 1 unless
# set, pgbench's default.
#   bench/legacy_requests.sh [BUILD]      (default: build)
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
. "$ROOT/bench/postgres_tls.sh"
. "$ROOT/bench/lib/bench_server.sh"
BUILD="${1:-$ROOT/build}"
QZAPP="$BUILD/tools/qzapp"
QZSERVER="$BUILD/src/qzserver"
CONNECTIONS="${CONNECTIONS:-16}"
SECONDS_RUN="${SECONDS_RUN:-10}"
JOBS="${JOBS:-1}"
PG_JOBS="$JOBS"
PGBIN="$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -1)"
WORK="$(mktemp -d /tmp/legacy-bench.XXXXXX)"
chmod 755 "$WORK"
SERVER_PID=""
cleanup() {
  [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2>/dev/null || true
  stop_postgres_tls
  rm -rf "$WORK"
}
trap cleanup EXIT

# The shop with the older transport's setting, served on a free port to one user.
cp -r "$ROOT/examples/shop" "$WORK/src"
rm -f "$WORK/src/expected.txt"
echo '<preferences><com.qz><server><network><options use_legacy_network_layer="true"/></network></server></com.qz></preferences>' > "$WORK/src/settings.QzSettings"
"$QZAPP" build "$WORK/src" "$WORK" >/dev/null
start_bench_server "$QZSERVER" "$WORK/Shop.qzbase/Shop.QzB" "$WORK"

start_postgres_tls -c max_connections=64
echo 'SELECT 1;' > "$WORK/select1.sql"

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
bench_request_rates --legacy --jobs "$JOBS"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"

python3 - "$QZ_RATE" "$PG_RATE" "$CONNECTIONS" "$SECONDS_RUN" "$JOBS" <<'PY'
import sys
qz_rate, pg_rate = map(float, sys.argv[1:3])
connections, seconds, jobs = sys.argv[3:6]
print(f"request 52 over the older transport, {connections} sessions on one connection from {jobs} thread(s), {seconds} s: qzserver {qz_rate:.0f}/s, PostgreSQL SELECT 1 (-j {jobs}) {pg_rate:.0f}/s: {qz_rate / pg_rate:.2f}x (target >= 0.50)")
PY
