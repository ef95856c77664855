#!/usr/bin/env bash
# The IPP printing figures (a benchmark, not a test), on ippeveprinter printers of the loopback
# interface, each doing its jobs at once (its job command is /usr/bin/true):
#   time    seconds for a 100-page listing from the start of the job (the name given as the
#           parameter, as if typed and ended with Enter) until qaxprint ends: the printer has
#           accepted the whole document and reported the job done, which follows at once here.
#           On a PCL, a PDF and a PWG raster printer, beside the same listing printed to a file.
#   memory  peak resident memory of qaxprint while a 1,000-page listing goes to the PDF printer,
#           beside a 100-page one: pages are drawn and sent as they end, never all held.
# Usage: listing-printer/bench/ipp.sh BUILD_DIR; run through scripts/bench.sh BUILD_DIR ipp, which
# builds qaxprint and pclpreview there first. It runs itself under scripts/ipp-test-env.sh, which
# gives ippeveprinter its D-Bus bus and avahi-daemon.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$here/../.." && pwd)
build=$(cd "${1:?usage: $0 BUILD_DIR}" && pwd)
qaxprint=$build/bin/qaxprint
for program in "$qaxprint" "$build/bin/pclpreview"; do
  [ -x "$program" ] || { echo "no $program: scripts/bench.sh BUILD_DIR ipp builds it" >&2; exit 1; }
done
if [ -z "${QAX_IPP_BENCH_ENV:-}" ]; then
  QAX_IPP_BENCH_ENV=1 exec "$src/scripts/ipp-test-env.sh" "$0" "$build"
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/qax-ipp-bench.XXXXXX")
printers=()
cleanup() {
  for pid in "${printers[@]}"; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT

# A listing of about $2 pages of letter paper named $1 (about 5,900 bytes a page); its page count.
makeListing() {
  python3 "$here/make_listing.py" "$work/$1" $(($2 * 5900)) >/dev/null
  (cd "$work" && LPT1=$work/$1.prn script -qec "$qaxprint $1" /dev/null </dev/null >/dev/null)
  "$build/bin/pclpreview" --text --paper=letter "$work/$1.prn" | tr -cd '\f' | wc -c |
    awk '{ print $1 + 1 }'
}

# A free port on 127.0.0.1 for each printer.
freePort() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0))
print(s.getsockname()[1])'
}
# Starts a printer of format $1 and sets the variable named $2 to its URI; run in this shell, not
# in a command substitution, so that the cleanup knows the printer's pid.
startPrinter() {
  local port
  port=$(freePort)
  mkdir -p "$work/spool-$port"
  /usr/sbin/ippeveprinter -r off -k -c /usr/bin/true -d "$work/spool-$port" -f "$1" -p "$port" \
    -n localhost "bench $port" >"$work/ippeveprinter-$port.log" 2>&1 &
  printers+=($!)
  for _ in $(seq 100); do
    ipptool -q "ipp://127.0.0.1:$port/ipp/print" get-printer-attributes.test 2>/dev/null && {
      printf -v "$2" '%s' "ipp://127.0.0.1:$port/ipp/print"
      return
    }
    sleep 0.1
  done
  echo "ipp.sh: ippeveprinter does not start: $(cat "$work/ippeveprinter-$port.log")" >&2
  exit 1
}

# Seconds the whole qaxprint takes to print listing $1 to LPT1=$2, in a terminal (script -q);
# taken inside, so script's own start does not count.
inTerminal() {
  (cd "$work" && LPT1=$2 script -qec "/usr/bin/time -f %e -o $work/time $qaxprint $1" /dev/null \
    </dev/null >/dev/null)
  cat "$work/time"
}
peakKiB() {  # peak resident memory of qaxprint printing listing $1 to LPT1=$2, in KiB
  (cd "$work" && LPT1=$2 script -qec \
    "setarch -R /usr/bin/time -v -o $work/time $qaxprint $1" /dev/null </dev/null >/dev/null)
  sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time"
}

pages100=$(makeListing P100 100)
size100=$(stat -c %s "$work/P100.APP")
startPrinter application/vnd.hp-PCL pcl
startPrinter application/pdf pdf
startPrinter image/pwg-raster raster
rm -f "$work/file.prn"
echo "time: $pages100-page listing ($size100 bytes):" \
  "file $(inTerminal P100 "$work/file.prn") s," \
  "PCL printer $(inTerminal P100 "$pcl") s," \
  "PDF printer $(inTerminal P100 "$pdf") s," \
  "PWG raster printer $(inTerminal P100 "$raster") s"

pages1000=$(makeListing P1000 1000)
echo "memory: peak resident on the PDF printer: $pages100 pages $(peakKiB P100 "$pdf") KiB," \
  "$pages1000 pages $(peakKiB P1000 "$pdf") KiB; to a file $(peakKiB P1000 "$work/file.prn") KiB"
