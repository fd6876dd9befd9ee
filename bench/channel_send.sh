#!/usr/bin/env bash
# The serial channel's throughput: 10 MB sent with channel_packet_send (a BLOB) through a socat
# pty pair and read by python3 on the other end, against cat copying the same file into the
# same pty; python3 times each from the first byte to the last. Target: within 1.5x of cat.
#   bench/channel_send.sh [QZLANG]      (default: build/tools/qzlang)
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
QZLANG="${1:-${BUILD_DIR:-$ROOT/build}/tools/qzlang}"
SIZE="${SIZE:-10000000}"
WORK="$(mktemp -d)"
socat_pid=""
trap '[ -n "$socat_pid" ] && kill $socat_pid 2>/dev/null; rm -rf "$WORK"' EXIT
head -c "$SIZE" /dev/urandom >"$WORK/data.bin"
socat pty,raw,echo=0,link="$WORK/a" pty,raw,echo=0,link="$WORK/b" 2>/dev/null &
socat_pid=$!
for _ in $(seq 100); do [ -e "$WORK/a" ] && [ -e "$WORK/b" ] && break; sleep 0.05; done
mkdir -p "$WORK/config/qzlang"
printf '[Serial]\n1=%s\n' "$WORK/a" >"$WORK/config/qzlang/Qz.INI"
cat >"$WORK/m.qz" <<QZ
blob_read_document("$WORK/data.bin";\$b)
channel_set(101;27658)
channel_packet_send(\$b)
QZ

# Reads SIZE bytes from the pty's other end; prints the seconds from the first to the last.
read_end() {
  python3 - "$WORK/b" "$SIZE" <<'PY'
import os, sys, time
fd = os.open(sys.argv[1], os.O_RDONLY | os.O_NOCTTY)
left, first = int(sys.argv[2]), None
while left > 0:
    chunk = os.read(fd, 1 << 16)
    if first is None:
        first = time.perf_counter()
    left -= len(chunk)
print(f"{time.perf_counter() - first:.3f}")
PY
}

read_end >"$WORK/qz.txt" &
reader=$!
sleep 0.3
XDG_CONFIG_HOME="$WORK/config" "$QZLANG" run "$WORK/m.qz" >/dev/null
wait $reader
read_end >"$WORK/cat.txt" &
reader=$!
sleep 0.3
cat "$WORK/data.bin" >"$WORK/a"
wait $reader
qz="$(cat "$WORK/qz.txt")"
cat_time="$(cat "$WORK/cat.txt")"
echo "channel_packet_send: ${qz} s   cat: ${cat_time} s   ratio: $(python3 -c "print(f'{$qz / max($cat_time, 1e-6):.2f}')")"
