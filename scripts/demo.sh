#!/usr/bin/env bash
# The main job, end to end: installs what is missing, builds the programs (all six, so that
# cmake --install finds each), prints the bundled example listing with qaxprint (LPT1 pointed at a
# file, with the author line and trailer), renders the printer stream with pclpreview as a PDF
# and PNG pages, and says where the programs are and what to try next. Run it in a terminal:
# qaxprint draws its screen there.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
scripts/install-deps.sh build
build=${BUILD_DIR:-build}
case "$build" in /*) ;; *) build=$root/$build ;; esac
# The programs without the tests, whose packages this script does not install; a build folder
# that scripts/build.sh made keeps its tests.
testing=()
[ -f "$build/CMakeCache.txt" ] || testing=(-DBUILD_TESTING=OFF)
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${testing[@]}" >/dev/null
# The whole build: in a folder of its own that is the programs and their libraries, and in one
# with tests what scripts/build.sh builds there.
cmake --build "$build" -j "$(nproc)"
bin=$build/bin
out=${OUT_DIR:-$root/demo-output}
mkdir -p "$out"
rm -f "$out"/listing.pcl "$out"/listing*.png "$out"/listing.pdf
(cd examples && LPT1="$out/listing.pcl" "$bin/qaxprint" DEMO +a)
"$bin/pclpreview" -o "$out/listing.pdf" "$out/listing.pcl"
"$bin/pclpreview" -o "$out/listing.png" "$out/listing.pcl"
"$bin/pclpreview" --text "$out/listing.pcl"
echo
echo "Printer stream: $out/listing.pcl"
echo "PDF:            $out/listing.pdf"
echo "PNG pages:      $(ls "$out"/listing*.png | tr '\n' ' ')"
cat <<EOF

The programs are in $bin (not on PATH): qaxprint, lcdpage, pclpreview,
hp48topcl, hp48link and the CUPS filter hp48topdf. 'sudo cmake --install $build --strip'
installs them (README.md, "With CMake"). Then try:
  1. A listing of your own (NAME.APP, in its folder), printed to a file; each run appends its job:
       LPT1=~/listing.pcl $bin/qaxprint NAME
  2. Its preview: a PDF, PNG pages with -o listing.png, or the text view without -o:
       $bin/pclpreview -o listing.pdf ~/listing.pcl
  3. The calculator: a page for its display, written, then sent over the serial cable
     (README.md, "To and from the calculator"):
       $bin/lcdpage HELLO
       $bin/hp48link send HELLO
EOF
