#!/usr/bin/env bash
# The SOAP client of a method run by qzlang against a php-cli SoapClient loop: 1,000 calls of
# an Add of PHP's SoapServer under nginx and php-fpm on 127.0.0.1, one connection kept, one
# run of each. Target: at least 0.7 times the loop's calls per second (qzlang's own start, an
# empty method's run, left out).
#   bench/soap_client.sh [QZLANG]      (default: build/tools/qzlang)
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
. "$ROOT/bench/lib/php_fpm.sh"
QZLANG="${1:-${BUILD_DIR:-$ROOT/build}/tools/qzlang}"
CALLS="${CALLS:-1000}"
for tool in nginx php-fpm8.2 php curl; do
  command -v "$tool" >/dev/null || { echo "soap_client.sh: $tool is missing (./build.sh deps installs it)"; exit 1; }
done
php -r 'exit(class_exists("SoapClient") ? 0 : 1);' || { echo "soap_client.sh: php-soap is missing"; exit 1; }

WORK="$(mktemp -d "${TMPDIR:-/tmp}/qz-bench-soap-client.XXXXXX")"
chmod 755 "$WORK"
PIDS=()
cleanup() {
  for pid in "${PIDS[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
  for pid in "${PIDS[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$WORK"
}
trap cleanup EXIT
ms() { # command...: wall milliseconds of one run
  local start end
  start=$(date +%s%N)
  "$@" >"$WORK/last.out" 2>&1
  end=$(date +%s%N)
  echo $(( (end - start) / 1000000 ))
}

mkdir -p "$WORK/php"
cat > "$WORK/php/soap.php" <<'PHP'
<?php
function Add($a, $b) { return $a + $b; }
$server = new SoapServer(null, ["uri" => "urn:test"]);
$server->addFunction("Add");
$server->handle();
PHP
chmod -R a+rX "$WORK/php"
start_php_fpm "$WORK"
PORT="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()')"
start_soap_nginx "$WORK" "$PORT"
URL="http://127.0.0.1:$PORT/soap.php"
for _ in $(seq 100); do curl -s -o /dev/null "$URL" && break; sleep 0.1; done

# The loop of each side, checked once to add.
cat > "$WORK/loop.php" <<'PHP'
<?php
$client = new SoapClient(null, ["location" => $argv[1], "uri" => "urn:test"]);
$sum = 0;
for ($i = 0; $i < (int)$argv[2]; $i++)
  $sum += $client->__soapCall("Add", [2, 3]);
echo $sum, "\n";
PHP
cat > "$WORK/loop.qz" <<'QZ'
$sum:=0
For ($i;1;value_to_number($2))
  $a:=2
  $b:=3
  soap_client_parameter_set("a";$a)
  soap_client_parameter_set("b";$b)
  soap_client_call($1;"urn:test#Add";"Add";"urn:test";*)
  $r:=0
  soap_client_result_get($r)
  $sum:=$sum+$r
End for
event_log_write(1;"sum "+value_to_text($sum))
QZ
echo '$x:=1' > "$WORK/empty.qz"

START=$(ms "$QZLANG" run "$WORK/empty.qz")
theirs=$(ms php "$WORK/loop.php" "$URL" "$CALLS")
grep -q "^$((CALLS * 5))$" "$WORK/last.out" || { echo "soap_client.sh: the php loop did not add"; cat "$WORK/last.out"; exit 1; }
ours=$(ms "$QZLANG" run "$WORK/loop.qz" "$URL" "$CALLS")
grep -q "sum $((CALLS * 5))" "$WORK/last.out" || { echo "soap_client.sh: the method did not add"; cat "$WORK/last.out"; exit 1; }
awk -v n="$CALLS" -v a="$ours" -v b="$theirs" -v s="$START" 'BEGIN {
  net = a - s
  printf "%d calls of Add: qzlang %d ms (%d net of its %d ms start), php-cli SoapClient %d ms\n", n, a, net, s, b
  printf "calls per second: qzlang %.0f, php %.0f: %.2f times (target >= 0.7)\n", n * 1000 / net, n * 1000 / b, b / net
}'
