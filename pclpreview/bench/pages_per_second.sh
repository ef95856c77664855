#!/usr/bin/env bash
# Benchmark, not a test: renders streams of listing pages to PDF and prints pages per second and
# peak memory (maximum resident set size from /usr/bin/time -v). The peak must stay flat as the
# page count grows, since every page is written out when it ends.
# Usage: pages_per_second.sh PCLPREVIEW [PAGES...]   (default pages: 100 1000 5000)
set -euo pipefail
bin=${1:?usage: $0 path/to/pclpreview [pages...]}
shift
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(100 1000 5000)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One full A4 page as qaxprint prints a listing: 64 lines of 70 columns with PC-8 escapes
# (« » α →), a PC-850 ©, overprinted carriage-return glyphs, and a form feed after the last line
# (a line end there would already start the next page).
line=$' \xae PROG \xe0 2 * \x1a X \x1b(12U\xb8\x1b(10U IF DUP THEN SWAP END <\x08\xc4\xd9 \xaf 1234567890 abcdefghij\r\n'
page=""
for _ in $(seq 64); do page+="$line"; done
page="${page%$'\r\n'}"$'\f'

printf '%8s %10s %12s %14s\n' pages seconds pages/second "peak RSS (kB)"
for n in "${counts[@]}"; do
  stream="$work/stream-$n.pcl"
  : > "$stream"
  for _ in $(seq "$n"); do printf '%s' "$page"; done >> "$stream"
  /usr/bin/time -v -o "$work/time" "$bin" -o "$work/out.pdf" "$stream"
  seconds=$(awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, t, ":"); s = 0;
    for (i = 1; i <= n; i++) s = s * 60 + t[i]; print s }' "$work/time")
  rss=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time")
  pages=$(pdfinfo "$work/out.pdf" | awk '/^Pages:/ { print $2 }')
  [ "$pages" -eq "$n" ] || { echo "expected $n pages, the PDF has $pages" >&2; exit 1; }
  printf '%8d %10.2f %12.0f %14d\n' "$n" "$seconds" "$(echo "$n / $seconds" | bc -l)" "$rss"
done
