#!/usr/bin/env bash
# The Debian package, tested as a user gets it: built by scripts/package.sh, its contents listed
# by dpkg-deb, a dependency on each library its programs link (by the name that the release gives
# the library's package), lintian with no error and no warning; its programs run from the
# unpacked package; and its CUPS filter on a CUPS scheduler of the test's own (its own ServerRoot,
# its ServerBin with CUPS's filters and backends and ours, its DataDir with CUPS's MIME types and
# ours, its own port on 127.0.0.1) whose queue prints on an IPP Everywhere printer (ippeveprinter)
# that keeps the documents it gets. What that printer gets, read by pdftotext, is pclpreview's text
# view of qaxprint's stream (hp48topcl's) for the listing. The servers are stopped by their pids;
# everything goes in the test's own folder, nothing into the system's CUPS folders.
# Usage: package_test.sh SOURCE_DIR; run under scripts/ipp-test-env.sh, which gives ippeveprinter
# its D-Bus bus and avahi-daemon.
set -uo pipefail
src=$(cd "${1:?usage: $0 SOURCE_DIR}" && pwd)

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
# Ends the test at once: what follows needs what failed.
fatal() {
  echo "FAIL: $*" >&2
  exit 1
}

tmp=$(mktemp -d) || fatal "no temporary folder"
# cupsd runs filters and backends as the lp user: they must reach the unpacked filter and the spool.
chmod 755 "$tmp"
# What the tools the test runs keep for a while (lintian's caches, the package's build) goes in the
# test's own folder too, and with it.
mkdir "$tmp/tmp" || fatal "no folder for temporary files"
export TMPDIR=$tmp/tmp
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  rm -rf "$tmp"
}
trap cleanup EXIT

