#!/usr/bin/env bash
# Configures and builds everything into ${BUILD_DIR:-build}; the libFuzzer targets, which need clang,
# into ${BUILD_DIR:-build}-fuzz.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)"
cmake -S . -B "$build-fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_FUZZERS=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build-fuzz" -j "$(nproc)" --target fuzzers
