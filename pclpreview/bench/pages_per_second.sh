#!/usr/bin/env bash
# Benchmark, not a test: renders the same stream of listing pages to one PDF and to PNG pages, side
# by side in one run, and prints pages per second and peak memory (maximum resident set size from
# /usr/bin/time -v) for each. The peak must stay flat as the page count grows, since every page is
# written out when it ends.
# Needs bash 5 (EPOCHREALTIME), GNU time (/usr/bin/time, Debian: time), bc and pdfinfo
# (poppler-utils).
# Usage: pages_per_second.sh PCLPREVIEW [PAGES...]   (default pages: 100 1000)
set -euo pipefail
bin=${1:?usage: $0 path/to/pclpreview [pages...]}
shift
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(100 1000)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One full A4 page as qaxprint prints a listing: 64 lines of 70 columns with PC-8 escapes
# (« » α →), a PC-850 ©, overprinted carriage-return glyphs, and a form feed after the last line
# (a line end there would already start the next page).
line=$' \xae PROG \xe0 2 * \x1a X \x1b(12U\xb8\x1b(10U IF DUP THEN SWAP END <\x08\xc4\xd9 \xaf 1234567890 abcdefghij\r\n'
page=""
for _ in $(seq 64); do page+="$line"; done
page="${page%$'\r\n'}"$'\f'

# Runs pclpreview on stream $1 into $2 and sets `seconds` and `rss` (kB).
measure() {
  local start end
  start=$EPOCHREALTIME
  /usr/bin/time -v -o "$work/time" "$bin" -o "$2" "$1"
  end=$EPOCHREALTIME
  seconds=$(echo "$end - $start" | bc -l)
  rss=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time")
}

printf '%8s %6s %10s %12s %14s\n' pages format seconds pages/second "peak RSS (kB)"
for n in "${counts[@]}"; do
  stream="$work/stream-$n.pcl"
  : > "$stream"
  for _ in $(seq "$n"); do printf '%s' "$page"; done >> "$stream"

  measure "$stream" "$work/out.pdf"
  pages=$(pdfinfo "$work/out.pdf" | awk '/^Pages:/ { print $2 }')
  [ "$pages" -eq "$n" ] || { echo "expected $n pages, the PDF has $pages" >&2; exit 1; }
  printf '%8d %6s %10.2f %12.0f %14d\n' "$n" PDF "$seconds" "$(echo "$n / $seconds" | bc -l)" \
    "$rss"
  pdfRate=$(echo "$n / $seconds" | bc -l)

  mkdir "$work/png"
  measure "$stream" "$work/png/out.png"
  pages=$(find "$work/png" -name 'out-*.png' | wc -l)
  [ "$pages" -eq "$n" ] || { echo "expected $n PNG pages, there are $pages" >&2; exit 1; }
  pngRate=$(echo "$n / $seconds" | bc -l)
  printf '%8d %6s %10.2f %12.0f %14d\n' "$n" PNG "$seconds" "$pngRate" "$rss"
  printf '%8d %6s %10s %12.2f\n' "$n" PNG/PDF "" "$(echo "$pngRate / $pdfRate" | bc -l)"
  rm -rf "$work/png"
done
