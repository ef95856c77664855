#!/usr/bin/env bash
# The main job, end to end: installs what is missing, builds the programs (all five, so that
# cmake --install finds them), prints the bundled example listing with qaxprint (LPT1 pointed at a
# file, with the author line and trailer), and renders the printer stream with pclpreview as a PDF
# and PNG pages. Run it in a terminal: qaxprint draws its screen there.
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
cmake --build "$build" -j "$(nproc)" --target qaxprint pclpreview lcdpage hp48topcl hp48topdf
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
