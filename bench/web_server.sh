#!/usr/bin/env bash
# Requests per second of qzapp serve against nginx, with wrk (-t2 -c64 -d10s --latency), on
# loopback ports:
#   - a 4 KiB static file over kept connections: target at least 0.5 times nginx's requests per
#     second, and a 99th-percentile latency at most 3 times nginx's;
#   - "/qzaction/Hello" answering 12 bytes through web_text_send, against an echo of 12 bytes
#     by PHP through nginx and php-fpm, 16 connections each keeping its session's cookie: target
#     at least 0.3 times its requests per second;
#   - "/qzaction/Counter", a session's counter, 16 connections each keeping the cookie of its
#     own session (bench/web_session.lua, -t16 -c16), against a PHP session counter through
#     nginx and php-fpm: target at least 0.5 times its requests per second, p99 at most 3 times;
#   - new TLS connections per second (openssl s_time -new) on the HTTPS port, against nginx
#     with the same certificate and key: target at least 0.7 times.
# One run of each. The servers are started here and stopped when the script ends.
#   bench/web_server.sh [QZAPP]      (default: build/tools/qzapp)
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
QZAPP="${1:-${BUILD_DIR:-$ROOT/build}/tools/qzapp}"
DURATION="${DURATION:-10s}"
for tool in wrk nginx php-fpm8.2 curl openssl; do
  command -v "$tool" >/dev/null || { echo "web_server.sh: $tool is missing (./build.sh deps installs it)"; exit 1; }
done

WORK="$(mktemp -d "${TMPDIR:-/tmp}/qz-bench-web.XXXXXX")"
# nginx's workers and php-fpm's children may run as another user: they read the folder.
chmod 755 "$WORK"
PIDS=()
cleanup() {
  for pid in "${PIDS[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
  for pid in "${PIDS[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$WORK"
}
trap cleanup EXIT

# A free loopback port, chosen by the system.
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()'; }
wait_for() { for _ in $(seq 100); do curl -s -o /dev/null "$1" && return 0; sleep 0.1; done; echo "web_server.sh: $1 does not answer"; exit 1; }

# The application: the web fixture, its Hello answering 12 bytes, and a 4 KiB file.
cp -r "$ROOT/tests/fixtures/web/site" "$WORK/site"
printf 'web_text_send("Hello world!")\n' > "$WORK/site/methods/Hello.qzm"
"$QZAPP" build "$WORK/site" "$WORK/out" >/dev/null
WEB="$WORK/out/Site.qzbase/WebFolder"
cp -r "$WORK/site/WebFolder" "$WEB"
head -c 4096 /dev/zero | tr '\0' 'x' > "$WEB/file4k.txt"
printf '<?php echo "Hello world!";\n' > "$WEB/echo.php"
printf '<?php session_start(); $_SESSION["n"] = ($_SESSION["n"] ?? 0) + 1; echo $_SESSION["n"];\n' > "$WEB/counter.php"
# The certificate and key of both HTTPS servers (an RSA key of 2048 bits, as sites use), and
# DH parameters so that no parameter task runs during the measures.
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 \
  -keyout "$WORK/out/Site.qzbase/key.pem" -out "$WORK/out/Site.qzbase/cert.pem" 2>/dev/null
openssl genpkey -genparam -algorithm DH -pkeyopt group:ffdhe2048 -out "$WORK/out/Site.qzbase/dhparams.pem" 2>/dev/null
chmod -R a+rX "$WORK/out"
mkdir -p "$WORK/sessions" && chmod 777 "$WORK/sessions"

"$QZAPP" serve "$WORK/out/Site.qzbase/Site.QzB" --listen 127.0.0.1:0 --https-port 0 > "$WORK/serve.out" 2> "$WORK/serve.err" &
PIDS+=($!)
for _ in $(seq 100); do grep -q "listening (https) on" "$WORK/serve.out" 2>/dev/null && break; sleep 0.1; done
QZ_PORT="$(sed -n 's/^listening on .*:\([0-9]*\)$/\1/p' "$WORK/serve.out")"
QZ_TLS_PORT="$(sed -n 's/^listening (https) on .*:\([0-9]*\)$/\1/p' "$WORK/serve.out")"
[ -n "$QZ_PORT" ] && [ -n "$QZ_TLS_PORT" ] || { echo "web_server.sh: qzapp serve did not start"; cat "$WORK/serve.out" "$WORK/serve.err"; exit 1; }

