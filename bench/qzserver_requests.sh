#!/usr/bin/env bash
# Requests and logins of qzserver over loopback TLS against PostgreSQL over TLS
# (sslmode=require), one run each:
# - request 52 (no operation) on 16 logged-in connections for 10 s (qzapp connect --bench)
#   against pgbench's `SELECT 1` script with 16 clients for 10 s. Target: at least 0.7 times
#   PostgreSQL's transactions per second.
# - 200 fresh logins, each a new `qzapp connect --request 52` (TCP, TLS, handshake, requests 13
#   and 14, then 52), against 200 runs of psql -c 'SELECT 1'. Target: within 1.5 times.
#   PostgreSQL's cluster trusts its users (no password checked) while qzserver checks each
#   login's password (bcrypt): a second line gives psql's logins with a password checked
#   (scram-sha-256), the same work as ours.
#   bench/qzserver_requests.sh [BUILD]      (default: build)
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
. "$ROOT/bench/postgres_tls.sh"
. "$ROOT/bench/lib/bench_server.sh"
BUILD="${1:-$ROOT/build}"
QZAPP="$BUILD/tools/qzapp"
QZSERVER="$BUILD/src/qzserver"
CONNECTIONS="${CONNECTIONS:-16}"
SECONDS_RUN="${SECONDS_RUN:-10}"
LOGINS="${LOGINS:-200}"
PGBIN="$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -1)"
WORK="$(mktemp -d /tmp/qzserver-bench.XXXXXX)"
chmod 755 "$WORK"
SERVER_PID=""
cleanup() {
  [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2>/dev/null || true
  stop_postgres_tls
  rm -rf "$WORK"
}
trap cleanup EXIT

# qzserver on a free port, one user.
"$QZAPP" build "$ROOT/examples/shop" "$WORK" >/dev/null
start_bench_server "$QZSERVER" "$WORK/Shop.qzbase/Shop.QzB" "$WORK"

# PostgreSQL in a temporary cluster with TLS.
start_postgres_tls -c max_connections=64
echo 'SELECT 1;' > "$WORK/select1.sql"

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
bench_request_rates

start=$(date +%s.%N)
for ((i = 0; i < LOGINS; i++)); do
  "$QZAPP" connect "$ADDRESS" --pin "$PIN" --user bench --password-file "$WORK/pw" --request 52 >/dev/null
done
qz_logins=$(python3 -c "import sys; print($(date +%s.%N) - $start)")
start=$(date +%s.%N)
for ((i = 0; i < LOGINS; i++)); do
  "$PGBIN/psql" "$PGCONN" -qAt -c 'SELECT 1' >/dev/null
done
pg_logins=$(python3 -c "import sys; print($(date +%s.%N) - $start)")

# The same logins with a password checked: a role whose TLS logins take scram-sha-256.
runuser -u postgres -- "$PGBIN/psql" -h "$WORK/sock" -p "$PGPORT" -d postgres -qAt \
  -c "SET password_encryption = 'scram-sha-256'; CREATE ROLE bench LOGIN PASSWORD 'secret'" >/dev/null
sed -i '1i hostssl all bench 127.0.0.1/32 scram-sha-256' "$WORK/pg/pg_hba.conf"
runuser -u postgres -- "$PGBIN/pg_ctl" -D "$WORK/pg" reload >/dev/null
sleep 0.5
start=$(date +%s.%N)
for ((i = 0; i < LOGINS; i++)); do
  PGPASSWORD=secret "$PGBIN/psql" "${PGCONN/user=postgres/user=bench}" -qAt -c 'SELECT 1' >/dev/null
done
pg_password_logins=$(python3 -c "import sys; print($(date +%s.%N) - $start)")
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"

python3 - "$QZ_RATE" "$PG_RATE" "$qz_logins" "$pg_logins" "$pg_password_logins" "$CONNECTIONS" "$SECONDS_RUN" "$LOGINS" <<'PY'
import sys
qz_rate, pg_rate, qz_logins, pg_logins, pg_password_logins = map(float, sys.argv[1:6])
connections, seconds, logins = sys.argv[6:9]
ratio = qz_rate / pg_rate
print(f"request 52, {connections} connections, {seconds} s: qzserver {qz_rate:.0f}/s, PostgreSQL SELECT 1 {pg_rate:.0f}/s: {ratio:.2f}x (target >= 0.70)")
logins_ratio = qz_logins / pg_logins
print(f"{logins} fresh logins: qzapp connect {qz_logins:.2f} s, psql {pg_logins:.2f} s: {logins_ratio:.2f}x (target <= 1.50)")
print(f"{logins} fresh logins with a password checked: qzapp connect {qz_logins:.2f} s, psql (scram-sha-256) {pg_password_logins:.2f} s: {qz_logins / pg_password_logins:.2f}x")
PY
