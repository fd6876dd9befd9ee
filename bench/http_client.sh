#!/usr/bin/env bash
# The HTTP client of methods run by qzlang against curl, nginx serving on 127.0.0.1, each pair
# in one run:
#   1,000 GETs of a 10 KB file with the star marker by one method, against curl fetching the
#   same 1,000 URLs in one invocation (target: within 1.5x);
#   8 processes of 200 GETs each at once, against curl --parallel --parallel-max 8 on the same
#   1,600 URLs (1.5x);
#   one 100 MB download into a BLOB, against curl -o /dev/null (1.3x).
#   bench/http_client.sh [QZLANG]      (default: build/tools/qzlang; qzapp beside it)
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${BUILD_DIR:-$ROOT/build}"
QZLANG="${1:-$BUILD/tools/qzlang}"
WORK="$(mktemp -d)"
NGINX_PID=""
cleanup() {
  [ -n "$NGINX_PID" ] && kill "$NGINX_PID" 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

ms() { # command...: wall milliseconds of one run
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s%N)
  echo $(( (end - start) / 1000000 ))
}

# name, ours, theirs, target ratio; "net" leaves out qzlang's own start (an empty method's run).
report() {
  awk -v n="$1" -v a="$2" -v b="$3" -v t="$4" -v s="$START" 'BEGIN {
    r = b > 0 ? a / b : 0
    net = b > 0 ? (a - s) / b : 0
    printf "%-24s qzlang %6d ms  curl %6d ms  ratio %.2f, net of the start %.2f (target %.1f) %s\n", n, a, b, r, net, t, (net <= t ? "ok" : "SLOWER") }'
}

PORT=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
mkdir -p "$WORK/www" "$WORK/logs"
head -c 10240 /dev/urandom > "$WORK/www/f10k"
head -c 104857600 /dev/zero > "$WORK/www/f100m"
cat > "$WORK/nginx.conf" <<CONF
daemon off;
worker_processes 2;
pid $WORK/nginx.pid;
error_log $WORK/logs/error.log;
events { worker_connections 256; }
http {
  access_log off;
  keepalive_requests 100000;
  client_body_temp_path $WORK/tmp;
  proxy_temp_path $WORK/tmp;
  fastcgi_temp_path $WORK/tmp;
  uwsgi_temp_path $WORK/tmp;
  scgi_temp_path $WORK/tmp;
  server { listen 127.0.0.1:$PORT; root $WORK/www; }
}
CONF
mkdir -p "$WORK/tmp"
nginx -c "$WORK/nginx.conf" -p "$WORK" </dev/null >"$WORK/logs/nginx.out" 2>&1 &
NGINX_PID=$!
for _ in $(seq 1 100); do curl -sf -o /dev/null "http://127.0.0.1:$PORT/f10k" && break; sleep 0.1; done
URL="http://127.0.0.1:$PORT"
echo '$x:=1' > "$WORK/empty.qz"
START=$(ms "$QZLANG" run "$WORK/empty.qz")
echo "qzlang start: $START ms"

# 1. One method, 1,000 GETs on one kept connection.
cat > "$WORK/serial.qz" <<'QZ'
variable_declare_blob($b)
For ($i;1;1000)
$s:=http_get_send($1+"/f10k";$b;*)
End for
QZ
for i in $(seq 1 1000); do printf -- '-o\n/dev/null\n%s/f10k\n' "$URL"; done > "$WORK/serial.args"
ours=$(ms "$QZLANG" run "$WORK/serial.qz" "$URL")
theirs=$(ms xargs -d '\n' -a "$WORK/serial.args" curl -s)
report "1,000 GETs, one process" "$ours" "$theirs" 1.5

# 2. Eight processes of 200 GETs each, methods of the shop example built by qzapp.
QZAPP="$(dirname "$QZLANG")/qzapp"
mkdir -p "$WORK/app"
cp -R "$ROOT/examples/shop" "$WORK/app/src"
cat > "$WORK/app/src/methods/Getter.qzm" <<QZ
variable_declare_blob(\$b)
For (\$i;1;200)
\$s:=http_get_send("$URL/f10k";\$b;*)
End for
<>done:=<>done+1
QZ
cat > "$WORK/app/src/methods/Parallel.qzm" <<'QZ'
<>done:=0
For ($p;1;8)
$n:=process_start("Getter";0;"getter"+value_to_text($p))
End for
While (<>done<8)
process_delay(process_current;1)
End while
QZ
"$QZAPP" build "$WORK/app/src" "$WORK/app/out" >/dev/null
for i in $(seq 1 1600); do printf -- '-o\n/dev/null\n%s/f10k\n' "$URL"; done > "$WORK/parallel.args"
ours=$(ms "$QZLANG" run --structure "$WORK/app/out/Shop.qzbase/Shop.QzB" Parallel)
theirs=$(ms xargs -d '\n' -a "$WORK/parallel.args" curl -s --parallel --parallel-max 8)
report "8 x 200 GETs at once" "$ours" "$theirs" 1.5

# 3. One 100 MB body into a BLOB.
cat > "$WORK/large.qz" <<'QZ'
variable_declare_blob($b)
$s:=http_get_send($1+"/f100m";$b)
QZ
ours=$(ms "$QZLANG" run "$WORK/large.qz" "$URL")
theirs=$(ms curl -s -o /dev/null "$URL/f100m")
report "100 MB into a BLOB" "$ours" "$theirs" 1.3
