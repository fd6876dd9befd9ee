#!/usr/bin/env bash
# PHP calls of methods run by qzlang (php_script_run through the pooled php-cgi interpreters)
# against nginx with php-fpm serving the same script to wrk -t1 -c1, in one run:
#   1,000 calls of php_script_run on hello.php by one method: calls per second at least 0.7
#   times wrk's requests per second, p99 at most 2 times wrk's.
# The method times each call with system_tick_count (milliseconds), so its p99 is whole
# milliseconds; wrk's is finer.
#   bench/php_calls.sh [QZLANG]      (default: build/tools/qzlang)
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${BUILD_DIR:-$ROOT/build}"
QZLANG="${1:-$BUILD/tools/qzlang}"
WORK="$(mktemp -d)"
PIDS=()
cleanup() {
  for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  [ -n "${KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT

FPM="$(ls /usr/sbin/php-fpm* 2>/dev/null | head -1)"
[ -x "$FPM" ] || { echo "php-fpm is missing (build.sh bench_deps)"; exit 1; }
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
PORT=$(free_port)
FPM_PORT=$(free_port)
mkdir -p "$WORK/www" "$WORK/logs" "$WORK/tmp"
printf '<?php echo "hello";\n' > "$WORK/www/hello.php"

cat > "$WORK/fpm.conf" <<CONF
[global]
error_log = $WORK/logs/fpm.log
daemonize = no
[www]
user = $(id -un)
listen = 127.0.0.1:$FPM_PORT
pm = static
pm.max_children = 5
CONF
ROOT_FLAG=""
[ "$(id -u)" -eq 0 ] && ROOT_FLAG="-R"
"$FPM" -n $ROOT_FLAG -y "$WORK/fpm.conf" </dev/null >"$WORK/logs/fpm.out" 2>&1 &
PIDS+=($!)
cat > "$WORK/nginx.conf" <<CONF
daemon off;
worker_processes 1;
pid $WORK/nginx.pid;
error_log $WORK/logs/error.log;
events { worker_connections 256; }
http {
  access_log off;
  client_body_temp_path $WORK/tmp;
  proxy_temp_path $WORK/tmp;
  fastcgi_temp_path $WORK/tmp;
  uwsgi_temp_path $WORK/tmp;
  scgi_temp_path $WORK/tmp;
  upstream php { server 127.0.0.1:$FPM_PORT; keepalive 4; }
  server {
    listen 127.0.0.1:$PORT;
    root $WORK/www;
    location ~ \.php\$ {
      fastcgi_pass php;
      fastcgi_keep_conn on;
      fastcgi_param SCRIPT_FILENAME \$document_root\$fastcgi_script_name;
      fastcgi_param REQUEST_METHOD \$request_method;
    }
  }
}
CONF
nginx -c "$WORK/nginx.conf" -p "$WORK" </dev/null >"$WORK/logs/nginx.out" 2>&1 &
PIDS+=($!)
served=""
for _ in $(seq 1 100); do served="$(curl -sf "http://127.0.0.1:$PORT/hello.php" || true)"; [ "$served" = hello ] && break; sleep 0.1; done
[ "$served" = hello ] || { echo "nginx with php-fpm does not serve hello.php"; cat "$WORK/logs/fpm.out"; exit 1; }

# wrk: requests per second and the p99 in milliseconds.
wrk -t1 -c1 -d5s --latency "http://127.0.0.1:$PORT/hello.php" > "$WORK/wrk.txt"
theirs_rate=$(awk '/Requests\/sec/ {print $2}' "$WORK/wrk.txt")
theirs_p99=$(awk '$1 == "99%" { v = $2; if (v ~ /us$/) { sub(/us$/, "", v); v /= 1000 } else if (v ~ /ms$/) { sub(/ms$/, "", v) } else if (v ~ /s$/) { sub(/s$/, "", v); v *= 1000 } print v }' "$WORK/wrk.txt")

# One method: a first call starts the interpreters, then 1,000 timed calls.
cat > "$WORK/calls.qz" <<'QZ'
$ok:=php_script_run($1;"";$out)
array_declare_long($times;1000)
$failed:=0
$start:=system_tick_count
For ($i;1;1000)
$t:=system_tick_count
If (boolean_not(php_script_run($1;"";$out)))
$failed:=$failed+1
End if
$times{$i}:=system_tick_count-$t
End for
$total:=system_tick_count-$start
QZ
"$QZLANG" run "$WORK/calls.qz" "$WORK/www/hello.php" > "$WORK/ours.txt" 2>&1 || { cat "$WORK/ours.txt"; exit 1; }
total=$(awk -F= '$1 == "$total" {print $2}' "$WORK/ours.txt")
p99=$(awk -F= '$1 == "$times" { gsub(/[][]/, "", $2); n = split($2, t, ";"); for (i = 1; i <= n; i++) print t[i] }' "$WORK/ours.txt" | sort -n | sed -n 990p)
failed=$(awk -F= '$1 == "$failed" {print $2}' "$WORK/ours.txt")
awk -v total="$total" -v p99="$p99" -v failed="$failed" -v rate="$theirs_rate" -v tp99="$theirs_p99" 'BEGIN {
  ours = total > 0 ? 1000000 / total : 0
  printf "php_script_run x1000: %.0f calls/s, p99 %d ms (%d failed)\n", ours, p99, failed
  printf "nginx + php-fpm (wrk -t1 -c1): %.0f requests/s, p99 %.3f ms\n", rate, tp99
  printf "rate ratio %.2f (target >= 0.7) %s; p99 ratio %.2f (target <= 2) %s\n", ours / rate, (ours >= 0.7 * rate ? "ok" : "SLOWER"),
    (tp99 > 0 ? p99 / tp99 : 0), (p99 <= 2 * tp99 ? "ok" : "SLOWER")
}'
