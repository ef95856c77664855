#!/usr/bin/env bash
# Installs the Debian packages that one set-up command needs, each named as Debian 12 and 13 both
# name it: build (the programs built and run, for scripts/demo.sh), package (those and the Debian
# package's build, for scripts/package.sh) or test (all of that and the test tools and daemons,
# for scripts/test.sh). Runs apt-get as root (sudo otherwise).
set -euo pipefail
# The programs built and run.
build=(
  build-essential cmake pkg-config
  libcairo2-dev libfontconfig1-dev fonts-dejavu-core libpaper-dev zlib1g-dev   # pclpreview
  libharfbuzz-dev                   # the PDF's font subset (hb-subset)
  libcups2-dev libcupsimage2-dev    # IPP printers and CUPS destinations; the PWG raster header
)
# The Debian package built (debian/control's Build-Depends are the build list).
package=(
  debhelper dpkg-dev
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
