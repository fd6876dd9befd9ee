#!/usr/bin/env bash
# Start-up cost of qz: `qz --version` (the command line only) and `qz` with nothing to open
# (the whole start-up and shutdown), each run RUNS times, against `python3 -c pass` as the
# cost of starting a small interpreter. Target: both below the reference, and under 50 ms.
#   bench/qz_startup.sh [QZ]      (default: build/src/qz)
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
QZ="${1:-${BUILD_DIR:-$ROOT/build}/src/qz}"
RUNS="${RUNS:-50}"
HOME_DIR="$(mktemp -d)"
trap 'rm -rf "$HOME_DIR"' EXIT
export XDG_CONFIG_HOME="$HOME_DIR/config" XDG_STATE_HOME="$HOME_DIR/state"

per_run_ms() { # command...: mean wall milliseconds per run
  local start end
  start=$(date +%s%N)
  for ((i = 0; i < RUNS; i++)); do
    "$@" >/dev/null 2>&1 || true
  done
  end=$(date +%s%N)
  echo $(( (end - start) / RUNS / 1000000 ))
}

# The interpreter itself, not a version manager's wrapper script in front of it.
PYTHON="$(python3 -c 'import sys; print(sys.executable)')"
reference=$(per_run_ms "$PYTHON" -c pass)
version=$(per_run_ms "$QZ" --version)
noapp=$(per_run_ms "$QZ")
printf '%-28s %5s ms per run (%s runs)\n' "python3 -c pass" "$reference" "$RUNS" \
  "qz --version" "$version" "$RUNS" "qz (no application)" "$noapp" "$RUNS"