# Waits up to $1 seconds for a command to succeed.
await() {
  local seconds=$1 i
  shift
  for ((i = 0; i < seconds * 10; i++)); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

# A port on 127.0.0.1 where nothing listens.
free_port() {
  local port i
  for ((i = 0; i < 100; i++)); do
    port=$((20000 + RANDOM % 40000))
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
      echo "$port"
      return 0
    fi
  done
  return 1
}

# The text's lines word by word: pdftotext takes the blanks between and before words by its own
# measure, so every run of blanks is one blank here and none stands at a line's ends.
words() { sed -e 's/  */ /g' -e 's/^ //' -e 's/ $//'; }
# The trailer's weekday, date and time, which two runs print at different instants.
without_clock() {
  sed -E 's/am [A-Za-z]+, den [0-9.]+ um [0-9:.]+ Uhr/am WEEKDAY, den DATE um TIME Uhr/'
}

echo "== the package built"
deb=$(OUT_DIR="$tmp/out" JOBS=${JOBS:-4} "$src/scripts/package.sh" | tail -n 1) ||
  fatal "scripts/package.sh failed"
[ -f "$deb" ] || fatal "scripts/package.sh made no package: $deb"
version=$(sed -n 's/^project(hp48tools VERSION \([0-9.]*\).*/\1/p' "$src/CMakeLists.txt")
[ "$(basename "$deb")" = "hp48tools_${version}_$(dpkg --print-architecture).deb" ] ||
  fail "the package's name: $(basename "$deb")"

echo "== its contents"
contents=$(dpkg-deb -c "$deb") || fatal "dpkg-deb -c failed"
for path in usr/bin/qaxprint usr/bin/lcdpage usr/bin/pclpreview usr/bin/hp48topcl \
  usr/lib/cups/filter/hp48topdf usr/share/cups/mime/hp48tools.types \
  usr/share/cups/mime/hp48tools.convs usr/share/doc/hp48tools/copyright \
  usr/share/doc/hp48tools/README.md.gz usr/share/doc/hp48tools/examples/DEMO.APP \
  usr/share/man/man1/qaxprint.1.gz usr/share/man/man1/lcdpage.1.gz \
  usr/share/man/man1/pclpreview.1.gz usr/share/man/man1/hp48topcl.1.gz \
  usr/share/man/man1/hp48topdf.1.gz usr/bin/hp48link usr/share/man/man1/hp48link.1.gz \
  usr/share/lintian/overrides/hp48tools; do
  grep -q " \./$path\$" <<<"$contents" || fail "the package lacks /$path"
done
# The programs as root's and executable by all, as CUPS wants its filters; nothing elsewhere.
grep -qE '^-rwxr-xr-x root/root .* \./usr/lib/cups/filter/hp48topdf$' <<<"$contents" ||
  fail "the filter's owner or mode: $(grep hp48topdf\$ <<<"$contents")"
# Every entry is one of the package's folders, a folder above them, or a file in them.
ours='usr/(bin|lib/cups/filter|share/(cups/mime|doc/hp48tools|man/man1|lintian/overrides))(/.*)?'
above='|usr/|usr/lib/|usr/lib/cups/|usr/share/|usr/share/cups/|usr/share/doc/|usr/share/man/|'
above+='usr/share/lintian/|'
grep -vE " \./($ours$above)\$" <<<"$contents" | grep . &&
  fail "the package holds files outside its folders"

echo "== its dependencies"
root=$tmp/root
dpkg-deb -x "$deb" "$root" || fatal "dpkg-deb -x failed"
# The licence, in the machine-readable copyright file that Debian reads.
grep -qx 'License: Expat' "$root/usr/share/doc/hp48tools/copyright" ||
  fail "the copyright file grants no Expat licence:" \
    "$(head -n 20 "$root/usr/share/doc/hp48tools/copyright")"
depends=$(dpkg-deb -f "$deb" Depends)
# Its packages' names alone, one a line, without versions (names such as libstdc++6 are no regex).
depends_names=$(tr ',' '\n' <<<"$depends" | sed 's/^ *//; s/[ (].*//')
# The libraries the programs link, by their sonames.
sonames=$(for program in "$root"/usr/bin/* "$root"/usr/lib/cups/filter/*; do
  readelf -d "$program" | sed -n 's/.*(NEEDED) *Shared library: \[\(.*\)\]$/\1/p'
done | sort -u)
for library in libc libcairo libcups libpaper libfontconfig; do
  grep -q "^$library\.so\." <<<"$sonames" || fail "no program links $library: $sonames"
done
# Each library's package, as this release names it (libcups2 or libcups2t64, libpaper1 or
# libpaper2), is a dependency, and so are the fonts that pclpreview draws with.
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH) || fatal "dpkg-architecture failed"
for soname in $sonames; do
  # dpkg-query's lines: "PACKAGE:ARCH[, PACKAGE:ARCH...]: PATH".
  owners=$(dpkg-query -S "*/$multiarch/$soname" 2>/dev/null | grep -v '^diversion' |
    sed 's/: [^:]*$//' | tr ',' '\n' | sed 's/^ *//; s/:.*//' | sort -u)
  [ -n "$owners" ] || { fail "no installed package has $soname"; continue; }
  for dependency in $owners; do
    grep -qxF "$dependency" <<<"$depends_names" ||
      fail "the package does not depend on $dependency, which has $soname: $depends"
  done
done
grep -qxF fonts-dejavu-core <<<"$depends_names" ||
  fail "the package does not depend on fonts-dejavu-core: $depends"
# hp48link runs C-Kermit, which the rest of the package does without: recommended, so that apt
# brings it by default.
grep -qE '(^|, )ckermit( |,|$)' <<<"$(dpkg-deb -f "$deb" Recommends)" ||
  fail "the package does not recommend ckermit: $(dpkg-deb -f "$deb" Recommends)"

echo "== lintian"
lintian_report=$(lintian "$deb" 2>&1)
grep -E '^[EW]: ' <<<"$lintian_report" && fail "lintian has errors or warnings"
lintian --fail-on error,warning "$deb" >/dev/null 2>&1 || fail "lintian fails: $lintian_report"

echo "== the unpacked programs"
bin=$root/usr/bin
work=$tmp/work
mkdir -p "$work"
cp "$src/tests/data/CLOCK.APP" "$root/usr/share/doc/hp48tools/examples/DEMO.APP" "$work/"
cd "$work" || fatal "no work folder"
for program in pclpreview hp48topcl hp48link; do
  [ "$("$bin/$program" --version)" = "$program $version" ] || fail "$program --version"
done
# qaxprint and lcdpage need a terminal: script(1) gives them one.
qaxprint_screen=$(script -qec "$bin/qaxprint /?" /dev/null </dev/null)
[ $? -eq 2 ] || fail "qaxprint /? does not end with the syntax screen's code 2"
grep -q "QAX-PRINT  Version 2.1" <<<"$qaxprint_screen" || fail "qaxprint's syntax screen"
rm -f "$tmp/demo.prn"
script -qec "env LPT1=$tmp/demo.prn $bin/qaxprint DEMO +k" /dev/null </dev/null >/dev/null ||
  fail "qaxprint DEMO +k"
"$bin/hp48topcl" -k -o "$tmp/demo.pcl" DEMO.APP || fail "hp48topcl -k DEMO.APP"
cmp -s <(tail -c +2 "$tmp/demo.prn") "$tmp/demo.pcl" ||
  fail "hp48topcl's stream is not qaxprint's job without the probe's blank"
"$bin/pclpreview" --text "$tmp/demo.pcl" | grep -q '^/V DEMO 1.0$' || fail "pclpreview --text"
(sleep 1; printf 'HI'; sleep 0.5; printf '\033'; sleep 1) |
  script -qec "$bin/lcdpage HI.PRG" /dev/null >/dev/null || fail "lcdpage HI.PRG"
grep -q '"HI"' HI.PRG 2>/dev/null || fail "lcdpage wrote no program"
# hp48link: a port that is not there is told in plain words before C-Kermit is started.
link_message=$(HP48_PORT=$tmp/no-such-port "$bin/hp48link" send HI.PRG 2>&1)
[ $? -eq 3 ] || fail "hp48link on a missing port does not end with code 3: $link_message"
grep -q "the port $tmp/no-such-port does not exist" <<<"$link_message" ||
  fail "hp48link's message for a missing port: $link_message"

echo "== a CUPS scheduler of the test's own, printing on an IPP Everywhere printer"
printer_port=$(free_port) || fatal "no free port"
mkdir -p "$tmp/printer/spool"
/usr/sbin/ippeveprinter -r off -k -c /usr/bin/true -d "$tmp/printer/spool" -f application/pdf \
  -p "$printer_port" -n localhost "hp48tools package test $printer_port" \
  >"$tmp/printer/log" 2>&1 &
pids+=($!)
printer_uri=ipp://127.0.0.1:$printer_port/ipp/print
await 15 ipptool -q "$printer_uri" get-printer-attributes.test ||
  fatal "ippeveprinter does not answer: $(cat "$tmp/printer/log")"

cups=$tmp/cups
mkdir -p "$cups"/{spool,cache,state,log,serverbin/filter,data/mime}
# CUPS's own programs and data, and ours beside them.
for entry in /usr/lib/cups/*; do
  [ "$(basename "$entry")" = filter ] || ln -s "$entry" "$cups/serverbin/"
done
ln -s /usr/lib/cups/filter/* "$cups/serverbin/filter/"
ln -s "$root/usr/lib/cups/filter/hp48topdf" "$cups/serverbin/filter/"
for entry in /usr/share/cups/*; do
  [ "$(basename "$entry")" = mime ] || ln -s "$entry" "$cups/data/"
done
ln -s /usr/share/cups/mime/* "$root"/usr/share/cups/mime/* "$cups/data/mime/"
cups_port=$(free_port) || fatal "no free port"
# Every file of the scheduler in its folder, the printcap too: the system's lists its own queues.
cat >"$cups/cups-files.conf" <<CONF
ServerRoot $cups
ServerBin $cups/serverbin
DataDir $cups/data
RequestRoot $cups/spool
TempDir $cups/spool
CacheDir $cups/cache
StateDir $cups/state
ErrorLog $cups/log/error_log
AccessLog $cups/log/access_log
PageLog $cups/log/page_log
Printcap $cups/printcap
CONF
cat >"$cups/cupsd.conf" <<CONF
Listen 127.0.0.1:$cups_port
LogLevel debug
Browsing No
WebInterface No
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
/usr/sbin/cupsd -f -c "$cups/cupsd.conf" -s "$cups/cups-files.conf" &
pids+=($!)
server=127.0.0.1:$cups_port
# Clients ask this scheduler, with no lpoptions of the user or the system.
export CUPS_SERVER=$server CUPS_SERVERROOT=$cups
await 15 lpstat -r >/dev/null 2>&1 || fatal "cupsd does not answer: $(cat "$cups/log/error_log")"
# A scheduler that has just begun may drop a client's first connection on a busy machine; making
# the queue again is the same queue.
await 30 lpadmin -p hp48q -E -v "$printer_uri" -m everywhere ||
  fatal "lpadmin cannot make the queue: $(tail -n 20 "$cups/log/error_log")"

documents() { find "$tmp/printer/spool" -type f -name '*-*' -size +0; }
more_documents_than() { [ "$(documents | wc -l)" -gt "$1" ]; }
# Prints a listing with lp OPTIONS...; the document the printer got, as pdftotext reads it, on
# standard output.
print() {
  local before
  before=$(documents | wc -l)
  lp -d hp48q "$@" >/dev/null || return 1
  await 60 more_documents_than "$before" || {
    echo "no document reached the printer: $(tail -n 30 "$cups/log/error_log")" >&2
    return 1
  }
  local newest
  # ippeveprinter names each document after its job's number: the last job's is the newest.
  newest=$(documents | awk -F/ '{ split($NF, n, "-"); print n[1], $0 }' | sort -n | tail -n 1 |
    cut -d' ' -f2-)
  pdftotext -layout -enc UTF-8 "$newest" -
}
# pclpreview's text view of hp48topcl's stream for the listing, with the form feed that
# pdftotext puts after each page; hp48topcl OPTIONS... LISTING PAPER.
text_view() {
  local paper=${*: -1}
  "$bin/hp48topcl" "${@:1:$#-1}" >"$tmp/view.pcl" 2>/dev/null &&
    "$bin/pclpreview" --text "--paper=$paper" "$tmp/view.pcl" && printf '\f'
}

# The scheduler keeps the queue's PPD in its ServerRoot once it has written the queue out.
await 30 test -s "$cups/ppd/hp48q.ppd" || fatal "the scheduler wrote no PPD for the queue"
queue_paper=$(sed -n 's/^\*DefaultPageSize: *//p' "$cups/ppd/hp48q.ppd" | tr -d '\r')
case "$queue_paper" in
  A4) paper=A4 ;;
  Letter) paper=letter ;;
  *) fatal "the test printer's default paper is neither A4 nor letter: $queue_paper" ;;
