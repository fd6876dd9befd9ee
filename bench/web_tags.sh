#!/usr/bin/env bash
# Pages with tags under load, with wrk (-t2 -c16 -d10s --latency), on loopback ports:
# Pages with tags run in a session: each of the 16 connections keeps its session's cookie
# (bench/web_session.lua, -t16 -c16), as a browser does.
#   - 100 table rows written by a QzLOOP over an array of 100 texts with two QzVAR a row,
#     against the same page in PHP (foreach and htmlspecialchars) under nginx with php-fpm:
#     target at least 0.5 times its requests per second;
#   - the same page without tags as .shtml against it as .html from the static handler:
#     target a .shtml 99th percentile at most 2 times the .html one.
# One run of each. The servers are started here and stopped when the script ends.
#   bench/web_tags.sh [QZAPP]      (default: build/tools/qzapp)
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
QZAPP="${1:-${BUILD_DIR:-$ROOT/build}/tools/qzapp}"
DURATION="${DURATION:-10s}"
for tool in wrk nginx php-fpm8.2 curl; do
  command -v "$tool" >/dev/null || { echo "web_tags.sh: $tool is missing (./build.sh deps installs it)"; exit 1; }
done

WORK="$(mktemp -d "${TMPDIR:-/tmp}/qz-bench-tags.XXXXXX")"
chmod 755 "$WORK"
PIDS=()
cleanup() {
  for pid in "${PIDS[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
  for pid in "${PIDS[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$WORK"
}
trap cleanup EXIT

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()'; }
wait_for() { for _ in $(seq 100); do curl -s -o /dev/null "$1" && return 0; sleep 0.1; done; echo "web_tags.sh: $1 does not answer"; exit 1; }

# The tag fixture application with the pages of the comparison.
cp -r "$ROOT/tests/fixtures/web/tags" "$WORK/site"
# The pages are compared with PHP pages that authenticate nothing: no authentication method.
rm -f "$WORK/site/database/onWebAuthentication.qzm"
WEB_SOURCE="$WORK/site/WebFolder"
cat > "$WEB_SOURCE/rows.shtml" <<'PAGE'
<html><body><table>
<!--#QzCODE array_declare_text(aRows;100)
For ($i;1;100)
aRows{$i}:="row "+value_to_text($i)+" <&>"
End for-->
<!--#QzLOOP aRows--><tr><td><!--#QzVAR aRows--></td><td><!--#QzVAR aRows{aRows}--></td></tr>
<!--#QzENDLOOP--></table></body></html>
PAGE
cat > "$WEB_SOURCE/rows.php" <<'PAGE'
<html><body><table>
<?php
$rows = [];
for ($i = 1; $i <= 100; $i++) { $rows[] = "row " . $i . " <&>"; }
foreach ($rows as $k => $row) {
	echo "<tr><td>" . htmlspecialchars($k + 1) . "</td><td>" . htmlspecialchars($row) . "</td></tr>\n";
}
?>
</table></body></html>
PAGE
{
  printf '<html><body><table>\n'
  for i in $(seq 100); do printf '<tr><td>%d</td><td>row %d</td></tr>\n' "$i" "$i"; done
  printf '</table></body></html>\n'
} > "$WEB_SOURCE/plain.html"
cp "$WEB_SOURCE/plain.html" "$WEB_SOURCE/plain.shtml"
"$QZAPP" build "$WORK/site" "$WORK/out" >/dev/null
WEB="$WORK/out/Tags.qzbase/WebFolder"
cp -r "$WEB_SOURCE" "$WEB"
chmod -R a+rX "$WORK/out"

"$QZAPP" serve "$WORK/out/Tags.qzbase/Tags.QzB" --listen 127.0.0.1:0 > "$WORK/serve.out" 2> "$WORK/serve.err" &
PIDS+=($!)
for _ in $(seq 100); do grep -q "listening on" "$WORK/serve.out" 2>/dev/null && break; sleep 0.1; done
QZ_PORT="$(sed -n 's/^listening on .*:\([0-9]*\)$/\1/p' "$WORK/serve.out")"
[ -n "$QZ_PORT" ] || { echo "web_tags.sh: qzapp serve did not start"; cat "$WORK/serve.err"; exit 1; }

