# Sourced by the benches that compare with PHP under nginx: start_php_fpm WORK starts php-fpm
# in the foreground with four children on WORK/php-fpm.sock and adds its pid to PIDS;
# start_soap_nginx WORK PORT runs nginx with bench/soap_nginx.conf (WORK/php/soap.php at
# /soap.php) and adds its pid. The caller's cleanup stops both.
start_php_fpm() {
  cat > "$1/php-fpm.conf" <<CONF
[global]
error_log = $1/php-fpm.log
daemonize = no
[bench]
listen = $1/php-fpm.sock
listen.mode = 0666
pm = static
pm.max_children = 4
CONF
  php-fpm8.2 -R -F -y "$1/php-fpm.conf" -p "$1" &
  PIDS+=($!)
}

start_soap_nginx() {
  sed -e "s|@WORK@|$1|g" -e "s|@PORT@|$2|g" "$(dirname "${BASH_SOURCE[0]}")/../soap_nginx.conf" > "$1/nginx.conf"
  nginx -c "$1/nginx.conf" -p "$1" -e "$1/nginx-error.log" &
  PIDS+=($!)
}
