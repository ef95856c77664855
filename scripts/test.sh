#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: unit, end to end, and short fuzz runs.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
build=${BUILD_DIR:-build}
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
ctest --test-dir "$build-fuzz" --output-on-failure -j "$(nproc)" -L fuzz
