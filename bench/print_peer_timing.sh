# Sourced by the printing benchmarks that measure qz against a plain C program:
#   prepare_print_bench
# sets QZ and QZAPP (of BUILD_DIR, default build/), a WORK folder removed at the end and the
# fixture application's source copied into WORK/src;
#   compare_with_peer WHAT PEER_SOURCE
# compiles the program, runs the built application (WORK/out/People.qzbase, whose method says
# "ticks N" with its own milliseconds) and the program (DATA, WORK/peer.pdf) three times each,
# and prints the best times, the page counts of WORK/qz.pdf and WORK/peer.pdf and the ratio
# against the 2x target. Needs QZ, WORK and DATA.
compare_with_peer() {
  local what="$1" source="$2"
  cc -O2 -o "$WORK/peer" "$source" $(pkg-config --cflags --libs cairo pangocairo sqlite3)
  local qzms peerms
  qzms=$(for run in 1 2 3; do
    HOME="$WORK" XDG_CONFIG_HOME="$WORK/config" "$QZ" "$WORK/out/People.qzbase" | sed -n 's/^ticks //p'
  done | sort -n | head -1)
  peerms=$(for run in 1 2 3; do "$WORK/peer" "$DATA" "$WORK/peer.pdf"; done | sort -n | head -1)
  python3 - "$what" "$qzms" "$peerms" "$(pdfinfo "$WORK/qz.pdf" | sed -n 's/^Pages: *//p')" "$(pdfinfo "$WORK/peer.pdf" | sed -n 's/^Pages: *//p')" <<'PY'
import sys
what, qz, peer, qzpages, peerpages = sys.argv[1], float(sys.argv[2]), float(sys.argv[3]), sys.argv[4], sys.argv[5]
r = qz / peer
print(f"{what}: {qz:.0f} ms ({qzpages} pages) against {peer:.0f} ms ({peerpages} pages): {r:.2f}x, target 2x: {'met' if r <= 2 else 'missed'}")
PY
}

prepare_print_bench() {
  BUILD="${BUILD_DIR:-$ROOT/build}"
  QZ="$BUILD/src/qz"
  QZAPP="$BUILD/tools/qzapp"
  for tool in "$QZ" "$QZAPP"; do [ -x "$tool" ] || { echo "no $tool" >&2; exit 1; }; done
  WORK="$(mktemp -d)"
  trap 'rm -rf "$WORK"' EXIT
  cp -r "$ROOT/tests/fixtures/formprinting" "$WORK/src"
}
