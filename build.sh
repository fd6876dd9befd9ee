#!/usr/bin/env bash
# The one entry for setting up, building, testing, running and benchmarking.
#   ./build.sh deps        install the Debian packages the build and tests need
#   ./build.sh [build]     build everything into $BUILD_DIR (default: build/)
#   ./build.sh test        deps, build and run the programs' checks, then every test under the
#                          sanitizers (QZ_SKIP_ASAN=1: every test in the normal build instead)
#   ./build.sh asan        deps, build and run every test under AddressSanitizer and UBSan only
#   ./build.sh run [APP]   deps, build and run qz on APP (default: the example, build/examples/Shop.qzbase)
#   ./build.sh bench       deps, build and run the benchmarks
#   ./build.sh fuzz [SECONDS]  deps, the sanitizer build, then every fuzz target at random for
#                          SECONDS each (default 300); reproducers stay in $ASAN_BUILD_DIR/fuzz-findings/
# Options: --times (or QZ_TIMES=1) prints the wall and CPU time of each stage at the end.
# Every build compiles each target in a few large batches (a cold build costs much less that
# way), but for the sanitizer build's library, compiled file by file so that neither way of
# building breaks unseen; QZ_UNITY=0 compiles file by file instead (an edit costs much less
# that way), the sanitizer build's library then in batches. QZ_WERROR=1 makes warnings errors;
# QZ_SKIP_ASAN=1 leaves out the sanitizer run of `test`. A folder configured already (by hand
# too) keeps the options of these the environment leaves unset.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"
ASAN_BUILD_DIR="${ASAN_BUILD_DIR:-$BUILD_DIR-asan}"
JOBS="${JOBS:-$(nproc)}"

PACKAGES=(
  build-essential cmake ninja-build ccache mold pkg-config clang-16 libclang-rt-16-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libicu-dev libxerces-c-dev libxalan-c-dev libsqlite3-dev sqlite3 libssl-dev libcrypt-dev
  libboost-dev libboost-context-dev nlohmann-json3-dev libvalijson-dev zlib1g-dev
  libxml2-utils xsltproc unrtf librsvg2-bin python3 python3-fonttools python3-icu lua5.4 bison gzip lhasa strace curl
  libcairo2-dev libpango1.0-dev libpng-dev libjpeg62-turbo-dev libgif-dev libtiff-dev libwebp-dev libsdl2-dev libsndfile1-dev libdbus-1-dev libsystemd-dev dbus libx11-dev fonts-dejavu-core
  xvfb xauth xdotool xclip x11-utils imagemagick poppler-utils pngcheck python3-pil qpdf goaccess libwmf-bin
  libcups2-dev cups cups-client libpoppler-glib8 librsvg2-2 libexiv2-dev libopenjp2-7-dev
  fonts-wqy-microhei
  libcurl4-openssl-dev ca-certificates tinyproxy jq hyperfine gnumeric fontconfig python3-serial python3-cryptography
  adwaita-icon-theme hicolor-icon-theme shared-mime-info
  json-schema-test-suite python3-jsonschema libgumbo-dev libhunspell-dev hunspell hunspell-en-us hunspell-en-gb libmimalloc-dev
  unixodbc-dev unixodbc odbcinst libsqliteodbc postgresql odbc-postgresql libpq-dev python3-dbfread
  python3-dbus python3-gi python3-zeep php-cli php-soap php-cgi python3-ntlm-auth
  libkrb5-dev krb5-kdc krb5-admin-server krb5-user
  libldap-dev slapd ldap-utils python3-ldap3 python3-bcrypt socat apache2-utils systemd openssl
  libwebkit2gtk-4.1-dev libjavascriptcoregtk-4.1-dev
)

# ccache keys on paths relative to the base directory, so a clone elsewhere hits the cache.
export CCACHE_BASEDIR="$ROOT"
export CCACHE_NOHASHDIR=1
export CCACHE_COMPILERCHECK=content

deps() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# What only the benchmarks compare with (servers and load generators); not needed to build or test.
BENCH_PACKAGES=(nginx wrk php-fpm)
bench_deps() {
  local missing=()
  for p in "${BENCH_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# Options every build takes from the environment. One the environment leaves unset is a
# default, written "?-DNAME=VALUE": a folder configured already keeps its own value of it.
common_options() {
  local mark="?"
  [ -z "${QZ_WERROR+set}" ] || mark=""
  [ "${QZ_WERROR:-0}" = 1 ] && echo "${mark}-DQZ_WERROR=ON" || echo "${mark}-DQZ_WERROR=OFF"
  mark="?"
  [ -z "${QZ_UNITY+set}" ] || mark=""
  [ "${QZ_UNITY:-1}" = 1 ] && echo "${mark}-DQZ_UNITY=ON" || echo "${mark}-DQZ_UNITY=OFF"
}

# ON or OFF for CMake's ways of saying true and false; any other value as it is.
cmake_bool() {
  case "${1^^}" in
    ON|TRUE|YES|Y|1) echo ON ;;
    OFF|FALSE|NO|N|0|"") echo OFF ;;
    *) echo "$1" ;;
  esac
}

