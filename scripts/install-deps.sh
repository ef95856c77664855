#!/usr/bin/env bash
# Installs the Debian packages that one set-up command needs, each named as Debian 12 and 13 both
# name it: build (the programs built and run, for scripts/demo.sh), package (those and the Debian
# package's build, for scripts/package.sh) or test (all of that and the test tools and daemons,
# for scripts/test.sh). What the programs build and run with is read from debian/control, where
# each such package is named once: its Build-Depends and the package's Depends. Runs apt-get as
# root (sudo otherwise).
set -euo pipefail
control=$(cd "$(dirname "$0")/.." && pwd)/debian/control

fail() {
  echo "install-deps.sh: $*" >&2
  exit 1
}

# Prints field $3 of the paragraph of debian/control that has a field $1 (of value $2, or any
# value where $2 is empty), its continuation lines joined to its first; nothing where there is no
# such field. Field names are read in any letter case; comment lines are skipped.
control_field() {
  local key=${1,,} wanted=$2 field=${3,,} line name value text="" found=0 matched=0 inField=0
  while IFS= read -r line || [ -n "$line" ]; do
    [[ $line == '#'* ]] && continue
    if [[ -z ${line//[[:space:]]/} ]]; then # a blank line ends the paragraph
      ((matched)) && break
      text="" found=0 inField=0
      continue
    fi
    if [[ $line == [[:space:]]* ]]; then
      ((inField)) && text+=" $line"
      continue
    fi
    name=${line%%:*}
    name=${name,,}
    read -r value <<<"${line#*:}" || true
    inField=0
    [[ $name == "$field" ]] && text=$value found=1 inField=1
    [[ $name == "$key" && (-z $wanted || $value == "$wanted") ]] && matched=1
  done <"$control"
  ((matched && found)) && printf '%s\n' "$text"
  return 0
}

# Prints the package names of relations $1 (such as "cmake, libfoo-dev (>= 2) | libbar-dev"), one
# a line: the first of alternatives, without its version or architecture qualifier; substitution
# variables (${shlibs:Depends}) are left out. Architecture and build-profile restrictions are
# refused rather than guessed at.
relation_names() {
  local entries entry name
  IFS=, read -ra entries <<<"$1"
  for entry in "${entries[@]}"; do
    entry=${entry%%|*}
    read -r entry <<<"$entry" || true
    [[ -z $entry || $entry == \$\{* ]] && continue
    [[ $entry == *[\[\<]* ]] && fail "debian/control: restrictions are not read here: $entry"
    name=${entry%%(*}
    read -r name <<<"$name" || true
    name=${name%%:*}
    [[ $name =~ ^[a-z0-9][a-z0-9+.-]+$ ]] || fail "debian/control: not a package name: $entry"
    echo "$name"
  done
}

[ -r "$control" ] || fail "cannot read $control"
# debian/control's Build-Depends: the package's build tools (debhelper-compat is a virtual
# package, which dpkg cannot be asked about: debhelper provides it) and the programs' own.
tools=()
own=()
names=$(relation_names "$(control_field Source '' Build-Depends), \
$(control_field Source '' Build-Depends-Arch)")
for name in $names; do
  case "$name" in
    debhelper-compat) tools+=(debhelper) ;;
    debhelper | dh-*) tools+=("$name") ;;
    *) own+=("$name") ;;
  esac
done
[ ${#own[@]} -gt 0 ] || fail "no Build-Depends of the programs in $control"
# The programs built and run: the compiler, their Build-Depends, and what the package's Depends
# names for them at run time (the font).
runtime=$(relation_names "$(control_field Package '' Depends)")
# shellcheck disable=SC2206 # package names, checked above: no blanks, no wildcards
build=(build-essential "${own[@]}" $runtime)
# The Debian package built.
package=(
  "${tools[@]}" dpkg-dev
  git                               # the files of the tree, copied for the build
)
# The tests: the package test builds the package too.
test=(
  libgtest-dev                      # the unit and end-to-end tests
  clang libclang-rt-dev             # libFuzzer for the fuzz targets
  libvterm-dev                      # the terminal emulator of the end-to-end tests
  libpng-dev                        # PNG pages read back
  poppler-utils strace              # PDF text read back; printer failures injected, writes counted
  qpdf                              # the PDFs checked
  cups-ipp-utils avahi-daemon dbus-daemon dbus-bin   # the IPP test printers and what they need
  cups-daemon cups-client           # a CUPS scheduler of the tests, its lpadmin
  cups-filters                      # the filters after ours on a test queue; texttopdf, to compare
  cups                              # cupsfilter, for the filter's benchmark
  lintian                           # the package checked
  ckermit                           # hp48link's tests: C-Kermit on both ends of the line
)
case "${1:-}" in
  build) packages=("${build[@]}") ;;
  package) packages=("${build[@]}" "${package[@]}") ;;
  test) packages=("${build[@]}" "${package[@]}" "${test[@]}") ;;
  *)
    echo "usage: $0 build|package|test" >&2
    exit 2
    ;;
esac
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
