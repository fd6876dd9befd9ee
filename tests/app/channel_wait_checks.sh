#!/usr/bin/env bash
# A serial channel's wait under qz lets the other processes run: with a time-out of 1 s and
# nothing sent over a socat pty pair, the receive ends with OK 0 and -9990 while a process that
# logs every 100 ms goes on logging (5 to 25 lines meanwhile).
# usage: channel_wait_checks.sh QZ QZAPP FIXTURE
set -euo pipefail
command -v socat >/dev/null || { echo "skipped: socat is missing"; exit 0; }
QZ="$(realpath "$1")"
QZAPP="$(realpath "$2")"
FIXTURE="$(realpath "$3")"
WORK="$(mktemp -d)"
socat_pid=""
trap '[ -n "$socat_pid" ] && kill $socat_pid 2>/dev/null; rm -rf "$WORK"' EXIT
cd "$WORK"
"$QZAPP" build "$FIXTURE" out >build.txt 2>&1 || { echo "FAIL: qzapp build: $(cat build.txt)"; exit 1; }
socat pty,raw,echo=0,link="$WORK/a" pty,raw,echo=0,link="$WORK/b" 2>/dev/null &
socat_pid=$!
for _ in $(seq 100); do [ -e a ] && [ -e b ] && break; sleep 0.05; done
export XDG_CONFIG_HOME="$WORK/config" XDG_STATE_HOME="$WORK/state" XDG_DATA_HOME="$WORK/data"
mkdir -p "$XDG_CONFIG_HOME/qz"
printf '[Serial]\n1=%s\n' "$WORK/a" >"$XDG_CONFIG_HOME/qz/Qz.INI"
status=0
timeout 60 "$QZ" out/Channel.qzbase >run.out 2>run.err || status=$?
failures=0
[ "$status" -eq 0 ] || { echo "FAIL: qz ended with $status: $(cat run.err)"; failures=$((failures + 1)); }
grep -qx "waiting 1" run.out || { echo "FAIL: the port did not open: $(cat run.out)"; failures=$((failures + 1)); }
grep -qx "timed out 0 -9990" run.out || { echo "FAIL: the receive ended as $(grep '^timed out' run.out)"; failures=$((failures + 1)); }
ticks=$(sed -n '/^waiting/,/^timed out/p' run.out | grep -cx tick || true)
[ "$ticks" -ge 5 ] && [ "$ticks" -le 25 ] || { echo "FAIL: the other process logged $ticks lines during the wait"; failures=$((failures + 1)); }
[ "$failures" -eq 0 ] && echo "channel_wait_checks: all checks passed"
exit "$failures"
