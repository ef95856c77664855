#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: unit, end to end, and short fuzz runs.
# The libFuzzer targets need clang; they are built into ${BUILD_DIR:-build}-fuzz.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test
scripts/build.sh
build=${BUILD_DIR:-build}
cmake -S . -B "$build-fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_FUZZERS=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build-fuzz" -j "$(nproc)" --target fuzzers
# Both suites run whatever the first one found; the result names each that failed.
failed=()
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" ||
  failed+=("the unit and end-to-end tests")
ctest --test-dir "$build-fuzz" --output-on-failure -j "$(nproc)" -L fuzz ||
  failed+=("the fuzz runs")
if ((${#failed[@]} > 0)); then
  printf 'test.sh: failed: %s\n' "${failed[@]}" >&2
  exit 1
fi
echo "test.sh: the unit and end-to-end tests and the fuzz runs passed"
