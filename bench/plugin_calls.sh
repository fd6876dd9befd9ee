#!/usr/bin/env bash
# Plug-in calls, against python3's ctypes over the same library, each side's start included:
#  1. a start-up method calls Sample_Add CALLS times, against ctypes calling the library's
#     exported Sample_AddNumbers CALLS times. Target: at most python3's time.
#  2. an application with COPIES copies of the sample (distinct ids) opens and quits, against
#     ctypes.CDLL loading the same libraries and json.load of their manifests. Target: within 3x.
#   bench/plugin_calls.sh [QZ]      (default: build/src/qz; qzapp beside it in build/tools)
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${BUILD_DIR:-$ROOT/build}"
QZ="${1:-$BUILD/src/qz}"
QZAPP="$BUILD/tools/qzapp"
SAMPLE="$BUILD/examples/plugins/Sample"
CALLS="${CALLS:-1000000}"
COPIES="${COPIES:-50}"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
export XDG_CONFIG_HOME="$WORK/config" XDG_STATE_HOME="$WORK/state" XDG_DATA_HOME="$WORK/data"

milliseconds() { # expected command...: wall milliseconds of one run, its output checked
	local expected="$1" start end out
	shift
	start=$(date +%s%N)
	out=$("$@" 2>/dev/null)
	end=$(date +%s%N)
	[ "$out" = "$expected" ] || { echo "unexpected output from $1: $out" >&2; exit 1; }
	echo $(((end - start) / 1000000))
}
report() { # name qz python limit
	local ratio
	ratio=$(awk -v a="$2" -v b="$3" 'BEGIN { printf "%.2f", a / (b > 0 ? b : 1) }')
	printf '%-34s qz %6s ms, python3 %6s ms, ratio %s (target: at most %s)\n' "$1" "$2" "$3" "$ratio" "$4"
	awk -v r="$ratio" -v l="$4" 'BEGIN { exit !(r <= l) }' || failed=1
}
failed=0

# 1. The calls.
cp -r "$ROOT/tests/fixtures/formcontext" "$WORK/calls"
mkdir -p "$WORK/calls/LinQzX"
cp -r "$SAMPLE" "$WORK/calls/LinQzX/Sample"
cat >"$WORK/calls/database/onStartup.qzm" <<QZM
\$n:=0
For (\$i;1;$CALLS)
	\$n:=Sample_Add(\$n;1)
End for
event_log_write(1;value_to_text(\$n))
QZM
chmod -R go-w "$WORK/calls"
"$QZAPP" build "$WORK/calls" "$WORK/calls-out" >/dev/null
cat >"$WORK/calls.py" <<'PY'
import ctypes, sys
library = ctypes.CDLL(sys.argv[1])
add = library.Sample_AddNumbers
add.restype = ctypes.c_int32
add.argtypes = [ctypes.c_int32, ctypes.c_int32]
n = 0
for i in range(int(sys.argv[2])):
    n = add(n, 1)
print(n)
PY
python=$(milliseconds "$CALLS" python3 "$WORK/calls.py" "$SAMPLE/Contents/Linux64/Sample.so" "$CALLS")
qz=$(milliseconds "$CALLS" "$QZ" "$WORK/calls-out/Entries.qzbase")
report "$CALLS Sample_Add calls" "$qz" "$python" 1.0

# 2. The opening with many plug-ins.
cp -r "$ROOT/tests/fixtures/formcontext" "$WORK/open"
mkdir -p "$WORK/open/LinQzX"
for i in $(seq 1 "$COPIES"); do
	bundle="$WORK/open/LinQzX/Sample$i"
	mkdir -p "$bundle/Contents/Linux64"
	cp "$SAMPLE/Contents/Linux64/Sample.so" "$bundle/Contents/Linux64/Sample$i.so"
	sed -e "s/15500/$((15500 + i))/" -e "s/\"Sample\"/\"Sample$i\"/" "$SAMPLE/Contents/manifest.json" >"$bundle/Contents/manifest.json"
done
printf 'event_log_write(1;"opened")\n' >"$WORK/open/database/onStartup.qzm"
chmod -R go-w "$WORK/open"
"$QZAPP" build "$WORK/open" "$WORK/open-out" >/dev/null
cat >"$WORK/open.py" <<'PY'
import ctypes, glob, json, os, sys
for bundle in sorted(glob.glob(os.path.join(sys.argv[1], "*"))):
    with open(os.path.join(bundle, "Contents", "manifest.json")) as file:
        json.load(file)
    for library in glob.glob(os.path.join(bundle, "Contents", "Linux64", "*.so")):
        ctypes.CDLL(library)
print("opened")
PY
python=$(milliseconds opened python3 "$WORK/open.py" "$WORK/open-out/Entries.qzbase/LinQzX")
qz=$(milliseconds opened "$QZ" "$WORK/open-out/Entries.qzbase")
report "opening with $COPIES plug-ins" "$qz" "$python" 3.0
exit $failed
