#!/usr/bin/env bash
# A method reading a generated MB-megabyte document one event at a time (sax_event_next and
# the data commands) run by qzlang, against xmllint --stream --noout on the same file, in one
# run (100; within 4x), with the method's maximum resident size (below 100 MB).
#   bench/xml_sax.sh [QZLANG]      (default: build/tools/qzlang)
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${BUILD_DIR:-$ROOT/build}"
QZLANG="${1:-$BUILD/tools/qzlang}"
MB="${MB:-100}"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
source "$ROOT/bench/xml_items.sh"

make_items_document "$WORK/doc.xml" "$MB"

cat > "$WORK/read.qz" <<'QZ'
$d:=document_open($1)
$k:=0
$n:=0
$name:=""
$prefix:=""
$text:=""
While ($k#9)
  $k:=sax_event_next($d)
  $n:=$n+1
  Case of
  : ($k=4)
    sax_element_start_get($d;$name;$prefix)
  : ($k=6)
    sax_characters_get($d;$text)
  End case
End while
document_close($d)
QZ

run() { # command...: "milliseconds kilobytes" of one run
  local start end
  start=$(date +%s%N)
  /usr/bin/time -f "%M" -o "$WORK/rss" "$@" >/dev/null 2>&1
  end=$(date +%s%N)
  echo "$(( (end - start) / 1000000 )) $(cat "$WORK/rss")"
}

read -r ours oursKB <<<"$(run "$QZLANG" run "$WORK/read.qz" "$WORK/doc.xml")"
read -r theirs theirsKB <<<"$(run xmllint --stream --noout "$WORK/doc.xml")"
awk -v a="$ours" -v b="$theirs" -v m="$oursKB" -v mb="$MB" 'BEGIN {
  r = b > 0 ? a / b : 0
  printf "sax_event_next over %d MB  %7d ms  against %7d ms  %.2fx (target 4x) %s\n", mb, a, b, r, (r <= 4 ? "ok" : "SLOWER")
  printf "maximum resident size        %7d KB (target below 102400 KB) %s\n", m, (m < 102400 ? "ok" : "LARGER") }'
