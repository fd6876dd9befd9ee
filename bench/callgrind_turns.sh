# Sourced by the per-turn callgrind benches. A bench defines
#   write_methods SRC N   writes the methods of the shop example's copy SRC for N turns
#   check_said SAID N     fails (non-zero) unless SAID, the first line the run printed, is right
# then calls per_turn_instructions METHOD BUILD_DIR: the method is run under callgrind for
# 10,000 and 20,000 turns and the instructions a turn (the difference over 10,000: the start and
# the end cancel out) are left in TURN_COST, the two totals in TOTAL_10000 and TOTAL_20000.
# With KEEP=PREFIX the callgrind files stay as PREFIX.10000.cg and PREFIX.20000.cg.
per_turn_instructions() {
  local method=$1 build=$2 root work out n said
  root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
  work="$(mktemp -d)"
  out="${KEEP:-$work/turns}"
  for n in 10000 20000; do
    mkdir -p "$work/$n/src"
    cp -r "$root/examples/shop/." "$work/$n/src/"
    write_methods "$work/$n/src" "$n"
    "$build/tools/qzapp" build "$work/$n/src" "$work/$n/out" >/dev/null
    said=$(valgrind --tool=callgrind --callgrind-out-file="$out.$n.cg" "$build/tools/qzlang" run --structure "$work/$n/out/Shop.qzbase/Shop.QzB" "$method" 2>/dev/null | sed -n 1p)
    check_said "$said" "$n" || { rm -rf "$work"; exit 1; }
  done
  TOTAL_10000=$(grep -m1 -E '^(summary|totals):' "$out.10000.cg" | awk '{print $2}')
  TOTAL_20000=$(grep -m1 -E '^(summary|totals):' "$out.20000.cg" | awk '{print $2}')
  TURN_COST=$(( (TOTAL_20000 - TOTAL_10000) / 10000 ))
  rm -rf "$work"
}
