#!/usr/bin/env bash
# A remote administrator's poll of the server's monitor (request 84 over loopback TLS) on a
# server running 1,000 language processes, 100 of which spend CPU time between two ticks of
# the monitor: the monitor ticks every second and each poll, a second apart, carries one
# tick's changes (`qzapp monitor --bench`). Against it, nginx serving a static JSON file of the same size over
# loopback TLS to one curl that fetches it as many times on one kept-alive connection (each
# transfer's time_total), one transfer a second as the polls go (each exchange then wakes
# idle processors). Beside it, the same request sent again at once after each poll against
# the transfers back to back. Both servers on one CPU, both clients on another. Target: the median poll within 1.5 times the median paced transfer.
#   bench/monitor_poll.sh [BUILD]      (default: build; POLLS=30, SERVER_CPU=4, CLIENT_CPU=5)
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
. "$ROOT/bench/lib/tls_nginx.sh"
BUILD="${1:-$ROOT/build}"
QZAPP="$BUILD/tools/qzapp"
QZSERVER="$BUILD/src/qzserver"
POLLS="${POLLS:-30}"
SERVER_CPU="${SERVER_CPU:-4}"
CLIENT_CPU="${CLIENT_CPU:-5}"
WORK="$(mktemp -d /tmp/monitor-poll-bench.XXXXXX)"
chmod 755 "$WORK"
SERVER_PID=""
NGINX_PID=""
cleanup() {
  [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2>/dev/null && wait "$SERVER_PID" 2>/dev/null || true
  [ -n "$NGINX_PID" ] && kill "$NGINX_PID" 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

# The shop, its server start-up running 900 processes that sleep and 100 that work a little
# every half second.
cp -r "$ROOT/examples/shop" "$WORK/shop"
printf '// Waits until it is killed\nWhile (1=1)\n\tprocess_delay(process_current;216000)\nEnd while\n' > "$WORK/shop/methods/Looper.qzm"
printf '// Counts a while every half second until it is killed\nWhile (1=1)\n\t$x:=0\n\tFor ($i;1;3000)\n\t\t$x:=$x+1\n\tEnd for\n\tprocess_delay(process_current;30)\nEnd while\n' > "$WORK/shop/methods/Spinner.qzm"
printf 'For ($i;1;900)\n\t$p:=process_start("Looper";0;"Looper "+value_to_text($i))\nEnd for\nFor ($i;1;100)\n\t$p:=process_start("Spinner";0;"Spinner "+value_to_text($i))\nEnd for\n' > "$WORK/shop/database/onServerStartup.qzm"
"$QZAPP" build "$WORK/shop" "$WORK" >/dev/null
htpasswd -bcB "$WORK/users" ann secret 2>/dev/null
htpasswd -bB "$WORK/users" bob other 2>/dev/null
chmod 600 "$WORK/users"
echo other > "$WORK/bob.pw"
taskset -c "$SERVER_CPU" "$QZSERVER" "$WORK/Shop.qzbase/Shop.QzB" --listen 127.0.0.1:0 --users "$WORK/users" >"$WORK/server.out" 2>"$WORK/server.err" &
SERVER_PID=$!
for _ in $(seq 300); do grep -q '^certificate' "$WORK/server.out" 2>/dev/null && break; sleep 0.1; done
PORT="$(sed -n 's/^listening on 127.0.0.1://p' "$WORK/server.out")"
PIN="$(awk '/^certificate sha256/ {print $3}' "$WORK/server.out")"
[ -n "$PORT" ] || { echo "qzserver did not start"; cat "$WORK/server.err"; exit 1; }
# The processes run once the start-up method has started them all.
sleep 3

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
qz="$(taskset -c "$CLIENT_CPU" "$QZAPP" monitor "127.0.0.1:$PORT" --pin "$PIN" --user bob --password-file "$WORK/bob.pw" --bench "$POLLS")" || { echo "qzapp monitor --bench failed: $qz"; tail -5 "$WORK/server.err"; exit 1; }
echo "qzapp monitor --bench: $qz"
BYTES="$(python3 -c 'import json,sys; print(json.loads(sys.argv[1])["packet_bytes"])' "$qz")"
PROCESSES="$(python3 -c 'import json,sys; print(json.loads(sys.argv[1])["processes"])' "$qz")"

# nginx over TLS serving a JSON file of the packet's size (the processes' figures as text).
python3 - "$WORK/figures.json" "$BYTES" <<'PY'
import json, sys
path, size = sys.argv[1], int(sys.argv[2])
rows, i = [], 0
while len(json.dumps(rows)) < size:
	i += 1
	rows.append({"id": i, "cpu_ms": 1000 + i, "activity": i % 100})
text = json.dumps(rows)[:size]
open(path, "w").write(text)
PY
start_tls_nginx "$WORK" "$SERVER_CPU" figures.json
URLS=()
for ((i = 0; i <= POLLS; i++)); do URLS+=(-o /dev/null "https://127.0.0.1:$NGINX_PORT/figures.json"); done
taskset -c "$CLIENT_CPU" curl -sk --rate 1/s -w '%{time_total}\n' "${URLS[@]}" > "$WORK/curl.times"
taskset -c "$CLIENT_CPU" curl -sk -w '%{time_total}\n' "${URLS[@]}" > "$WORK/curl.hot"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"

python3 - "$qz" "$WORK/curl.times" "$POLLS" "$PROCESSES" "$WORK/curl.hot" <<'PY'
import json, statistics, sys
qz = json.loads(sys.argv[1])
# The first transfer pays the connection and the handshake; the polls ran on an open one.
def median_of(path):
	return statistics.median([float(t) * 1e6 for t in open(path).read().split()][1:])
median = median_of(sys.argv[2])
hot = median_of(sys.argv[5])
ratio = qz["median_us"] / median
print(f"{sys.argv[4]} processes listed, median changes packet {qz['packet_bytes']} bytes (full {qz['full_bytes']}), {sys.argv[3]} polls")
print(f"the same request again at once {qz['again_us']:.0f} us, nginx + curl median transfer back to back {hot:.0f} us: {qz['again_us'] / hot:.2f}x")
print(f"median poll {qz['median_us']:.0f} us, nginx + curl median transfer one a second {median:.0f} us: {ratio:.2f}x (target <= 1.50)")
PY
