#!/usr/bin/env bash
# The CUPS filter hp48topdf beside CUPS's own text filter, both run by cupsfilter as CUPS runs
# them, and each alone as CUPS starts it: the time per page of the PDF each makes of the same
# listing of 1 and of 500 pages (ours as the DeskJet prints it, texttopdf's as plain text), the
# runs of the four interleaved, medians. Prints figures; checks nothing.
# Usage: [RUNS=n] filter_vs_texttopdf.sh BUILD_DIR  (default: 7 runs); run through
# scripts/bench.sh BUILD_DIR filter-speed, which builds the filter there first; needs cupsfilter
# (Debian: cups), texttopdf (cups-filters) and pdfinfo (poppler-utils), which
# scripts/install-deps.sh test installs; bash 5 for its clock.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:?usage: $0 BUILD_DIR}" && pwd)
filter=$build/bin/hp48topdf
[ -x "$filter" ] ||
  { echo "no $filter: scripts/bench.sh BUILD_DIR filter-speed builds it" >&2; exit 1; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# cupsfilter with CUPS's filters and MIME types and ours beside them, in folders of our own.
mkdir -p "$tmp/serverbin/filter" "$tmp/data/mime"
for entry in /usr/lib/cups/*; do
  [ "$(basename "$entry")" = filter ] || ln -s "$entry" "$tmp/serverbin/"
done
# The package's filter and MIME files, where it is installed, give way to the build's: those are
# the ones measured.
for entry in /usr/lib/cups/filter/*; do
  [ "$(basename "$entry")" = hp48topdf ] || ln -s "$entry" "$tmp/serverbin/filter/"
done
ln -s "$filter" "$tmp/serverbin/filter/"
for entry in /usr/share/cups/*; do
  [ "$(basename "$entry")" = mime ] || ln -s "$entry" "$tmp/data/"
done
for entry in /usr/share/cups/mime/*; do
  case "$(basename "$entry")" in
    hp48tools.types | hp48tools.convs) ;;
    *) ln -s "$entry" "$tmp/data/mime/" ;;
  esac
done
ln -s "$root/cups-filter/hp48tools.types" "$root/cups-filter/hp48tools.convs" "$tmp/data/mime/"
printf 'ServerBin %s\nDataDir %s\n' "$tmp/serverbin" "$tmp/data" >"$tmp/cups-files.conf"

# A listing of `pages` pages for either filter (56 lines, which a page of each holds): the head,
# then the same line again and again, with escapes of each symbol set and overprinted glyphs.
make_listing() {
  local pages=$1 i
  {
    printf '%%%%HP: T(3)A(R)F(.);\r\n/V BENCH\r\n'
    for ((i = 0; i < pages * 56 - 2; i++)); do
      printf '\\<< \\-> a b \\<< a b + \\GS \\v/ 2 \\169 \\Gm "line %d" \\>> \\>>\r\n' "$i"
    done
  } >"$tmp/L$pages.APP"
}

# CUPS names the job's user; a shell without USER (a service, a container) has its id.
user=${USER:-$(id -un)}

pages_of() { pdfinfo "$1" | sed -n 's/^Pages: *//p'; }

# Seconds of one run of a command, the PDF in $tmp/out.pdf; bash's own clock, which starts no
# process of its own around the run.
seconds() {
  local start end
  start=$EPOCHREALTIME
  "$@" >"$tmp/out.pdf" 2>"$tmp/err" || { cat "$tmp/err" >&2; exit 1; }
  end=$EPOCHREALTIME
  echo "$end - $start" | bc -l
}

# The four ways to run a filter, in the order they are shown.
hows=("hp48topdf (cupsfilter)" "texttopdf (cupsfilter)" "hp48topdf (alone)" "texttopdf (alone)")

# Sets `run` to the command of `how` for `listing`.
command_for() {
  local how=$1 listing=$2
  case "$how" in
    "hp48topdf (cupsfilter)")
      run=(cupsfilter -c "$tmp/cups-files.conf" -i application/vnd.hp48-listing
        -m application/pdf "$listing") ;;
    "texttopdf (cupsfilter)") run=(cupsfilter -i text/plain -m application/pdf "$listing") ;;
    # As CUPS starts a filter: job, user, title, copies, options, file.
    "hp48topdf (alone)") run=("$filter" 1 "$user" L.APP 1 "" "$listing") ;;
    "texttopdf (alone)") run=(/usr/lib/cups/filter/texttopdf 1 "$user" L.APP 1 "" "$listing") ;;
  esac
}

# The runs are interleaved, one of each way in turn, after a warm-up run of each that brings the
# font and the filters into the page cache: a machine busy with other work slows all four alike.
# Each way's figure is the median of its `runs` runs.
runs=${RUNS:-7}
echo "median of $runs interleaved runs; ms per page = seconds / the PDF's pages"
printf '%-10s %-28s %6s %10s %12s\n' listing filter pages seconds "ms per page"
for pages in 1 500; do
  make_listing "$pages"
  listing=$tmp/L$pages.APP
  for i in "${!hows[@]}"; do
    command_for "${hows[$i]}" "$listing"
    seconds "${run[@]}" >/dev/null
    cp "$tmp/out.pdf" "$tmp/out$i.pdf"
    : >"$tmp/times$i"
  done
  for ((round = 0; round < runs; round++)); do
    for i in "${!hows[@]}"; do
      command_for "${hows[$i]}" "$listing"
      seconds "${run[@]}" >>"$tmp/times$i"
    done
  done
  for i in "${!hows[@]}"; do
    s=$(sort -n "$tmp/times$i" | sed -n "$(((runs + 1) / 2))p")
    n=$(pages_of "$tmp/out$i.pdf")
    printf '%-10s %-28s %6d %10.4f %12.3f\n' "$pages" "${hows[$i]}" "$n" "$s" \
      "$(echo "$s * 1000 / $n" | bc -l)"
  done
done
