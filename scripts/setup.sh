#!/usr/bin/env bash
# Shared set-up for run.sh and test.sh: installs the Debian packages that are missing,
# then configures and builds into ./build. Fast when nothing changed.
#   scripts/setup.sh program   what building and running Halvorn needs; builds the program only (run.sh)
#   scripts/setup.sh tests     that, plus what the tests and benchmarks need; builds everything (test.sh)
#   --no-build                 install the packages only (as root, for a build by another user)
# JOBS=N builds (and test.sh tests) on N processor cores instead of all of them.
set -euo pipefail
cd "$(dirname "$0")/.."

MODE=tests
BUILD=1
for arg in "$@"; do
  case "$arg" in
    program|tests) MODE=$arg ;;
    --no-build) BUILD=0 ;;
    *) echo "usage: scripts/setup.sh [program|tests] [--no-build]" >&2; exit 2 ;;
  esac
done

PACKAGES=(cmake ninja-build g++ pkg-config
          qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite
          libgcrypt20-dev qtkeychain-qt6-dev libsqlite3-dev libmariadb-dev fonts-dejavu-core)
if [ "$MODE" = tests ]; then
  PACKAGES+=(mariadb-server mariadb-client  # the throwaway report server of the report tests
             poppler-utils                  # pdftotext: the print tests read their PDFs back
             sqlite3 faketime               # sqlite3: the benchmarks' baselines; faketime: tests on set calendar days
             python3 python3-icalendar python3-vobject)  # the layer checks; two iCalendar readers for the export tests
fi

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing packages: ${missing[*]}" >&2
    echo "Install them as root (sudo ./scripts/setup.sh $MODE --no-build), then run this again." >&2
    exit 1
  fi
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
[ "$BUILD" = 1 ] || exit 0

BUILD_DIR=${BUILD_DIR:-build}
TESTING=$([ "$MODE" = tests ] && echo ON || echo OFF)
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  echo "Configuring in $BUILD_DIR; the first build takes a few minutes (later ones only rebuild what changed)."
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING="$TESTING" >/dev/null
elif [ "$MODE" = tests ] && ! grep -q '^BUILD_TESTING:BOOL=ON' "$BUILD_DIR/CMakeCache.txt"; then
  cmake -S . -B "$BUILD_DIR" -DBUILD_TESTING=ON >/dev/null   # a folder built by run.sh: add the tests
fi
if [ "$MODE" = program ]; then
  cmake --build "$BUILD_DIR" -j"${JOBS:-$(nproc)}" --target halvorn-app
else
  cmake --build "$BUILD_DIR" -j"${JOBS:-$(nproc)}"
fi
