#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through ctest.
# `./test.sh bench` runs the benchmarks instead and prints their figures.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/setup.sh
export QT_QPA_PLATFORM=offscreen
BUILD_DIR=${BUILD_DIR:-build}
if [ "${1:-}" = "bench" ]; then
  for b in "$BUILD_DIR"/bench/bench_*; do
    [ -x "$b" ] || continue
    echo "== $(basename "$b")"
    "$b"
  done
  exit 0
fi
cd "$BUILD_DIR"
ctest --output-on-failure -j"$(nproc)" "$@"
