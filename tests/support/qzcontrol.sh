# Sourced by the check scripts that drive qz through its control channel: the Python clients
# they run, in the script or on its X server, import the shared module qzcontrol.py of this
# folder, and leave no bytecode in the source tree.
QZ_SUPPORT="$(dirname "$(realpath "${BASH_SOURCE[0]}")")"
export PYTHONPATH="$QZ_SUPPORT${PYTHONPATH:+:$PYTHONPATH}" PYTHONDONTWRITEBYTECODE=1
export QZ_SUPPORT

# A run on a display (on its own X server, the script sourcing this file again through
# $QZ_SUPPORT): its XDG folders in the working folder, the application window's bounds given as
# JSON, and no leak reports of the display's own libraries.
qz_display_env() {
  export XDG_CONFIG_HOME="$PWD/config" XDG_STATE_HOME="$PWD/state" XDG_DATA_HOME="$PWD/data" XDG_CACHE_HOME="$PWD/cache" XDG_RUNTIME_DIR="$PWD/runtime"
  mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
  local bounds="$XDG_CONFIG_HOME/qz/Qz Window Bounds v17"
  mkdir -p "$bounds"
  printf '%s\n' "$1" >"$bounds/MDI.json"
  export ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0"
}

# The frame of a run on the display (qz's pid $2), found once it is shown at its place, its
# left edge at $3 (the display may make it first and place it after; a loaded machine can take
# a minute to start it): sets W, empty when the run ended or no window named $1 came.
qz_wait_frame() {
  W=""
  for _ in $(seq 1200); do
    for candidate in $(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null); do
      xwininfo -id "$candidate" 2>/dev/null | grep -qE "Absolute upper-left X: +$3$" && { W="$candidate"; return; }
    done
    kill -0 "$2" 2>/dev/null || break; sleep 0.05
  done
  # What the display showed instead, for the failure's report.
  echo "qz_wait_frame: no window named $1 at left $3 (run $2 $(kill -0 "$2" 2>/dev/null && echo alive || echo ended)); shown:" >&2
  for candidate in $(xdotool search --onlyvisible --name . 2>/dev/null); do
    echo "  $candidate '$(xdotool getwindowname "$candidate" 2>/dev/null)' $(xwininfo -id "$candidate" 2>/dev/null | sed -n 's/.*Absolute upper-left \([XY]\): *\(-*[0-9]*\)/\1=\2/p' | tr '\n' ' ')" >&2
  done
}

# The content of the visible form window titled $1 in the frame of the run whose control
# channel is $2, once both show: "X Y W H" (its left and top in the frame's content, its width
# and height) on standard output; nothing when it never shows.
qz_form_content() {
  /usr/bin/python3 - "$1" "$2" <<'PYEOF'
import sys, time
from qzcontrol import connect
ask = connect(sys.argv[2]).ask
for _ in range(1200):
    windows = ask(do="windows")["windows"]
    found = [w for w in windows if w["title"] == sys.argv[1] and w["visible"] and not w["frame_window"]]
    frames = [w for w in windows if w["frame_window"]]
    if found and frames:
        c, f = found[0]["content"], frames[0]["content"]
        print(int(c["left"] - f["left"]), int(c["top"] - f["top"]), int(c["width"]), int(c["height"]))
        break
    time.sleep(0.05)
PYEOF
}

# Waits (bounded) for the run of pid $1 to end; sets STATUS (137 when it had to be killed).
qz_finish() {
  ( sleep 40; kill -KILL "$1" ) >/dev/null 2>&1 &
  local guard=$!
  wait "$1"; STATUS=$?
  kill $guard 2>/dev/null
  return 0
}
