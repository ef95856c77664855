#!/usr/bin/env bash
# Installs the Debian packages that building and testing need. Runs apt-get as root (sudo otherwise).
set -euo pipefail
packages=(
  build-essential cmake pkg-config
  libgtest-dev                      # the unit and end-to-end tests
  clang libclang-rt-14-dev          # libFuzzer for the fuzz targets
  libvterm-dev                      # the terminal emulator of the end-to-end tests
  libcairo2-dev libfontconfig1-dev fonts-dejavu-core libpaper-dev   # pclpreview
  zlib1g-dev libpng-dev             # PNG pages written; read back by the tests
  poppler-utils strace              # PDF text read back; printer failures injected, writes counted
  libcups2-dev libcupsimage2-dev    # IPP printers and CUPS destinations; the PWG raster header
  cups-ipp-utils avahi-daemon dbus-daemon dbus-bin   # the IPP test printers and what they need
  cups-daemon cups-client           # a CUPS scheduler of the tests, its lpadmin
  cups-filters                      # the filters after ours on a test queue; texttopdf, to compare
  cups                              # cupsfilter, for the filter's benchmark
  debhelper dpkg-dev lintian        # the Debian package built and checked
  ckermit                           # test list: hp48link's tests, C-Kermit on both ends of the line
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