configure() { # dir, cmake args -DNAME=VALUE (or ?-DNAME=VALUE, a default)...
  local dir="$1"; shift
  local args=("$@")
  mapfile -t -O ${#args[@]} args < <(common_options)
  if [ ! -f "$dir/build.ninja" ] || [ ! -f "$dir/CMakeCache.txt" ]; then
    cmake -S "$ROOT" -B "$dir" -G Ninja "${args[@]#\?}"
    return
  fi
  # A folder made already, by this script or by hand, keeps its options but those asked for
  # here that it does not have: it is configured again with these only, and says so.
  local changes=() said=() arg name value have
  for arg in "${args[@]}"; do
    [ "${arg#\?}" = "$arg" ] || continue
    name="${arg#-D}"; value="${name#*=}"; name="${name%%=*}"
    have="$(sed -n "s/^$name:[A-Z]*=//p" "$dir/CMakeCache.txt" | head -n 1)"
    if [ "$(cmake_bool "$have")" != "$(cmake_bool "$value")" ]; then
      changes+=("$arg")
      said+=("$name=$value (it had ${have:-none})")
    fi
  done
  [ ${#changes[@]} -gt 0 ] || return 0
  local text
  text="$(printf '%s, ' "${said[@]}")"
  echo "build.sh: configuring $dir again, with ${text%, }" >&2
  cmake -S "$ROOT" -B "$dir" -G Ninja "${changes[@]}"
}

# UNIT_TESTS=OFF leaves the GoogleTest programs out of the normal build (`test` runs them under
# the sanitizers only).
build() {
  local tests="?-DQZ_UNIT_TESTS=ON"
  [ -z "${UNIT_TESTS+set}" ] || tests="-DQZ_UNIT_TESTS=$UNIT_TESTS"
  configure "$BUILD_DIR" "$tests"
  cmake --build "$BUILD_DIR" -j "$JOBS"
}

# The sanitizer build uses clang, which also builds the fuzz targets with libFuzzer.
# Its library is compiled the other way than the normal build's (file by file when that one
# batches): a batch hides a source that leans on another's includes or file-local names, or calls
# an inline function another source defines; one by one hides two sources' clashing names.
build_asan() {
  local library_unity=OFF
  [ "${QZ_UNITY:-1}" = 1 ] || library_unity=ON
  local mark="?"
  [ -z "${QZ_UNITY+set}" ] || mark=""
  CC=clang-16 CXX=clang++-16 configure "$ASAN_BUILD_DIR" -DQZ_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" "${mark}-DQZ_LIBRARY_UNITY=$library_unity"
  cmake --build "$ASAN_BUILD_DIR" -j "$JOBS"
}

# Many tests wait on the programs, servers and displays they start: two tests a core keep the
# cores busy (a cold CI run's tests take two fifths less time on two cores), as many as the
# free memory holds at about a gigabyte each under the sanitizers.
test_jobs() {
  local jobs=$((JOBS * 2)) memory_gb
  memory_gb="$(awk '/^MemAvailable:/ { print int($2 / 1048576) }' /proc/meminfo 2>/dev/null || echo 0)"
  [ "$memory_gb" -gt 0 ] && [ "$jobs" -gt "$memory_gb" ] && jobs="$memory_gb"
  echo "${TEST_JOBS:-$jobs}"
}

run_tests() { # dir
  (cd "$1" && ctest --output-on-failure -j "$(test_jobs)" --timeout 600)
}

TIMES="${QZ_TIMES:-0}"
if [ "${1:-}" = "--times" ]; then
  TIMES=1
  shift
fi
cmd="${1:-build}"
[ $# -gt 0 ] && shift

# --- Stage times: wall clock, and the user+sys CPU time of the processes each stage ran.
STAGES=()
TIMES_FILE=""
cpu_seconds() { # the children's user+sys CPU seconds so far, into CPU_SECONDS
  [ -n "$TIMES_FILE" ] || TIMES_FILE="$(mktemp)"
  times > "$TIMES_FILE"	# in this shell: a command substitution would count its own children
  CPU_SECONDS="$(awk 'NR == 2 { n = 0; for (i = 1; i <= 2; i++) { split($i, p, "m"); sub("s", "", p[2]); n += p[1] * 60 + p[2] } print n }' "$TIMES_FILE")"
}
stage() { # name, command...
  local name="$1"; shift
  if [ "$TIMES" != 1 ]; then
    "$@"
    return
  fi
  local t0 c0 t1 rc=0
  t0="$(date +%s.%N)"; cpu_seconds; c0="$CPU_SECONDS"
  "$@" || rc=$?
  t1="$(date +%s.%N)"; cpu_seconds
  STAGES+=("$(awk -v n="$name" -v w0="$t0" -v w1="$t1" -v c0="$c0" -v c1="$CPU_SECONDS" -v rc="$rc" \
    'BEGIN { printf "%-12s %8.1f s wall %9.1f s cpu (user+sys)%s", n, w1 - w0, c1 - c0, rc ? "  FAILED" : "" }')")
  return $rc
}
START_WALL="$(date +%s.%N)"
report_stages() {
  [ "$TIMES" = 1 ] && [ ${#STAGES[@]} -gt 0 ] || return 0
  cpu_seconds
  echo "== stage times"
  printf '%s\n' "${STAGES[@]}"
  awk -v w0="$START_WALL" -v w1="$(date +%s.%N)" -v c="$CPU_SECONDS" \
    'BEGIN { printf "%-12s %8.1f s wall %9.1f s cpu (user+sys)\n", "total", w1 - w0, c }'
  rm -f "$TIMES_FILE"
}
trap report_stages EXIT

# Each fuzz target at random (the tests run each for a fixed number of inputs from a fixed
# seed), from a scratch copy of its seed corpus; a crash leaves its reproducer in
# fuzz-findings/TARGET/ and the grown corpus stays beside it.
fuzz_all() { # seconds
  local seconds="${1:-300}" findings="$ASAN_BUILD_DIR/fuzz-findings" failed=()
  rm -rf "$findings"
  for fuzzer in "$ASAN_BUILD_DIR"/fuzz_*; do
    [ -x "$fuzzer" ] || continue
    local name="${fuzzer##*/fuzz_}"
    echo "== $name ($seconds s)"
    ASAN_SYMBOLIZER_PATH="$(asan_symbolizer)" cmake -DFUZZER="$fuzzer" -DCORPUS="$ROOT/fuzz/corpus/$name" -DWORK="$findings/$name" \
      -DSECONDS="$seconds" -DRUNS=-1 -DSEED=0 -DDICT="$ROOT/fuzz/$name.dict" \
      -P "$ROOT/cmake/QzRunFuzzer.cmake" || failed+=("$name")
  done
  if [ ${#failed[@]} -gt 0 ]; then
    echo "Crashes in: ${failed[*]}; reproducers in $findings/TARGET/ (replay: $ASAN_BUILD_DIR/fuzz_TARGET FILE)" >&2
    return 1
  fi
  echo "No crash; the grown corpora are in $findings/TARGET/corpus"
}

# clang-16's sanitizer runtime finds no symbolizer by itself: without one a failure's stack
# shows addresses only.
asan_symbolizer() {
  local candidate
  for candidate in /usr/lib/llvm-16/bin/llvm-symbolizer "$(command -v llvm-symbolizer 2>/dev/null)"; do
    [ -n "$candidate" ] && [ -x "$candidate" ] && { echo "$candidate"; return; }
  done
}

run_asan_tests() {
  # The leak checker's own record of dynamic TLS (kept by intercepting __tls_get_addr) can hold
  # a block of no module once a module loaded at run time has TLS, and its thread walk then
  # crashes at exit: the blocks are read from the threads' TLS as it is instead.
  ASAN_SYMBOLIZER_PATH="$(asan_symbolizer)" ASAN_OPTIONS=detect_leaks=1:intercept_tls_get_addr=0 LSAN_OPTIONS="suppressions=$ROOT/tests/lsan.supp" UBSAN_OPTIONS=print_stacktrace=1 run_tests "$ASAN_BUILD_DIR"
}

case "$cmd" in
  deps)  stage deps deps ;;
  build) stage deps deps; stage build build ;;
  test)
    # The unit tests compile and run once, in the sanitizer build; the normal build runs the
    # checks of the programs as users run them. Without the sanitizer run it runs every test.
    [ "${QZ_SKIP_ASAN:-0}" = 1 ] || UNIT_TESTS=OFF
    stage deps deps
    stage build build
    stage tests run_tests "$BUILD_DIR"
    if [ "${QZ_SKIP_ASAN:-0}" != 1 ]; then
      stage asan-build build_asan
      stage asan-tests run_asan_tests
    fi
    ;;
  asan)
    stage deps deps
    stage asan-build build_asan
    stage asan-tests run_asan_tests
    ;;
  # With no application given, the runtime tells its version until an example application
  # exists to open.
  run)
    # The example application unless another one (or options) is given.
    deps; build
    [ $# -gt 0 ] || set -- "$BUILD_DIR/examples/Shop.qzbase"
    exec "$BUILD_DIR/src/qz" "$@"
    ;;
  bench)
    deps; bench_deps; build
    cmake --build "$BUILD_DIR" --target benchmarks -j "$JOBS"
    for b in "$BUILD_DIR"/bench/bench_*; do
      [ -x "$b" ] || continue
      echo "== $(basename "$b")"
      "$b" --benchmark_min_time=0.2 "$@"
    done
    for script in "$ROOT"/bench/*.sh; do
      echo "== $(basename "$script")"
      BUILD_DIR="$BUILD_DIR" "$script"
    done
    ;;
  fuzz)
    stage deps deps
    stage asan-build build_asan
    stage fuzz fuzz_all "$@"
    ;;
  *) echo "usage: $0 [deps|build|test|asan|run [APP]|bench|fuzz [SECONDS]]" >&2; exit 2 ;;
esac
