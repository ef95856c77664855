#!/usr/bin/env bash
# Benchmark, not a test: renders the same stream of listing pages to one PDF and to PNG pages, side
# by side in one run, and prints pages per second and peak memory (maximum resident set size from
# /usr/bin/time -v) for each. The peak must stay flat as the page count grows, since every page is
# written out when it ends. Each is run REPEAT times (default 3): the fastest run's time and the
# largest peak are shown, as other work on the machine only ever slows a run down.
# Needs bash 5 (EPOCHREALTIME), GNU time (/usr/bin/time, Debian: time), bc and pdfinfo
# (poppler-utils).
# Usage: [REPEAT=n] pages_per_second.sh BUILD_DIR [PAGES...]   (default pages: 100 1000); run
# through scripts/bench.sh BUILD_DIR pages, which builds pclpreview there first.
set -euo pipefail
build=$(cd "${1:?usage: $0 BUILD_DIR [pages...]}" && pwd)
shift
bin=$build/bin/pclpreview
[ -x "$bin" ] || { echo "no $bin: scripts/bench.sh BUILD_DIR pages builds it" >&2; exit 1; }
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(100 1000)
repeat=${REPEAT:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One full A4 page as qaxprint prints a listing: 64 lines of 70 columns with PC-8 escapes
# (« » α →), a PC-850 ©, overprinted carriage-return glyphs, and a form feed after the last line
# (a line end there would already start the next page).
line=$' \xae PROG \xe0 2 * \x1a X \x1b(12U\xb8\x1b(10U IF DUP THEN SWAP END <\x08\xc4\xd9 \xaf 1234567890 abcdefghij\r\n'
page=""
for _ in $(seq 64); do page+="$line"; done
page="${page%$'\r\n'}"$'\f'

# Runs pclpreview on stream $1 into $2, $repeat times, and sets `seconds` (the fastest run) and
# `rss` (kB, the largest peak). $3 is a folder to empty before each run.
measure() {
  local start end run took peak
  seconds="" rss=0
  for ((run = 0; run < repeat; run++)); do
    [ -z "${3:-}" ] || rm -f "$3"/*
    start=$EPOCHREALTIME
    /usr/bin/time -v -o "$work/time" "$bin" -o "$2" "$1"
    end=$EPOCHREALTIME
    took=$(echo "$end - $start" | bc -l)
    peak=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time")
    if [ -z "$seconds" ] || [ "$(echo "$took < $seconds" | bc -l)" -eq 1 ]; then seconds=$took; fi
    [ "$peak" -le "$rss" ] || rss=$peak
  done
}

printf '%8s %6s %10s %12s %14s\n' pages format seconds pages/second "peak RSS (kB)"
for n in "${counts[@]}"; do
  stream="$work/stream-$n.pcl"
  : > "$stream"
  for _ in $(seq "$n"); do printf '%s' "$page"; done >> "$stream"

  measure "$stream" "$work/out.pdf"
  pages=$(pdfinfo "$work/out.pdf" | awk '/^Pages:/ { print $2 }')
  [ "$pages" -eq "$n" ] || { echo "expected $n pages, the PDF has $pages" >&2; exit 1; }
  pdfRate=$(echo "$n / $seconds" | bc -l)
  printf '%8d %6s %10.2f %12.0f %14d\n' "$n" PDF "$seconds" "$pdfRate" "$rss"

  mkdir "$work/png"
  measure "$stream" "$work/png/out.png" "$work/png"
  pages=$(find "$work/png" -name 'out-*.png' | wc -l)
  [ "$pages" -eq "$n" ] || { echo "expected $n PNG pages, there are $pages" >&2; exit 1; }
  pngRate=$(echo "$n / $seconds" | bc -l)
  printf '%8d %6s %10.2f %12.0f %14d\n' "$n" PNG "$seconds" "$pngRate" "$rss"
  printf '%8d %6s %10s %12.2f\n' "$n" PNG/PDF "" "$(echo "$pngRate / $pdfRate" | bc -l)"
  rm -rf "$work/png"
done
