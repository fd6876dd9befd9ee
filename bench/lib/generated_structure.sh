# Sourced by the bench scripts that build generated applications.

# bench_arguments [QZAPP]: QZAPP (default: BUILD_DIR/tools/qzapp, BUILD_DIR defaulting to
# ROOT/build), TABLES (200), METHODS (2000) and RUNS (5) from the environment, and WORK, a
# temporary folder removed when the script ends. ROOT is the source tree.
bench_arguments() {
  QZAPP="${1:-${BUILD_DIR:-$ROOT/build}/tools/qzapp}"
  TABLES="${TABLES:-200}"
  METHODS="${METHODS:-2000}"
  RUNS="${RUNS:-5}"
  WORK="$(mktemp -d)"
  trap 'rm -rf "$WORK"' EXIT
}
# write_structure FILE NAME TABLES KIND...: a structure.xml of TABLES tables "Table_n", each
# with one field "Field_n" of each KIND in order.
write_structure() {
  local file=$1 name=$2 tables=$3 t f
  shift 3
  {
    echo "<base name=\"$name\">"
    for ((t = 1; t <= tables; t++)); do
      echo "  <table name=\"Table_$t\">"
      for ((f = 1; f <= $#; f++)); do
        echo "    <field name=\"Field_$f\" kind=\"${!f}\"/>"
      done
      echo '  </table>'
    done
    echo '</base>'
  } > "$file"
}

# write_generated_source WORK TABLES METHODS: WORK/src, the source of an application of
# TABLES tables of 10 fields and METHODS methods of 20 lines.
write_generated_source() {
  local work=$1 tables=$2 methods=$3 m l
  mkdir -p "$work/src/methods"
  write_structure "$work/src/structure.xml" Bench "$tables" long alpha text real date boolean integer long8 blob picture
  for ((m = 1; m <= methods; m++)); do
    {
      echo "// method $m"
      for ((l = 1; l <= 19; l++)); do
        echo "\$v$l:=\$1+$l"
      done
    } > "$work/src/methods/Method_$m.qzm"
  done
}

# build_generated_application QZAPP WORK TABLES METHODS: WORK/out/Bench.qzbase, built from
# the source write_generated_source makes.
build_generated_application() {
  write_generated_source "$2" "$3" "$4"
  "$1" build "$2/src" "$2/out" >/dev/null
}

# The clocks are the shell's own (EPOCHREALTIME, microseconds): a `date` started for them
# would add its own start to every time measured.

# best_of RUNS command...: the best wall milliseconds (with a fraction) of RUNS runs.
best_of() {
  local runs=$1 b="" start end t r
  shift
  for ((r = 0; r < runs; r++)); do
    start=${EPOCHREALTIME/[.,]/}
    "$@" >/dev/null 2>&1
    end=${EPOCHREALTIME/[.,]/}
    t=$((10#$end - 10#$start))
    if [ -z "$b" ] || [ "$t" -lt "$b" ]; then b=$t; fi
  done
  printf '%d.%03d' $((b / 1000)) $((b % 1000))
}

# wall_us command...: the wall microseconds of one run of the command, its output dropped.
wall_us() {
  local start end
  start=${EPOCHREALTIME/[.,]/}
  "$@" >/dev/null 2>&1 || true
  end=${EPOCHREALTIME/[.,]/}
  echo $((10#$end - 10#$start))
}

# spread_ms MICROSECONDS...: "best median worst" of the runs, in milliseconds with a fraction.
spread_ms() {
  local sorted n
  mapfile -t sorted < <(printf '%s\n' "$@" | sort -n)
  n=${#sorted[@]}
  ms() { printf '%d.%01d' $(($1 / 1000)) $(($1 % 1000 / 100)); }
  echo "$(ms "${sorted[0]}") $(ms "${sorted[$((n / 2))]}") $(ms "${sorted[$((n - 1))]}")"
}

# load_average: the one-minute load of the machine, which the timings depend on.
load_average() {
  cut -d' ' -f1 /proc/loadavg
}
