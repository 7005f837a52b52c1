#!/usr/bin/env bash
# Installs what is missing, builds, and starts Halvorn.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/setup.sh program
exec ./"${BUILD_DIR:-build}"/app/halvorn "$@"
