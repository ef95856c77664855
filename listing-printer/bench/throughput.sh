#!/bin/sh
# The listing translation's figures (a benchmark, not a test):
#   throughput  a 5 MB listing printed to a file in ${TMPDIR:-/tmp} (the page cache takes it), beside
#               dd bs=1 copying the same file:
#               by the translation alone, and by the whole qaxprint in a terminal (script -q);
#   memory      peak resident memory for a 1 MB and a 100 MB listing (the same: it is streamed);
#   writes      write system calls against the printer write operations, and the reads.
# Usage: listing-printer/bench/throughput.sh BUILD_DIR; run through scripts/bench.sh BUILD_DIR
# translate, which builds the translation's driver and qaxprint there first.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?usage: $0 BUILD_DIR}" && pwd)
driver=$build/listing/translate_driver
qaxprint=$build/bin/qaxprint
for program in "$driver" "$qaxprint"; do
  [ -x "$program" ] ||
    { echo "no $program: scripts/bench.sh BUILD_DIR translate builds it" >&2; exit 1; }
done
# Nothing is made under /dev: the temporary folder holds the listings and the printer file.
work=$(mktemp -d "${TMPDIR:-/tmp}/qax-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

seconds() {  # seconds of wall-clock time the command takes
  /usr/bin/time -f %e -o "$work/time" "$@" >/dev/null
  cat "$work/time"
}
peakKiB() {  # peak resident memory of the command, in KiB; fixed addresses make it repeatable
  setarch -R /usr/bin/time -v -o "$work/time" "$@" >/dev/null
  sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time"
}

# LPT1 under /dev counts as a device, which is opened but never created.
: >"$work/lpt1.prn"
writes5=$(python3 "$here/make_listing.py" "$work/L5" 5000000)
size5=$(stat -c %s "$work/L5.APP")
translate=$(LPT1=$work/lpt1.prn seconds "$driver" "$work/L5")
dd=$(seconds dd if="$work/L5.APP" of="$work/dd.out" bs=1 status=none)
echo "throughput: $size5-byte listing: translation ${translate} s, dd bs=1 ${dd} s," \
  "ratio $(echo "scale=2; $translate / $dd" | bc)"

# The whole program as a user runs it: it needs a terminal, which script gives it; its time is
# taken inside, so script's own start does not count. A tiny listing shows the start-up alone.
inTerminal() {  # seconds the whole qaxprint takes to print the listing $1 to $work/lpt1.prn
  : >"$work/lpt1.prn"
  (cd "$work" && LPT1=$work/lpt1.prn script -qec \
    "/usr/bin/time -f %e -o $work/time $qaxprint $1" /dev/null </dev/null >/dev/null)
  cat "$work/time"
}
printf '/V\r\n' >"$work/TINY.APP"
startup=$(inTerminal TINY)
program=$(inTerminal L5)
echo "throughput: $size5-byte listing: whole qaxprint in a terminal ${program} s" \
  "(start-up alone ${startup} s), ratio $(echo "scale=2; $program / $dd" | bc)"

writes1=$(python3 "$here/make_listing.py" "$work/L1" 1000000)
size1=$(stat -c %s "$work/L1.APP")
python3 "$here/make_listing.py" "$work/L100" 100000000 >/dev/null
echo "peak memory: 1 MB listing $(LPT1=/dev/null peakKiB "$driver" "$work/L1") KiB," \
  "100 MB listing $(LPT1=/dev/null peakKiB "$driver" "$work/L100") KiB"

: >"$work/lpt1.prn"
LPT1=$work/lpt1.prn strace -f -c -e trace=read,write -o "$work/strace" "$driver" "$work/L1"
calls() { awk -v name="$1" '$NF == name { print $4 }' "$work/strace"; }
echo "system calls, 1 MB listing: writes $(calls write) for $writes1 write operations;" \
  "reads $(calls read) for $size1 bytes ($(( size1 / 65536 + 1 )) buffer fills)"

# The whole program: its writes to LPT1 are the listing's, the probe's blank and the two of the
# end of the job; the others go to the terminal.
: >"$work/lpt1.prn"
(cd "$work" && LPT1=$work/lpt1.prn script -qec \
  "strace -f -e trace=openat,write -o $work/strace.all $qaxprint L1" /dev/null </dev/null >/dev/null)
lptFd=$(sed -n 's/.*openat(.*"[^"]*lpt1\.prn".* = \([0-9]*\)$/\1/p' "$work/strace.all" | head -1)
echo "system calls, 1 MB listing, whole qaxprint: writes to LPT1" \
  "$(grep -c "write($lptFd, " "$work/strace.all") for $((writes1 + 3)) write operations"
