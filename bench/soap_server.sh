#!/usr/bin/env bash
# The SOAP server against PHP's SoapServer under nginx and php-fpm, with wrk posting one
# envelope (bench/soap_post.lua; -t2 -c16 -d10s --latency), on loopback ports:
#   - an RPC Add of two integers: target at least 0.5 times php-soap's requests per second and
#     a 99th-percentile latency at most 3 times its;
#   - an answer holding a 10,000-element text array: target a mean latency at most 2 times
#     php-soap's.
# Both servers answer the same envelopes; one run of each. The servers are started here and
# stopped when the script ends.
#   bench/soap_server.sh [QZAPP]      (default: build/tools/qzapp)
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
. "$ROOT/bench/lib/php_fpm.sh"
QZAPP="${1:-${BUILD_DIR:-$ROOT/build}/tools/qzapp}"
DURATION="${DURATION:-10s}"
for tool in wrk nginx php-fpm8.2 curl; do
  command -v "$tool" >/dev/null || { echo "soap_server.sh: $tool is missing (./build.sh deps installs it)"; exit 1; }
done
php -r 'exit(class_exists("SoapServer") ? 0 : 1);' || { echo "soap_server.sh: php-soap is missing"; exit 1; }

WORK="$(mktemp -d "${TMPDIR:-/tmp}/qz-bench-soap.XXXXXX")"
chmod 755 "$WORK"
PIDS=()
cleanup() {
  for pid in "${PIDS[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
  for pid in "${PIDS[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$WORK"
}
trap cleanup EXIT
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()'; }

# The application: the SOAP fixture and a method answering 10,000 texts.
cp -r "$ROOT/tests/fixtures/soap/service" "$WORK/service"
cat > "$WORK/service/methods/Many.qzm" <<'QZM'
soap_declaration(aMany;34;2;"items")
array_declare_text(aMany;10000)
For ($i;1;10000)
  aMany{$i}:="item "+value_to_text($i)
End for
QZM
sed -i 's|</base>|  <method name="Many" published_soap="true"/>\n</base>|' "$WORK/service/structure.xml"
"$QZAPP" build "$WORK/service" "$WORK/out" >/dev/null
"$QZAPP" serve "$WORK/out/Service.qzbase/Service.QzB" --listen 127.0.0.1:0 > "$WORK/serve.out" 2> "$WORK/serve.err" &
PIDS+=($!)
for _ in $(seq 100); do grep -q "^listening on" "$WORK/serve.out" 2>/dev/null && break; sleep 0.1; done
QZ_PORT="$(sed -n 's/^listening on .*:\([0-9]*\)$/\1/p' "$WORK/serve.out")"
[ -n "$QZ_PORT" ] || { echo "soap_server.sh: qzapp serve did not start"; cat "$WORK/serve.out" "$WORK/serve.err"; exit 1; }

# The peer: the same two functions in PHP's SoapServer without WSDL.
mkdir -p "$WORK/php"
cat > "$WORK/php/soap.php" <<'PHP'
<?php
function Add($a, $b) { return $a + $b; }
function Many() { $items = []; for ($i = 1; $i <= 10000; $i++) $items[] = "item " . $i; return $items; }
$server = new SoapServer(null, ["uri" => "urn:test"]);
$server->addFunction(["Add", "Many"]);
$server->handle();
PHP
chmod -R a+rX "$WORK/php"
start_php_fpm "$WORK"
NGINX_PORT="$(free_port)"
start_soap_nginx "$WORK" "$NGINX_PORT"