esac
other=$([ "$paper" = A4 ] && echo letter || echo A4)
# lp options, hp48topcl's for the same job, the paper of the pages.
cases=(
  "||$paper"
  "-o hp48-keep-head|-k|$paper"
  "-o hp48-author|-a|$paper"
  "-o hp48-author -o hp48-keep-head -o media=$other|-a -k|$other"
)
for listing in CLOCK.APP DEMO.APP; do
  for c in "${cases[@]}"; do
    IFS='|' read -r lp_options flags case_paper <<<"$c"
    echo "-- lp $lp_options $listing"
    # shellcheck disable=SC2086
    got=$(print $lp_options "$listing") || { fail "lp $lp_options $listing"; continue; }
    # shellcheck disable=SC2086
    want=$(text_view $flags "$listing" "$case_paper")
    if [ "$(words <<<"$got" | without_clock)" != "$(words <<<"$want" | without_clock)" ]; then
      fail "lp $lp_options $listing: the printer's pages are not pclpreview's text view"
      diff <(words <<<"$want") <(words <<<"$got") | head -n 20 >&2
    fi
  done
done
# The options change the pages as +a and +k change qaxprint's.
plain=$(print DEMO.APP | words)
author=$(print -o hp48-author DEMO.APP | words)
grep -q '^Ausdruck wurde erstellt mit QAX-Druck V2.1 written by' <<<"$author" ||
  fail "-o hp48-author prints no author line"
