#!/usr/bin/env bash
# The engine's progress window on a display: its own Xvfb, the SDL backend. An application's
# onStartup builds an index over two million names; the progress window (a palette of no process,
# in the control channel's windows) appears while it runs, xdotool clicks its Stop button, and
# the build ends at once as interrupted: the method's error handler sees the engine's error,
# OK is 0, the window goes, and the data file holds no index afterwards.
# usage: progress_stop_display_checks.sh QZ QZAPP FIXTURE COLLATION_EXTENSION
set -euo pipefail
source "$(dirname "$(realpath "${BASH_SOURCE[0]}")")/../support/qzcontrol.sh"
QZ="$(realpath "$1")"
QZAPP="$(realpath "$2")"
FIXTURE="$(realpath "$3")"
EXTENSION="$(realpath "$4")"
if ! command -v Xvfb >/dev/null || ! command -v xdotool >/dev/null || ! command -v sqlite3 >/dev/null; then
  echo "skipped: Xvfb, xdotool or sqlite3 is missing"; exit 0
fi
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"
"$QZAPP" build "$FIXTURE" out >build.txt 2>&1 || { echo "FAIL: qzapp build: $(cat build.txt)"; exit 1; }
DATA="$WORK/out/Progress.qzbase/Progress.QzD"
sql() { sqlite3 -batch -cmd ".load ${EXTENSION%.so}" "$DATA" "$1"; }
sql "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 2000000)
  INSERT INTO t1(f1, f2) SELECT x, 'person number ' || (x * 7919 % 2000000) || ' of the list' FROM c;"
[ "$(sql 'SELECT count(*) FROM t1')" = "2000000" ] || { echo "FAIL: the data file was not filled"; exit 1; }
INDEXES_BEFORE="$(sql "SELECT count(*) FROM sqlite_master WHERE type = 'index'")"

cat >display.sh <<'INNER'
set -uo pipefail
QZ="$1"; APP="$2"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
source "$QZ_SUPPORT/qzcontrol.sh"
qz_display_env '{"bounds":{"left":0,"top":0,"width":1200,"height":800}}'
QZ_DISPLAY=sdl QZ_CONTROL="$PWD/c.sock" "$QZ" "$APP" >out.txt 2>err.txt &
PID=$!
( sleep 90; kill -KILL $PID ) >/dev/null 2>&1 &
GUARD=$!
# The progress window's content once it shows (a palette no process owns), printed as
# "left top width height"; "none" when the build ended without one.
/usr/bin/python3 - "$PWD/c.sock" >progress.txt <<'PYEOF'
import sys, time
from qzcontrol import connect
ask = None
for _ in range(1200):
    try:
        ask = ask or connect(sys.argv[1]).ask
        windows = ask(do="windows")["windows"]
    except Exception:
        time.sleep(0.05)
        continue
    shown = [w for w in windows if w["layer"] == 3 and w["visible"] and w["process"] == -1 and w["reference"] == 0]
    if shown:
        c = shown[0]["content"]
        print(int(c["left"]), int(c["top"]), int(c["width"]), int(c["height"]))
        break
    if "built" in open("out.txt").read():
        print("none")
        break
    time.sleep(0.05)
PYEOF
read -r X Y W H <progress.txt || true
if [ "${X:-none}" = "none" ] || [ -z "${H:-}" ]; then
  fail "no progress window came: $(cat progress.txt) $(cat out.txt) $(cat err.txt)"
else
  # The Stop button sits in the content's bottom-right corner.
  sleep 0.5
  xdotool mousemove $((X + W - 14 - 38)) $((Y + H - 14 - 11)); sleep 0.2
  xdotool click 1
  for _ in $(seq 400); do grep -q '^built' out.txt && break; sleep 0.05; done
  grep -qE '^built 0 -?[0-9]+;$' out.txt || fail "the build did not end as interrupted: $(cat out.txt)"
  /usr/bin/python3 - "$PWD/c.sock" <<'PYEOF' || fail "the progress window stayed after the build ended"
import sys, time
from qzcontrol import connect
ask = connect(sys.argv[1]).ask
for _ in range(200):
    if not [w for w in ask(do="windows")["windows"] if w["layer"] == 3 and w["process"] == -1 and w["reference"] == 0]:
        sys.exit(0)
    time.sleep(0.05)
sys.exit(1)
PYEOF
fi
/usr/bin/python3 -c "from qzcontrol import connect; connect('$PWD/c.sock').ask(do='quit')" >/dev/null 2>&1
qz_finish $PID
kill $GUARD 2>/dev/null
exit $failures
INNER

status=0
"$QZ_SUPPORT/qz_xvfb_run" "-screen 0 1280x1024x24" bash display.sh "$QZ" "$WORK/out/Progress.qzbase" || status=$?
INDEXES_AFTER="$(sql "SELECT count(*) FROM sqlite_master WHERE type = 'index'")"
if [ "$INDEXES_AFTER" != "$INDEXES_BEFORE" ]; then
  echo "FAIL: the stopped build left an index ($INDEXES_BEFORE before, $INDEXES_AFTER after)"; status=$((status + 1))
fi
[ "$status" -eq 0 ] && echo "a long index build stopped from its progress window: all checks passed" || echo "a long index build stopped from its progress window: $status failed"
exit "$status"
