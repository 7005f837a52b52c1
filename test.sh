#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through ctest.
# `./test.sh bench` runs the benchmarks instead and prints their figures.
# `./test.sh sanitize` builds everything with the address and undefined-behaviour
# sanitizers in its own folder (build-sanitize) and runs the whole suite there;
# any sanitizer report, leaks included, fails its test.
set -euo pipefail
cd "$(dirname "$0")"
export QT_QPA_PLATFORM=offscreen
BUILD_DIR=${BUILD_DIR:-build}
[ "${1:-}" = "sanitize" ] || ./scripts/setup.sh tests
if [ "${1:-}" = "bench" ]; then
  for b in "$BUILD_DIR"/bench/bench_*; do
    [ -f "$b" ] && [ -x "$b" ] || continue
    echo "== $(basename "$b")"
    "$b"
  done
  exit 0
fi
if [ "${1:-}" = "sanitize" ]; then
  shift
  SAN_DIR=${SANITIZE_BUILD_DIR:-build-sanitize}
  cmake -S . -B "$SAN_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHALVORN_SANITIZE=ON >/dev/null
  BUILD_DIR="$SAN_DIR" ./scripts/setup.sh tests
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1:detect_stack_use_after_return=0"
  export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
  cd "$SAN_DIR"
  start=$(date +%s)
  status=0
  ctest --output-on-failure -j"${JOBS:-$(nproc)}" "$@" || status=$?
  echo "sanitizer run: $(( $(date +%s) - start )) s of tests"
  exit $status
fi
cd "$BUILD_DIR"
ctest --output-on-failure -j"${JOBS:-$(nproc)}" "$@"
