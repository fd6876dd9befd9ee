# Sourced by the benches that measure qzserver: start_bench_server QZSERVER APP WORK serves the
# built application APP on a free loopback port to one user, "bench" (its password in
# WORK/pw), and returns once the server has told its certificate; it sets SERVER_PID,
# ADDRESS and PIN (the caller stops the server).
start_bench_server() {
  local qzserver="$1" app="$2" work="$3"
  htpasswd -bcB "$work/users" bench secret 2>/dev/null
  chmod 600 "$work/users"
  echo secret > "$work/pw"
  "$qzserver" "$app" --listen 127.0.0.1:0 --users "$work/users" >"$work/server.out" 2>"$work/server.err" &
  SERVER_PID=$!
  for _ in $(seq 100); do grep -q '^certificate' "$work/server.out" 2>/dev/null && break; sleep 0.1; done
  local port
  port="$(sed -n 's/^listening on 127.0.0.1://p' "$work/server.out")"
  PIN="$(awk '/^certificate sha256/ {print $3}' "$work/server.out")"
  ADDRESS="127.0.0.1:$port"
}

# bench_request_rates [CONNECT-OPTION...]: request 52 on CONNECTIONS logged-in sessions for
# SECONDS_RUN seconds (qzapp connect --bench, with the options given) and pgbench's `SELECT 1`
# with as many clients as long (PGBIN, PGCONN and WORK/select1.sql set), from PG_JOBS threads
# (pgbench's -j; one a client unless set); sets QZ_RATE and PG_RATE, each a rate a second.
bench_request_rates() {
  QZ_RATE="$("$QZAPP" connect "$ADDRESS" "$@" --pin "$PIN" --user bench --password-file "$WORK/pw" \
    --bench 52 --connections "$CONNECTIONS" --seconds "$SECONDS_RUN" | python3 -c 'import json,sys; print(json.load(sys.stdin)["per_second"])')"
  PG_RATE="$("$PGBIN/pgbench" -n -f "$WORK/select1.sql" -c "$CONNECTIONS" -j "${PG_JOBS:-$CONNECTIONS}" -T "$SECONDS_RUN" "$PGCONN" 2>/dev/null \
    | sed -n 's/^tps = \([0-9.]*\).*/\1/p' | head -1)"
}
