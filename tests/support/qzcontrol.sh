# Sourced by the check scripts that drive qz through its control channel: the Python clients
# they run, in the script or under xvfb-run, import the shared module qzcontrol.py of this
# folder, and leave no bytecode in the source tree.
QZ_SUPPORT="$(dirname "$(realpath "${BASH_SOURCE[0]}")")"
export PYTHONPATH="$QZ_SUPPORT${PYTHONPATH:+:$PYTHONPATH}" PYTHONDONTWRITEBYTECODE=1
export QZ_SUPPORT

# A run on a display (under xvfb-run, the script sourcing this file again through
# $QZ_SUPPORT): its XDG folders in the working folder, the application window's bounds given as
# JSON, and no leak reports of the display's own libraries.
qz_display_env() {
  export XDG_CONFIG_HOME="$PWD/config" XDG_STATE_HOME="$PWD/state" XDG_DATA_HOME="$PWD/data" XDG_RUNTIME_DIR="$PWD/runtime"
  mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
  local bounds="$XDG_CONFIG_HOME/qz/Qz Window Bounds v17"
  mkdir -p "$bounds"
  printf '%s\n' "$1" >"$bounds/MDI.json"
  export ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0"
}
