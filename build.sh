#!/usr/bin/env bash
# The one entry for setting up, building, testing, running and benchmarking.
#   ./build.sh deps        install the Debian packages the build and tests need
#   ./build.sh [build]     build everything into $BUILD_DIR (default: build/)
#   ./build.sh test        deps, build and run every test, then the same under the sanitizers
#   ./build.sh asan        deps, build and run every test under AddressSanitizer and UBSan only
#   ./build.sh run [APP]   deps, build and run qz (with the application APP when given)
#   ./build.sh bench       deps, build and run the benchmarks
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"
ASAN_BUILD_DIR="${ASAN_BUILD_DIR:-$BUILD_DIR-asan}"
JOBS="${JOBS:-$(nproc)}"

PACKAGES=(
  build-essential cmake ninja-build ccache mold pkg-config clang-16 libclang-rt-16-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libicu-dev libxerces-c-dev libsqlite3-dev sqlite3 libssl-dev libcrypt-dev
  libboost-dev libboost-context-dev nlohmann-json3-dev
  libxml2-utils xsltproc python3 lua5.4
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

configure() { # dir, extra cmake args...
  local dir="$1"; shift
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -S "$ROOT" -B "$dir" -G Ninja "$@"
  fi
}

build() {
  configure "$BUILD_DIR"
  cmake --build "$BUILD_DIR" -j "$JOBS"
}

# The sanitizer build uses clang, which also builds the fuzz targets with libFuzzer.
build_asan() {
  CC=clang-16 CXX=clang++-16 configure "$ASAN_BUILD_DIR" -DQZ_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1"
  cmake --build "$ASAN_BUILD_DIR" -j "$JOBS"
}

run_tests() { # dir
  (cd "$1" && ctest --output-on-failure -j "$JOBS" --timeout 600)
}

cmd="${1:-build}"
[ $# -gt 0 ] && shift
case "$cmd" in
  deps)  deps ;;
  build) deps; build ;;
  test)
    deps; build; run_tests "$BUILD_DIR"
    if [ "${QZ_SKIP_ASAN:-0}" != 1 ]; then
      build_asan
      ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 run_tests "$ASAN_BUILD_DIR"
    fi
    ;;
  asan)
    deps; build_asan
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 run_tests "$ASAN_BUILD_DIR"
    ;;
  run)   deps; build; exec "$BUILD_DIR/src/qz" "$@" ;;
  bench)
    deps; build
    cmake --build "$BUILD_DIR" --target benchmarks -j "$JOBS"
    for b in "$BUILD_DIR"/bench/bench_*; do
      [ -x "$b" ] || continue
      echo "== $(basename "$b")"
      "$b" --benchmark_min_time=0.2 "$@"
    done
    ;;
  *) echo "usage: $0 [deps|build|test|asan|run [APP]|bench]" >&2; exit 2 ;;
esac
