# Sourced by the benches that compare with nginx serving a static file over TLS:
# start_tls_nginx WORK CPU FILE runs nginx pinned to CPU on a free loopback port, serving
# WORK/FILE (kept-alive connections, a self-signed certificate), and returns once it answers;
# it sets NGINX_PORT and NGINX_PID (the caller stops it).
start_tls_nginx() {
  local work="$1" cpu="$2" file="$3"
  openssl req -x509 -newkey rsa:2048 -nodes -subj /CN=127.0.0.1 -keyout "$work/key.pem" -out "$work/cert.pem" -days 1 2>/dev/null
  NGINX_PORT="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')"
  mkdir -p "$work/logs"
  cat > "$work/nginx.conf" <<CONF
daemon off;
worker_processes 1;
pid $work/nginx.pid;
error_log $work/logs/error.log;
events { worker_connections 64; }
http {
  access_log off;
  keepalive_requests 100000;
  keepalive_timeout 600s;
  server {
    listen 127.0.0.1:$NGINX_PORT ssl;
    ssl_certificate $work/cert.pem;
    ssl_certificate_key $work/key.pem;
    root $work;
    location = /$file { default_type application/json; }
  }
}
CONF
  taskset -c "$cpu" nginx -c "$work/nginx.conf" -p "$work" </dev/null >"$work/logs/nginx.out" 2>&1 &
  NGINX_PID=$!
  for _ in $(seq 100); do curl -sk -o /dev/null "https://127.0.0.1:$NGINX_PORT/$file" && return 0; sleep 0.1; done
  echo "nginx did not start"; cat "$work/logs/error.log" 2>/dev/null
  return 1
}