envelope() {
  printf '<?xml version="1.0" encoding="UTF-8"?><e:Envelope xmlns:e="http://schemas.xmlsoap.org/soap/envelope/" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" xmlns:xsd="http://www.w3.org/2001/XMLSchema"><e:Body><m:%s xmlns:m="urn:test">%s</m:%s></e:Body></e:Envelope>' "$1" "$2" "$1"
}
envelope Add '<Qz_arg1 xsi:type="xsd:int">2</Qz_arg1><Qz_arg2 xsi:type="xsd:int">3</Qz_arg2>' > "$WORK/add.xml"
envelope Many '' > "$WORK/many.xml"
post() { curl -s --max-time 10 -H 'Content-Type: text/xml; charset=utf-8' -H "SOAPAction: \"A_WebService#$2\"" --data-binary "@$WORK/$3" "$1"; }
for _ in $(seq 100); do curl -s -o /dev/null "http://127.0.0.1:$NGINX_PORT/soap.php" && break; sleep 0.1; done
# Both answer both calls: 5, and the 10,000th item.
for url in "http://127.0.0.1:$QZ_PORT/qzsoap" "http://127.0.0.1:$NGINX_PORT/soap.php"; do
  post "$url" Add add.xml | grep -q '>5</' || { echo "soap_server.sh: $url does not add"; post "$url" Add add.xml; exit 1; }
  post "$url" Many many.xml | grep -q '>item 10000</' || { echo "soap_server.sh: $url does not answer the 10,000 items"; exit 1; }
done

# Requests per second, mean and 99th-percentile latency in milliseconds of one wrk run.
measure() {
  SOAP_BODY="$WORK/$2" SOAP_ACTION="\"A_WebService#$3\"" wrk -t2 -c16 -d"$DURATION" --latency -s "$ROOT/bench/soap_post.lua" "$1" > "$WORK/wrk.out"
  local errors
  errors="$(awk '/Non-2xx|Socket errors/ { print }' "$WORK/wrk.out")"
  [ -z "$errors" ] || echo "  ($1: $errors)" >&2
  awk 'function ms(v) { if (v ~ /us$/) { sub(/us$/, "", v); return v / 1000 } if (v ~ /ms$/) { sub(/ms$/, "", v); return v } if (v ~ /s$/) { sub(/s$/, "", v); return v * 1000 } return v }
    /^Requests\/sec:/ { rps = $2 } $1 == "Latency" && $2 ~ /^[0-9]/ { mean = ms($2) } $1 == "99%" { p99 = ms($2) }
    END { print rps, mean, p99 }' "$WORK/wrk.out"
}

read -r php_rps php_mean php_p99 <<< "$(measure "http://127.0.0.1:$NGINX_PORT/soap.php" add.xml Add)"
read -r qz_rps qz_mean qz_p99 <<< "$(measure "http://127.0.0.1:$QZ_PORT/qzsoap" add.xml Add)"
read -r phpmany_rps phpmany_mean phpmany_p99 <<< "$(measure "http://127.0.0.1:$NGINX_PORT/soap.php" many.xml Many)"
read -r qzmany_rps qzmany_mean qzmany_p99 <<< "$(measure "http://127.0.0.1:$QZ_PORT/qzsoap" many.xml Many)"

printf '%-40s %12s %10s %10s\n' "" "requests/s" "mean ms" "p99 ms"
printf '%-40s %12s %10s %10s\n' "php-soap, Add" "$php_rps" "$php_mean" "$php_p99" \
  "qzapp serve, Add" "$qz_rps" "$qz_mean" "$qz_p99" \
  "php-soap, 10,000 texts" "$phpmany_rps" "$phpmany_mean" "$phpmany_p99" \
  "qzapp serve, 10,000 texts" "$qzmany_rps" "$qzmany_mean" "$qzmany_p99"
awk -v q="$qz_rps" -v p="$php_rps" -v qp="$qz_p99" -v pp="$php_p99" -v qm="$qzmany_mean" -v pm="$phpmany_mean" 'BEGIN {
  printf "Add: %.2f times the requests per second of php-soap (target >= 0.5), p99 %.2f times (target <= 3)\n", q / p, qp / pp
  printf "10,000 texts: mean latency %.2f times php-soap'"'"'s (target <= 2)\n", qm / pm
}'