cat > "$WORK/php-fpm.conf" <<CONF
[global]
error_log = $WORK/php-fpm.log
daemonize = no
[bench]
listen = $WORK/php-fpm.sock
listen.mode = 0666
pm = static
pm.max_children = 4
CONF
php-fpm8.2 -R -F -y "$WORK/php-fpm.conf" -p "$WORK" &
PIDS+=($!)
NGINX_PORT="$(free_port)"
sed -e "s|@WORK@|$WORK|g" -e "s|@PORT@|$NGINX_PORT|g" -e "s|@ROOT@|$WEB|g" "$ROOT/bench/web_tags_nginx.conf" > "$WORK/nginx.conf"
nginx -c "$WORK/nginx.conf" -p "$WORK" -e "$WORK/nginx-error.log" &
PIDS+=($!)
wait_for "http://127.0.0.1:$QZ_PORT/plain.html"
wait_for "http://127.0.0.1:$NGINX_PORT/rows.php"
# Both pages write the same rows.
[ "$(curl -s "http://127.0.0.1:$QZ_PORT/rows.shtml" | grep -c '<tr>')" = 100 ] || { echo "web_tags.sh: rows.shtml does not write 100 rows"; exit 1; }
[ "$(curl -s "http://127.0.0.1:$NGINX_PORT/rows.php" | grep -c '<tr>')" = 100 ] || { echo "web_tags.sh: rows.php does not write 100 rows"; exit 1; }

# Requests per second and the 99th percentile in milliseconds of one wrk run.
# measure URL [wrk options] (default -t2 -c16)
measure() {
  local url="$1"; shift
  local options=("$@")
  [ ${#options[@]} -gt 0 ] || options=(-t2 -c16)
  wrk "${options[@]}" -d"$DURATION" --latency "$url" > "$WORK/wrk.out"
  local rps p99 errors
  rps="$(awk '/^Requests\/sec:/ { print $2 }' "$WORK/wrk.out")"
  p99="$(awk '$1 == "99%" { v = $2; if (v ~ /us$/) { sub(/us$/, "", v); v /= 1000 } else if (v ~ /ms$/) { sub(/ms$/, "", v) } else if (v ~ /s$/) { sub(/s$/, "", v); v *= 1000 } print v }' "$WORK/wrk.out")"
  errors="$(awk '/Non-2xx|Socket errors/ { print }' "$WORK/wrk.out")"
  [ -z "$errors" ] || echo "  ($url: $errors)" >&2
  echo "$rps $p99"
}

read -r php_rps php_p99 <<< "$(measure "http://127.0.0.1:$NGINX_PORT/rows.php")"
SESSION=(-t16 -c16 -s "$ROOT/bench/web_session.lua")
read -r rows_rps rows_p99 <<< "$(measure "http://127.0.0.1:$QZ_PORT/rows.shtml" "${SESSION[@]}")"
read -r html_rps html_p99 <<< "$(measure "http://127.0.0.1:$QZ_PORT/plain.html" "${SESSION[@]}")"
read -r shtml_rps shtml_p99 <<< "$(measure "http://127.0.0.1:$QZ_PORT/plain.shtml" "${SESSION[@]}")"

printf '%-48s %12s %10s\n' "" "requests/s" "p99 ms"
printf '%-48s %12s %10s\n' "nginx + php-fpm, 100 rows" "$php_rps" "$php_p99" \
  "qzapp serve, 100 rows with QzLOOP and QzVAR" "$rows_rps" "$rows_p99" \
  "qzapp serve, page without tags as .html" "$html_rps" "$html_p99" \
  "qzapp serve, page without tags as .shtml" "$shtml_rps" "$shtml_p99"
awk -v r="$rows_rps" -v p="$php_rps" -v sp="$shtml_p99" -v hp="$html_p99" 'BEGIN {
  printf "100 rows: %.2f times the requests per second of PHP (target >= 0.5)\n", r / p
  printf "no tags: .shtml p99 %.2f times the .html one (target <= 2)\n", sp / hp
}'
