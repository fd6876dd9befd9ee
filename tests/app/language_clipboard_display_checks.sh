#!/usr/bin/env bash
# The language's clipboard on a display (its own Xvfb): a text set by a method is what xclip
# reads, UTF-8 and whole; a text and a URI list xclip puts there come back to the method (the
# second file's path, its escapes undone); files set by the method are a URI list for xclip.
# usage: language_clipboard_display_checks.sh QZ QZAPP FIXTURE
set -euo pipefail
if [ -z "${QZ_CLIPBOARD_ON_DISPLAY:-}" ]; then
  command -v xclip >/dev/null || { echo "skipped: xclip is missing"; exit 0; }
  QZ_CLIPBOARD_ON_DISPLAY=1 exec "$(dirname "$(realpath "$0")")/../support/qz_xvfb_run" "-screen 0 1280x1024x24" bash "$(realpath "$0")" "$@"
fi
QZ="$(realpath "$1")"
QZAPP="$(realpath "$2")"
FIXTURE="$(realpath "$3")"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
"$QZAPP" build "$FIXTURE" out >build.txt 2>&1 || { echo "FAIL: qzapp build: $(cat build.txt)"; exit 1; }
export XDG_CONFIG_HOME="$WORK/config" XDG_STATE_HOME="$WORK/state" XDG_DATA_HOME="$WORK/data" ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0"
QZ_DISPLAY=sdl "$QZ" out/Clip.qzbase >run.out 2>run.err &
pid=$!
( sleep 90; kill -KILL $pid ) >/dev/null 2>&1 &
guard=$!
wait_line() { for _ in $(seq 600); do grep -q "^$1" run.out && return 0; sleep 0.05; done; fail "no line $1: $(cat run.out)"; return 1; }
wait_line "set 1"
seen="$(xclip -o -selection clipboard)"
[ "$seen" = "héllo" ] || fail "xclip reads [$seen]"
printf 'from xclip' | xclip -i -selection clipboard
wait_line "got "
grep -qx "got from xclip" run.out || fail "the method read $(grep '^got' run.out)"
printf 'file:///tmp/a.txt\r\nfile:///tmp/b%%20c.txt\r\n' | xclip -i -selection clipboard -t text/uri-list
wait_line "file "
grep -qx "file /tmp/b c.txt first /tmp/a.txt" run.out || fail "the files read: $(grep '^file' run.out)"
wait_line "files set"
list="$(xclip -o -selection clipboard -t text/uri-list | tr -d '\r')"
[ "$list" = "$(printf 'file:///tmp/one.txt\nfile:///tmp/two%%20words.txt')" ] || fail "xclip reads the files as [$list]"
printf 'done' | xclip -i -selection clipboard
status=0; wait $pid || status=$?
kill $guard 2>/dev/null || true
[ "$status" -lt 128 ] || fail "qz ended with $status: $(cat run.err)"
[ "$failures" -eq 0 ] && echo "language_clipboard_display_checks: all checks passed"
exit "$failures"
