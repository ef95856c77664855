#!/usr/bin/env bash
# The CUPS filter's peak memory and time beside hp48topcl's on one large listing (50 MB unless
# MEGABYTES says otherwise), given as a file as CUPS gives it and on standard input through a pipe:
# the filter lays the pages out as the stream is made, so its peak should stand within a few MB of
# hp48topcl's, whatever the listing's size. Prints figures; checks nothing.
# Usage: [MEGABYTES=n] memory.sh BUILD_DIR; run through scripts/bench.sh BUILD_DIR filter-memory,
# which builds both programs there first; needs GNU time (Debian: time).
set -euo pipefail
build=$(cd "${1:?usage: $0 BUILD_DIR}" && pwd)
for program in hp48topcl hp48topdf; do
  [ -x "$build/bin/$program" ] ||
    { echo "no $build/bin/$program: scripts/bench.sh BUILD_DIR filter-memory builds it" >&2
      exit 1; }
done
[ -x /usr/bin/time ] || { echo "no /usr/bin/time: install GNU time (Debian: time)" >&2; exit 1; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
megabytes=${MEGABYTES:-50}

# The head, then the same line of escapes of each symbol set and overprinted glyphs, to the size.
line='\<< \-> a b \<< a b + \GS \v/ 2 \169 \Gm "a line of the listing" \>> \>>'$'\r'
{
  printf '%%%%HP: T(3)A(R)F(.);\r\n/V BENCH\r\n'
  yes "$line" | head -c $((megabytes * 1000 * 1000)) || true  # yes ends by SIGPIPE
} >"$tmp/BIG.APP"

# "NAME: peak KB, seconds" of one run; the output goes nowhere.
measure() {
  local name=$1
  shift
  /usr/bin/time -v -o "$tmp/time" "$@" >/dev/null 2>"$tmp/err" ||
    { cat "$tmp/err" "$tmp/time" >&2; exit 1; }
  printf '%-28s %8s KB peak  %8s s\n' "$name" \
    "$(sed -n 's/^\tMaximum resident set size (kbytes): //p' "$tmp/time")" \
    "$(sed -n 's/^\tElapsed (wall clock) time (h:mm:ss or m:ss): //p' "$tmp/time")"
}

echo "a listing of $megabytes MB ($(stat -c %s "$tmp/BIG.APP") bytes):"
measure "hp48topcl FILE" "$build/bin/hp48topcl" "$tmp/BIG.APP"
measure "hp48topdf ... FILE" "$build/bin/hp48topdf" 1 user title 1 "" "$tmp/BIG.APP"
measure "hp48topdf ... < pipe" sh -c 'cat "$1" | TMPDIR="$2" "$3" 1 user title 1 ""' sh \
  "$tmp/BIG.APP" "$tmp" "$build/bin/hp48topdf"
