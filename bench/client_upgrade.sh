#!/usr/bin/env bash
# A client's upgrade from its server over loopback TLS, one hyperfine run each:
# - a headless qz of build 9 opening a qzserver of build 5 whose "UpgradeQzClient" folder offers
#   a signed archive of a client of SIZE_MB mebibytes (half text, half random bytes): the run
#   downloads it with its signature, checks it, expands it and starts its updater, then quits;
# - against the same work by hand: curl of the archive and its signature from nginx over TLS,
#   openssl pkeyutl -verify of the signature, tar -x of a tar of the same tree.
#   Target: within 2 times.
#   bench/client_upgrade.sh [BUILD]      (default: build; SIZE_MB=50, RUNS=5)
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${1:-$ROOT/build}"
QZAPP="$BUILD/tools/qzapp"
QZSERVER="$BUILD/src/qzserver"
QZ="$BUILD/src/qz"
SIZE_MB="${SIZE_MB:-50}"
RUNS="${RUNS:-5}"
WORK="$(mktemp -d /tmp/client-upgrade-bench.XXXXXX)"
SERVER_PID=""
NGINX_PID=""
cleanup() {
  [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2>/dev/null || true
  [ -n "$NGINX_PID" ] && kill "$NGINX_PID" 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

plist() { # KEY=VALUE... as an Info.plist; VALUE true is <true/>, digits an integer
  printf '<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0"><dict>'
  for pair in "$@"; do
    key="${pair%%=*}"; value="${pair#*=}"
    if [ "$value" = true ]; then printf '<key>%s</key><true/>' "$key"
    elif [[ "$value" =~ ^[0-9]+$ ]]; then printf '<key>%s</key><integer>%s</integer>' "$key" "$value"
    else printf '<key>%s</key><string>%s</string>' "$key" "$value"; fi
  done
  printf '</dict></plist>\n'
}
place() { # PROGRAM FOLDER KEY=VALUE...: the program in a folder of its own with its build
  local program="$1" folder="$2"; shift 2
  mkdir -p "$folder/Resources"
  ln "$program" "$folder/$(basename "$program")" 2>/dev/null || cp "$program" "$folder/"
  plist "$@" > "$folder/Resources/Info.plist"
}

# The new client and its archive, signed.
mkdir -p "$WORK/tree/Resources" "$WORK/tree/lib"
python3 - "$WORK/tree" "$SIZE_MB" <<'PY'
import os, random, sys
random.seed(1)
half = int(sys.argv[2]) * 1048576 // 2
words = "order invoice customer total line amount date shipped returned paid".split()
with open(os.path.join(sys.argv[1], "lib", "notes.txt"), "w") as f:
    written = 0
    while written < half:
        line = " ".join(random.choice(words) for _ in range(12)) + "\n"
        f.write(line)
        written += len(line)
for n in range(10):
    with open(os.path.join(sys.argv[1], "lib", f"part{n}.bin"), "wb") as f:
        f.write(os.urandom(half // 10))
PY
plist BuildCurrentVers=5 > "$WORK/tree/Resources/Info.plist"
mkdir -p "$WORK/server/UpgradeQzClient"
OFFERED="$WORK/server/UpgradeQzClient"
"$QZAPP" archive create "$OFFERED/Client.QzBK" --base "$WORK/tree" "$WORK/tree/lib" "$WORK/tree/Resources" >/dev/null
openssl genpkey -algorithm ed25519 -out "$WORK/publisher.pem" 2>/dev/null
openssl pkey -in "$WORK/publisher.pem" -pubout -out "$WORK/publisher.pub"
openssl pkeyutl -sign -rawin -inkey "$WORK/publisher.pem" -in "$OFFERED/Client.QzBK" -out "$OFFERED/Client.QzBK.sig"
echo '{"winUpdate": "Client.QzBK"}' > "$OFFERED/info.json"
tar -cf "$OFFERED/Client.tar" -C "$WORK/tree" lib Resources
openssl pkeyutl -sign -rawin -inkey "$WORK/publisher.pem" -in "$OFFERED/Client.tar" -out "$OFFERED/Client.tar.sig"

# qzserver of build 5 (range 3 to 7) on a free port.
"$QZAPP" build "$ROOT/examples/shop" "$WORK" >/dev/null
htpasswd -bcB "$WORK/users" ann secret 2>/dev/null
chmod 600 "$WORK/users"
place "$QZSERVER" "$WORK/server" BuildCurrentVers=5 BuildRangeVersMin=3 BuildRangeVersMax=7 BuildHardLink=Shop-7F3A
"$WORK/server/qzserver" "$WORK/Shop.qzbase/Shop.QzB" --listen 127.0.0.1:0 --users "$WORK/users" >"$WORK/server.out" 2>"$WORK/server.err" &
SERVER_PID=$!
for _ in $(seq 100); do grep -q '^certificate' "$WORK/server.out" 2>/dev/null && break; sleep 0.1; done
PORT="$(sed -n 's/^listening on 127.0.0.1://p' "$WORK/server.out")"
PIN="$(awk '/^certificate sha256/ {print $3}' "$WORK/server.out")"

# The client of build 9 with the publisher's key and an updater that only starts.
CLIENT="$WORK/client/app"
place "$QZ" "$CLIENT" BuildCurrentVers=9 BuildHardLink=Shop-7F3A NoQueryForUpgrade=true "UpgradePublicKey=$(cat "$WORK/publisher.pub")"
mkdir -p "$CLIENT/Resources/Updater/Contents"
plist UpdaterInternalRevision=r7 > "$CLIENT/Resources/Updater/Contents/Info.plist"
printf '#!/bin/sh\nexit 0\n' > "$CLIENT/Resources/Updater/Updater.exe"
chmod 750 "$CLIENT/Resources/Updater/Updater.exe"
cat > "$WORK/client/Shop.QzLink" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<database_shortcut is_remote="true" server_path="127.0.0.1:$PORT" server_database_name="Shop" user_name="ann" password="secret" server_certificate_sha256="$PIN"/>
XML
mkdir -p "$WORK/client/state" "$WORK/client/config" "$WORK/client/cache"
cat > "$WORK/upgrade.sh" <<SH
#!/bin/sh
env -u QZ_DISPLAY XDG_STATE_HOME="$WORK/client/state" XDG_CONFIG_HOME="$WORK/client/config" XDG_CACHE_HOME="$WORK/client/cache" \
  "$CLIENT/qz" "$WORK/client/Shop.QzLink" >/dev/null 2>"$WORK/client/err" || true
test -f "$WORK/client/"'\$'*Client/"Client PC/lib/notes.txt"
SH
chmod +x "$WORK/upgrade.sh"
"$WORK/upgrade.sh" || { echo "the upgrade did not expand the client:"; cat "$WORK/client/err"; exit 1; }

# nginx over TLS on the same folder (its workers read it as another user).
chmod 755 "$WORK" "$WORK/server" "$OFFERED"
chmod 644 "$OFFERED"/*
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 1 -subj /CN=localhost \
  -keyout "$WORK/nginx.key" -out "$WORK/nginx.crt" 2>/dev/null
NGINX_PORT="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')"
mkdir -p "$WORK/nginx"
cat > "$WORK/nginx/nginx.conf" <<CONF
daemon off;
worker_processes 1;
pid $WORK/nginx/nginx.pid;
error_log $WORK/nginx/error.log;
events { worker_connections 64; }
http {
  access_log off;
  client_body_temp_path $WORK/nginx; proxy_temp_path $WORK/nginx; fastcgi_temp_path $WORK/nginx; uwsgi_temp_path $WORK/nginx; scgi_temp_path $WORK/nginx;
  server {
    listen 127.0.0.1:$NGINX_PORT ssl;
    ssl_certificate $WORK/nginx.crt;
    ssl_certificate_key $WORK/nginx.key;
    ssl_protocols TLSv1.3;
    root $OFFERED;
  }
}
CONF
nginx -c "$WORK/nginx/nginx.conf" -e "$WORK/nginx/error.log" &
NGINX_PID=$!
for _ in $(seq 50); do curl -s --cacert "$WORK/nginx.crt" -o /dev/null "https://localhost:$NGINX_PORT/info.json" --resolve "localhost:$NGINX_PORT:127.0.0.1" && break; sleep 0.1; done
cat > "$WORK/byhand.sh" <<SH
#!/bin/sh
set -e
rm -rf "$WORK/byhand" && mkdir -p "$WORK/byhand/out"
curl -sf --cacert "$WORK/nginx.crt" --resolve "localhost:$NGINX_PORT:127.0.0.1" -o "$WORK/byhand/info.json" "https://localhost:$NGINX_PORT/info.json"
curl -sf --cacert "$WORK/nginx.crt" --resolve "localhost:$NGINX_PORT:127.0.0.1" -o "$WORK/byhand/Client.tar.sig" "https://localhost:$NGINX_PORT/Client.tar.sig"
curl -sf --cacert "$WORK/nginx.crt" --resolve "localhost:$NGINX_PORT:127.0.0.1" -o "$WORK/byhand/Client.tar" "https://localhost:$NGINX_PORT/Client.tar"
openssl pkeyutl -verify -rawin -pubin -inkey "$WORK/publisher.pub" -in "$WORK/byhand/Client.tar" -sigfile "$WORK/byhand/Client.tar.sig" >/dev/null
tar -xf "$WORK/byhand/Client.tar" -C "$WORK/byhand/out"
SH
chmod +x "$WORK/byhand.sh"
"$WORK/byhand.sh"

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
hyperfine -N --warmup 1 --runs "$RUNS" --export-json "$WORK/times.json" "$WORK/upgrade.sh" "$WORK/byhand.sh" >/dev/null
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
python3 - "$WORK/times.json" "$SIZE_MB" "$(stat -c %s "$OFFERED/Client.QzBK")" <<'PY'
import json, sys
results = json.load(open(sys.argv[1]))["results"]
qz, peer = (r["mean"] for r in results)
print(f"client upgrade of {sys.argv[2]} MiB (archive {int(sys.argv[3]) / 1048576:.1f} MiB): qz {qz:.2f} s, curl + openssl + tar {peer:.2f} s: {qz / peer:.2f}x (target <= 2.00)")
PY
