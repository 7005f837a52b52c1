#!/usr/bin/env bash
# Shared set-up for run.sh and test.sh: installs the Debian packages that are missing,
# then configures and builds into ./build. Fast when nothing changed.
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(cmake ninja-build g++ pkg-config
          qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite
          libgcrypt20-dev qtkeychain-qt6-dev libsqlite3-dev libmariadb-dev
          mariadb-server mariadb-client poppler-utils fonts-dejavu-core
          sqlite3 faketime  # sqlite3: the benchmarks' baselines; faketime: tests on set calendar days
          python3-icalendar python3-vobject)  # two iCalendar readers for the export tests

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing packages: ${missing[*]} (run as root to install them)" >&2
    exit 1
  fi
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

BUILD_DIR=${BUILD_DIR:-build}
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$BUILD_DIR" -j"$(nproc)"
