#!/usr/bin/env bash
# One request's round trip over loopback TLS: request 52 (no operation) on a logged-in
# connection of an idle qzserver, sent from qzapp's own (cooperative) task, against nginx
# serving a 465-byte file over loopback TLS to curl on one kept-alive connection. Both paced
# two ways: back to back, and one a second (as the monitor polls: each exchange then wakes
# idle processors). Servers on one CPU, clients on another. Target: each median within 1.5
# times nginx + curl's paced the same way.
#   bench/request_latency.sh [BUILD]      (default: build; COUNT=30, SERVER_CPU=4, CLIENT_CPU=5)
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
. "$ROOT/bench/lib/tls_nginx.sh"
BUILD="${1:-$ROOT/build}"
QZAPP="$BUILD/tools/qzapp"
QZSERVER="$BUILD/src/qzserver"
COUNT="${COUNT:-30}"
SERVER_CPU="${SERVER_CPU:-4}"
CLIENT_CPU="${CLIENT_CPU:-5}"
WORK="$(mktemp -d /tmp/request-latency-bench.XXXXXX)"
chmod 755 "$WORK"
SERVER_PID=""
NGINX_PID=""
cleanup() {
  [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2>/dev/null && wait "$SERVER_PID" 2>/dev/null || true
  [ -n "$NGINX_PID" ] && kill "$NGINX_PID" 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

"$QZAPP" build "$ROOT/examples/shop" "$WORK" >/dev/null
htpasswd -bcB "$WORK/users" bench secret 2>/dev/null
chmod 600 "$WORK/users"
echo secret > "$WORK/pw"
taskset -c "$SERVER_CPU" "$QZSERVER" "$WORK/Shop.qzbase/Shop.QzB" --listen 127.0.0.1:0 --users "$WORK/users" >"$WORK/server.out" 2>"$WORK/server.err" &
SERVER_PID=$!
for _ in $(seq 300); do grep -q '^certificate' "$WORK/server.out" 2>/dev/null && break; sleep 0.1; done
PORT="$(sed -n 's/^listening on 127.0.0.1://p' "$WORK/server.out")"
PIN="$(awk '/^certificate sha256/ {print $3}' "$WORK/server.out")"
[ -n "$PORT" ] || { echo "qzserver did not start"; cat "$WORK/server.err"; exit 1; }

python3 -c 'import sys; open(sys.argv[1], "w").write("{\"x\":\"" + "0" * 457 + "\"}")' "$WORK/small.json"
start_tls_nginx "$WORK" "$SERVER_CPU" small.json
# One transfer more than counted: the first pays the connection and the handshake.
URLS=()
for ((i = 0; i <= COUNT; i++)); do URLS+=(-o /dev/null "https://127.0.0.1:$NGINX_PORT/small.json"); done

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
lines=()
for pause in 0 1000; do
  qz="$(taskset -c "$CLIENT_CPU" "$QZAPP" connect "127.0.0.1:$PORT" --pin "$PIN" --user bench --password-file "$WORK/pw" --bench 52 --latency "$COUNT" --pause "$pause")"
  if [ "$pause" = 0 ]; then rate=(); else rate=(--rate 1/s); fi
  taskset -c "$CLIENT_CPU" curl -sk "${rate[@]}" -w '%{time_total}\n' "${URLS[@]}" > "$WORK/curl.$pause"
  lines+=("$pause|$qz|$WORK/curl.$pause")
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"

python3 - "${lines[@]}" <<'PY'
import json, statistics, sys
for line in sys.argv[1:]:
	pause, qz, path = line.split("|")
	qz = json.loads(qz)
	times = [float(t) * 1e6 for t in open(path).read().split()][1:]
	peer = statistics.median(times)
	label = "back to back" if pause == "0" else "one a second"
	print(f"{label}: request 52 median {qz['median_us']:.0f} us (p90 {qz['p90_us']:.0f}), nginx + curl median {peer:.0f} us: {qz['median_us'] / peer:.2f}x (target <= 1.50)")
PY
