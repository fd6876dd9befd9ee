# Sourced by the benchmarks that compare with PostgreSQL over TLS: start_postgres_tls [OPTIONS]
# starts a temporary cluster in $WORK/pg (its socket and log in $WORK/sock) with a
# self-signed certificate, on a free loopback port, and sets PGCONN (sslmode=require);
# stop_postgres_tls stops it. $PGBIN names PostgreSQL's programs.
start_postgres_tls() {
  mkdir -p "$WORK/pg" "$WORK/sock"
  chown postgres "$WORK/pg" "$WORK/sock"
  runuser -u postgres -- "$PGBIN/initdb" -D "$WORK/pg" -A trust >/dev/null
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 1 -subj /CN=localhost \
    -keyout "$WORK/pg/server.key" -out "$WORK/pg/server.crt" 2>/dev/null
  chown postgres "$WORK/pg/server.key" "$WORK/pg/server.crt"
  chmod 600 "$WORK/pg/server.key"
  PGPORT="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')"
  runuser -u postgres -- "$PGBIN/pg_ctl" -D "$WORK/pg" -l "$WORK/sock/pg.log" -w \
    -o "-p $PGPORT -k $WORK/sock -c listen_addresses=127.0.0.1 -c ssl=on $*" start >/dev/null
  PGCONN="host=127.0.0.1 port=$PGPORT dbname=postgres user=postgres sslmode=require"
}

stop_postgres_tls() {
  runuser -u postgres -- "$PGBIN/pg_ctl" -D "$WORK/pg" -m immediate stop >/dev/null 2>&1 || true
}
