#!/usr/bin/env bash
# The filter's MIME types as CUPS's own typing reads them (cupsfilter, on a data folder of CUPS's
# types and ours), beside what the filter does with the same file: every listing is
# application/vnd.hp48-listing, which the filter prints; what the filter refuses by its first
# bytes is one of the two types that nothing converts, which CUPS refuses as it comes; a file of
# another name keeps CUPS's own type.
# Usage: mime_types_test.sh SOURCE_DIR HP48TOPDF
set -uo pipefail
src=$(cd "${1:?usage: $0 SOURCE_DIR HP48TOPDF}" && pwd)
filter=${2:?usage: $0 SOURCE_DIR HP48TOPDF}

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
command -v cupsfilter >/dev/null || [ -x /usr/sbin/cupsfilter ] || {
  echo "FAIL: cupsfilter is not installed: run scripts/install-deps.sh test" >&2
  exit 1
}
PATH=$PATH:/usr/sbin

tmp=$(mktemp -d) || exit 1
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/data/mime" "$tmp/docs"
# CUPS's types, but an installed copy of ours: the source's are the ones tried.
for entry in /usr/share/cups/mime/*.types; do
  [ "$(basename "$entry")" = hp48tools.types ] || ln -s "$entry" "$tmp/data/mime/"
done
ln -s "$src/cups-filter/hp48tools.types" "$tmp/data/mime/"
# A type that nothing converts to: cupsfilter's refusal to make it names the document's type.
echo 'application/vnd.hp48-test-sink' >"$tmp/data/mime/sink.types"
printf 'DataDir %s\nServerBin /usr/lib/cups\n' "$tmp/data" >"$tmp/cups-files.conf"

# The type CUPS gives the file, "unknown" for none.
type_of() {
  local said
  said=$(cupsfilter -c "$tmp/cups-files.conf" -m application/vnd.hp48-test-sink --list-filters \
    "$1" 2>&1)
  case "$said" in
    *"Unable to determine MIME type"*) echo unknown ;;
    *) sed -n 's|^cupsfilter: No filter to convert from \(.*\) to .*-test-sink\.$|\1|p' \
      <<<"$said" ;;
  esac
}

# What the filter does with the file, as CUPS runs it: "prints" (a PDF, exit code 0) or "refuses"
# (exit code 1 with an ERROR: line that says what the document is).
verdict_of() {
  local errors
  errors=$("$filter" 1 someone title 1 "" "$1" 2>&1 >/dev/null)
  case $? in
    0) echo prints ;;
    1) if grep -q '^ERROR: hp48topdf: the document is ' <<<"$errors"; then echo refuses; else
         echo "fails: $errors"; fi ;;
    *) echo "ends with another code: $errors" ;;
  esac
}

clock=$(cat "$src/tests/data/CLOCK.APP")
# Columns: the file's name, its bytes (printf's %b; CLOCK stands for the listing CLOCK.APP), the
# type CUPS must give it, what the filter does with it ("-": not asked). The signatures' names
# take the .APP spellings in turn.
cases=(
  "CLOCK.APP|CLOCK|application/vnd.hp48-listing|prints"
  "clock.app|CLOCK|application/vnd.hp48-listing|prints"
  "Clock.aPp|CLOCK|application/vnd.hp48-listing|prints"
  "clock-listing|CLOCK|application/vnd.hp48-listing|prints"
  "OBJ.APP|HPHP48-E\\0\\021\\222|application/vnd.hp48-binary-object|refuses"
  "obj49.bin|HPHP49-X\\0\\021|application/vnd.hp48-binary-object|-"
  "PDF.APP|%PDF-1.7\\n%\\342\\343\\n|application/vnd.hp48-not-a-listing|refuses"
  "ps.app|%!PS-Adobe-3.0\\n|application/vnd.hp48-not-a-listing|refuses"
  "elf.App|\\177ELF\\002\\001\\001\\0|application/vnd.hp48-not-a-listing|refuses"
  "png.aPP|\\211PNG\\r\\n\\032\\n\\0\\0|application/vnd.hp48-not-a-listing|refuses"
  "jpeg.ApP|\\377\\330\\377\\340\\0\\020JFIF|application/vnd.hp48-not-a-listing|refuses"
  "gif87.APp|GIF87a\\001\\0|application/vnd.hp48-not-a-listing|refuses"
  "gif89.apP|GIF89a\\001\\0|application/vnd.hp48-not-a-listing|refuses"
  "tiff.aPp|II*\\0\\010\\0\\0\\0|application/vnd.hp48-not-a-listing|refuses"
  "tiff-mm.APP|MM\\0*\\0\\0\\0\\010|application/vnd.hp48-not-a-listing|refuses"
  "xz.app|\\3757zXZ\\0\\0\\004|application/vnd.hp48-not-a-listing|refuses"
  "zstd.App|\\050\\265\\057\\375\\044\\0|application/vnd.hp48-not-a-listing|refuses"
  "zip.aPP|PK\\003\\004\\024\\0|application/vnd.hp48-not-a-listing|refuses"
  "zip-empty.ApP|PK\\005\\006\\0\\0|application/vnd.hp48-not-a-listing|refuses"
  "7z.APp|7z\\274\\257\\047\\034\\0\\004|application/vnd.hp48-not-a-listing|refuses"
  "office.apP|\\320\\317\\021\\340\\241\\261\\032\\341|application/vnd.hp48-not-a-listing|refuses"
  "paper.pdf|%PDF-1.7\\n%\\342\\343\\n|application/pdf|-"
  "picture.png|\\211PNG\\r\\n\\032\\n\\0\\0|image/png|-"
)
for c in "${cases[@]}"; do
  IFS='|' read -r name bytes want_type want_verdict <<<"$c"
  doc=$tmp/docs/$name
  if [ "$bytes" = CLOCK ]; then printf '%s\n' "$clock" >"$doc"; else
    printf '%b' "$bytes" >"$doc" && printf 'and more of the file\n%.0s' {1..20} >>"$doc"; fi
  got_type=$(type_of "$doc")
  [ "$got_type" = "$want_type" ] || fail "$name: CUPS types it $got_type, not $want_type"
  if [ "$want_verdict" != - ]; then
    got_verdict=$(verdict_of "$doc")
    [ "$got_verdict" = "$want_verdict" ] || fail "$name: the filter $got_verdict"
  fi
done

# A compressed listing: CUPS types what gzip holds and unpacks it for the filter.
gzip -c "$src/tests/data/CLOCK.APP" >"$tmp/docs/CLOCK-GZ.APP"
got_type=$(type_of "$tmp/docs/CLOCK-GZ.APP")
[ "$got_type" = application/vnd.hp48-listing ] ||
  fail "a gzip-compressed listing: CUPS types it $got_type"
gzip -c "$tmp/docs/PDF.APP" >"$tmp/docs/PDF-GZ.APP"
got_type=$(type_of "$tmp/docs/PDF-GZ.APP")
[ "$got_type" = application/vnd.hp48-not-a-listing ] ||
  fail "a gzip-compressed PDF named .APP: CUPS types it $got_type"

[ $failures -eq 0 ] || { echo "$failures failures" >&2; exit 1; }
echo "all passed"
