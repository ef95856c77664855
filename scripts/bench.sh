#!/usr/bin/env bash
# Runs the benchmarks on a configured build folder: builds there the targets each one needs, runs
# it, and prints its figures (benchmarks check nothing). With a NAME, that benchmark alone, given
# the ARGUMENTs after it; --list names them all. The figures are of the folder's build type
# (scripts/build.sh makes RelWithDebInfo). The benchmarks need GNU time, python3 and bc (Debian:
# time, python3, bc) beside what scripts/install-deps.sh test installs.
# Usage: scripts/bench.sh BUILD_DIR [NAME [ARGUMENT...]] | --list
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

# The benchmarks in the order they run: name, what it measures.
names=(pages translate ipp silent-printer console filter-memory filter-speed)
declare -A about=(
  [pages]="pclpreview's PDF and PNG pages a second and peak memory, 100 and 1,000 pages"
  [translate]="qaxprint's translation speed, peak memory and system calls on large listings"
  [ipp]="qaxprint on IPP printers of each format, 100 pages; peak memory at 1,000"
  [silent-printer]="seconds to qaxprint's screen and prompt on an IPP printer that never answers"
  [console]="bytes the console sends to the terminal per character typed and per redraw"
  [filter-memory]="the CUPS filter's peak memory and time beside hp48topcl's on a 50 MB listing"
  [filter-speed]="the CUPS filter's time per page beside CUPS's texttopdf, 1 and 500 pages"
)
# The targets each builds in the build folder.
declare -A targets=(
  [pages]="pclpreview"
  [translate]="translate_driver qaxprint"
  [ipp]="qaxprint pclpreview"
  [silent-printer]="qaxprint"
  [console]="console_render_bench"
  [filter-memory]="hp48topcl hp48topdf"
  [filter-speed]="hp48topdf"
)

list() {
  local name
  for name in "${names[@]}"; do printf '  %-15s %s\n' "$name" "${about[$name]}"; done
}
usage() {
  {
    echo "usage: $0 BUILD_DIR [NAME [ARGUMENT...]] | --list"
    echo "benchmarks:"
    list
  } >&2
  exit 2
}

# Runs benchmark $1 on build folder $2, with the arguments after them.
run() {
  local name=$1 build=$2
  shift 2
  case "$name" in
    pages) "$root/pages/bench/pages_per_second.sh" "$build" "$@" ;;
    translate) "$root/listing-printer/bench/throughput.sh" "$build" "$@" ;;
    ipp) "$root/listing-printer/bench/ipp.sh" "$build" "$@" ;;
    silent-printer) python3 "$root/listing-printer/bench/silent_printer.py" "$build" "$@" ;;
    console) "$build/console/console_render_bench" "$@" ;;
    filter-memory) "$root/cups-filter/bench/memory.sh" "$build" "$@" ;;
    filter-speed) "$root/cups-filter/bench/filter_vs_texttopdf.sh" "$build" "$@" ;;
  esac
}

[ "${1:-}" = --list ] && { list; exit 0; }
[ $# -ge 1 ] || usage
[ -f "$1/CMakeCache.txt" ] ||
  { echo "bench.sh: $1 is no configured build folder (cmake -S . -B $1)" >&2; exit 2; }
build=$(cd "$1" && pwd)
shift
chosen=("${names[@]}")
if [ $# -ge 1 ]; then
  if [ -z "$1" ] || [ -z "${about[$1]+set}" ]; then
    echo "bench.sh: no benchmark $1" >&2
    usage
  fi
  chosen=("$1")
  shift
fi

needed=()
for name in "${chosen[@]}"; do
  read -ra more <<<"${targets[$name]}"
  needed+=("${more[@]}")
done
log=$(mktemp)
trap 'rm -f "$log"' EXIT
cmake --build "$build" -j "$(nproc)" --target "${needed[@]}" >"$log" 2>&1 ||
  { cat "$log" >&2; echo "bench.sh: the build failed" >&2; exit 1; }

# Every benchmark chosen runs, whatever one before it did; the exit names those that failed.
failed=()
for name in "${chosen[@]}"; do
  echo "== $name: ${about[$name]}"
  run "$name" "$build" "$@" || failed+=("$name")
done
if ((${#failed[@]} > 0)); then
  echo "bench.sh: failed: ${failed[*]}" >&2
  exit 1
fi