grep -q 'Ausdruck' <<<"$plain" && fail "an author line without -o hp48-author"
# A listing known by its content, the transfer header, under a name without .APP.
cp CLOCK.APP clock-listing
got=$(print -o hp48-keep-head clock-listing | words) || fail "lp clock-listing"
[ "$got" = "$(text_view -k CLOCK.APP "$paper" | words)" ] ||
  fail "a file that begins with %%HP: is not printed as a listing"

echo "== what the filter refuses by its first bytes, CUPS refuses as it comes: no job is left"
printf 'HPHP48-E\0\021\222binary' >BINARY.APP
printf '%%PDF-1.7\n%%\342\343\n1 0 obj\n' >NOTES.APP
documents_before=$(documents | wc -l)
for doc in BINARY.APP:binary-object NOTES.APP:not-a-listing; do
  refusal=$(lp -d hp48q "${doc%%:*}" 2>&1) && fail "lp took ${doc%%:*}: $refusal"
  grep -qF "Unsupported document-format \"application/vnd.hp48-${doc#*:}\"" <<<"$refusal" ||
    fail "lp's refusal of ${doc%%:*}: $refusal"
done
# The jobs before them finish; lp cancels at once the job it made for each refused document.
await 30 sh -c '[ -z "$(lpstat -o hp48q)" ]' ||
  fail "jobs are left in the queue: $(lpstat -l -o hp48q)"