cat > "$WORK/php-fpm.conf" <<CONF
[global]
error_log = $WORK/php-fpm.log
daemonize = no
[bench]
listen = $WORK/php-fpm.sock
listen.mode = 0666
pm = static
pm.max_children = 4
php_value[session.save_path] = $WORK/sessions
CONF
php-fpm8.2 -R -F -y "$WORK/php-fpm.conf" -p "$WORK" &
PIDS+=($!)
NGINX_PORT="$(free_port)"
NGINX_TLS_PORT="$(free_port)"
sed -e "s|@WORK@|$WORK|g" -e "s|@PORT@|$NGINX_PORT|g" -e "s|@TLSPORT@|$NGINX_TLS_PORT|g" -e "s|@ROOT@|$WEB|g" "$ROOT/bench/web_nginx.conf" > "$WORK/nginx.conf"
nginx -c "$WORK/nginx.conf" -p "$WORK" -e "$WORK/nginx-error.log" &
PIDS+=($!)
wait_for "http://127.0.0.1:$QZ_PORT/file4k.txt"
wait_for "http://127.0.0.1:$NGINX_PORT/file4k.txt"
wait_for "http://127.0.0.1:$NGINX_PORT/echo.php"
[ "$(curl -s "http://127.0.0.1:$QZ_PORT/qzaction/Hello")" = "Hello world!" ] || { echo "web_server.sh: /qzaction/Hello does not answer"; exit 1; }
[ "$(curl -s "http://127.0.0.1:$NGINX_PORT/echo.php")" = "Hello world!" ] || { echo "web_server.sh: echo.php does not answer"; exit 1; }
# Both counters count within one session.
for url in "http://127.0.0.1:$QZ_PORT/qzaction/Counter" "http://127.0.0.1:$NGINX_PORT/counter.php"; do
  rm -f "$WORK/jar"
  curl -s -c "$WORK/jar" -b "$WORK/jar" "$url" > /dev/null
  [ "$(curl -s -c "$WORK/jar" -b "$WORK/jar" "$url")" = "2" ] || { echo "web_server.sh: $url does not count within a session"; exit 1; }
done

# Requests per second and the 99th percentile in milliseconds of one wrk run (further wrk
# arguments after the URL).
measure() {
  local url="$1"
  shift
  local options=("$@")
  [ ${#options[@]} -gt 0 ] || options=(-t2 -c64)
  wrk "${options[@]}" -d"$DURATION" --latency "$url" > "$WORK/wrk.out"
  local rps p99
  rps="$(awk '/^Requests\/sec:/ { print $2 }' "$WORK/wrk.out")"
  p99="$(awk '$1 == "99%" { v = $2; if (v ~ /us$/) { sub(/us$/, "", v); v /= 1000 } else if (v ~ /ms$/) { sub(/ms$/, "", v) } else if (v ~ /s$/) { sub(/s$/, "", v); v *= 1000 } print v }' "$WORK/wrk.out")"
  local errors
  errors="$(awk '/Non-2xx|Socket errors/ { print }' "$WORK/wrk.out")"
  [ -z "$errors" ] || echo "  ($url: $errors)" >&2
  echo "$rps $p99"
}

read -r nginx_rps nginx_p99 <<< "$(measure "http://127.0.0.1:$NGINX_PORT/file4k.txt")"
read -r qz_rps qz_p99 <<< "$(measure "http://127.0.0.1:$QZ_PORT/file4k.txt")"
# Methods run in the session of their client: each connection keeps its own.
read -r php_rps php_p99 <<< "$(measure "http://127.0.0.1:$NGINX_PORT/echo.php" -t16 -c16 -s "$ROOT/bench/web_session.lua")"
read -r action_rps action_p99 <<< "$(measure "http://127.0.0.1:$QZ_PORT/qzaction/Hello" -t16 -c16 -s "$ROOT/bench/web_session.lua")"
read -r phpcount_rps phpcount_p99 <<< "$(measure "http://127.0.0.1:$NGINX_PORT/counter.php" -t16 -c16 -s "$ROOT/bench/web_session.lua")"
read -r counter_rps counter_p99 <<< "$(measure "http://127.0.0.1:$QZ_PORT/qzaction/Counter" -t16 -c16 -s "$ROOT/bench/web_session.lua")"

# New TLS connections per second of one s_time run (full handshakes, nothing requested).
handshakes() {
  local seconds="${DURATION%s}"
  openssl s_time -connect "127.0.0.1:$1" -new -time "$seconds" 2>/dev/null |
    awk '/connections in .* real seconds/ { for (i = 1; i <= NF; i++) if ($i == "real") { print $1 / $(i - 1); exit } }'
}
nginx_tls="$(handshakes "$NGINX_TLS_PORT")"
qz_tls="$(handshakes "$QZ_TLS_PORT")"

printf '%-44s %12s %10s\n' "" "requests/s" "p99 ms"
printf '%-44s %12s %10s\n' "nginx, 4 KiB file" "$nginx_rps" "$nginx_p99" \
  "qzapp serve, 4 KiB file" "$qz_rps" "$qz_p99" \
  "nginx + php-fpm, echo of 12 bytes (16 conn.)" "$php_rps" "$php_p99" \
  "qzapp serve, /qzaction/Hello (12 bytes)" "$action_rps" "$action_p99" \
  "nginx + php-fpm, session counter (16 sessions)" "$phpcount_rps" "$phpcount_p99" \
  "qzapp serve, /qzaction/Counter (16 sessions)" "$counter_rps" "$counter_p99"
printf '%-44s %12s\n' "nginx, new TLS connections/s" "$nginx_tls" "qzapp serve, new TLS connections/s" "$qz_tls"
awk -v q="$qz_rps" -v n="$nginx_rps" -v qp="$qz_p99" -v np="$nginx_p99" -v a="$action_rps" -v p="$php_rps" \
  -v c="$counter_rps" -v pc="$phpcount_rps" -v cp="$counter_p99" -v pcp="$phpcount_p99" -v qt="$qz_tls" -v nt="$nginx_tls" 'BEGIN {
  printf "static file: %.2f times the requests per second of nginx (target >= 0.5), p99 %.2f times (target <= 3)\n", q / n, qp / np
  printf "/qzaction/Hello: %.2f times the requests per second of php-fpm (target >= 0.3)\n", a / p
  printf "/qzaction/Counter: %.2f times the requests per second of a PHP session counter (target >= 0.5), p99 %.2f times (target <= 3)\n", c / pc, cp / pcp
  printf "new TLS connections: %.2f times nginx (target >= 0.7)\n", qt / nt
}'
