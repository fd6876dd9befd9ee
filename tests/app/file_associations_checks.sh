#!/usr/bin/env bash
# What a start of qz leaves for the desktop, its data folder a temporary one: the desktop entry
# "qz.desktop" passes desktop-file-validate, the shared-mime-info package names a type for a
# compiled structure's name, and the desktop's default for that type is "qz.desktop"; a second
# start leaves both files as they were.
# usage: file_associations_checks.sh QZ QZAPP FIXTURE
set -euo pipefail
source "$(dirname "$(realpath "${BASH_SOURCE[0]}")")/../support/qzcontrol.sh"
QZ="$(realpath "$1")"
QZAPP="$(realpath "$2")"
FIXTURE="$(realpath "$3")"
for tool in desktop-file-validate xdg-mime update-mime-database; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is missing"; exit 0; }
done
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
"$QZAPP" build "$FIXTURE" out >build.txt 2>&1 || { echo "FAIL: qzapp build: $(cat build.txt)"; exit 1; }
export XDG_CONFIG_HOME="$WORK/config" XDG_STATE_HOME="$WORK/state" XDG_DATA_HOME="$WORK/data" XDG_CACHE_HOME="$WORK/cache" HOME="$WORK/home"
export XDG_DATA_DIRS="$WORK/none" ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0"
mkdir -p "$HOME"
start() {
  rm -f c.sock
  QZ_CONTROL="$WORK/c.sock" "$QZ" "$WORK/out/Progress.qzbase" >run.out 2>run.err &
  local pid=$!
  /usr/bin/python3 -c "
import sys
from qzcontrol import connect
connect(sys.argv[1]).ask(do='quit')" "$WORK/c.sock" >/dev/null 2>&1 || fail "no control channel: $(cat run.err)"
  qz_finish $pid
}
start
ENTRY="$XDG_DATA_HOME/applications/qz.desktop"
PACKAGE="$XDG_DATA_HOME/mime/packages/qz.xml"
if [ ! -f "$ENTRY" ] || [ ! -f "$PACKAGE" ]; then
  fail "the start wrote no desktop entry or type package: $(ls -R "$XDG_DATA_HOME" 2>&1)"
else
  desktop-file-validate "$ENTRY" >validate.txt 2>&1 || fail "desktop-file-validate refused qz.desktop: $(cat validate.txt)"
  grep -q '^Exec=.* %f$' "$ENTRY" || fail "the entry does not open a file: $(grep Exec "$ENTRY")"
  touch x.QzB
  TYPE="$(xdg-mime query filetype x.QzB 2>/dev/null || true)"
  case "$TYPE" in application/x-*) ;; *) fail "x.QzB is of no type of ours: '$TYPE'";; esac
  grep -q "\"$TYPE\"" "$PACKAGE" || fail "the package does not declare $TYPE"
  DEFAULT="$(xdg-mime query default "$TYPE" 2>/dev/null || true)"
  [ "$DEFAULT" = "qz.desktop" ] || fail "the default of $TYPE is '$DEFAULT'"
  BEFORE="$(stat -c %Y.%s "$ENTRY" "$PACKAGE")"
  sleep 1.1
  start
  [ "$(stat -c %Y.%s "$ENTRY" "$PACKAGE")" = "$BEFORE" ] || fail "a second start wrote the same files again"
fi
[ "$failures" -eq 0 ] && echo "file associations for the desktop: all checks passed" || echo "file associations for the desktop: $failures failed"
exit "$failures"