[ "$(documents | wc -l)" -eq "$documents_before" ] || fail "a refused document reached the printer"

echo "== a binary object sent as a listing: the filter's error, the job stopped, the queue goes on"
documents_before=$(documents | wc -l)
job=$(lp -d hp48q -o document-format=application/vnd.hp48-listing BINARY.APP |
  sed -n 's/^request id is \([^ ]*\) .*/\1/p')
[ -n "$job" ] || fail "lp -o document-format=application/vnd.hp48-listing BINARY.APP"
message="hp48topdf: the document is a binary calculator object, not a listing"
await 60 grep -q "\[Job ${job#hp48q-}\] .*$message" "$cups/log/error_log" ||
  fail "the scheduler's log has no error line of the filter for $job: $(
    grep -E "\[Job ${job#hp48q-}\] ([A-Z]|.*(type|filter))" "$cups/log/error_log" | head -n 20)"
await 30 sh -c "lpstat -l -p hp48q | grep -q 'binary calculator object'" ||
  fail "the queue does not show the filter's error: $(lpstat -l -p hp48q)"
# The job shows the filter's words until the scheduler stops it, then its own "Filter failed";
# the queue keeps the reason.
lpstat -l -o hp48q | grep -qE 'Status: .*(binary calculator object|Filter failed)' ||
  fail "the job does not show the filter's error: $(lpstat -l -o hp48q)"
lpstat -W completed -o hp48q | grep -q "^$job " && fail "the binary object's job $job completed"
[ "$(documents | wc -l)" -eq "$documents_before" ] || fail "the binary object reached the printer"
# A queue that CUPS stopped would hold the next job: it prints.
got=$(print CLOCK.APP | words) || fail "lp CLOCK.APP after the refused jobs"
[ "$got" = "$(text_view CLOCK.APP "$paper" | words)" ] ||
  fail "the listing after the refused jobs is not printed as it should be"

[ $failures -eq 0 ] || { echo "$failures failures" >&2; exit 1; }
echo "all passed"
