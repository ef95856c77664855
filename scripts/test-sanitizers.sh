#!/usr/bin/env bash
# Builds the programs and their tests with AddressSanitizer and UndefinedBehaviorSanitizer (gcc)
# into ${BUILD_DIR:-build}-asan and runs the whole test suite there; the programs the tests start
# are the sanitized ones too. Any report fails the run: undefined behaviour and memory errors stop
# the program, a leak fails its exit. ${JOBS:-$(nproc)} jobs build and test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
build=${BUILD_DIR:-build}-asan
jobs=${JOBS:-$(nproc)}
flags="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
# gcc warns of uninitialised values inside <regex> only when it instruments it: not our code.
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags -Wno-maybe-uninitialized" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
cmake --build "$build" -j "$jobs"

# The tests and the programs they start inherit these settings. fontconfig's start-up allocation
# (scripts/lsan.supp) is known by a function far down its stack, which only the slow unwinder
# reaches (the library has no frame pointers).
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Programs that tests run as another user read the suppressions too, and the checkout may lie in a
# folder closed to that user: they are read from a copy in a folder of this run's, open to all.
supp_dir=$(mktemp -d)
trap 'rm -rf "$supp_dir"' EXIT
chmod 755 "$supp_dir"
install -m 644 scripts/lsan.supp "$supp_dir/lsan.supp"
export LSAN_OPTIONS=suppressions=$supp_dir/lsan.supp
slow=detect_leaks=1:detect_stack_use_after_return=1:fast_unwind_on_malloc=0
fast=detect_leaks=1:detect_stack_use_after_return=1
# The console's and the renderer's unit tests make millions of allocations, far too slow to unwind
# that way, and neither links fontconfig nor starts a program: they run with the fast unwinder.
quick_tests=(console_test render_test)
quick="^($(IFS='|'; echo "${quick_tests[*]}"))\$"
for test in "${quick_tests[@]}"; do
  # All of ldd's lines are read: under pipefail, an ldd cut off by grep -q would hide a match.
  if ldd "$build/console/$test" | grep libfontconfig >/dev/null; then
    echo "$test links fontconfig now: run it with the slow unwinder" >&2
    exit 1
  fi
done
status=0
ASAN_OPTIONS=$slow ctest --test-dir "$build" --output-on-failure -j "$jobs" -E "$quick" || status=1
ASAN_OPTIONS=$fast ctest --test-dir "$build" --output-on-failure -j "$jobs" -R "$quick" || status=1
exit $status
