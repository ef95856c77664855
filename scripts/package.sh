#!/usr/bin/env bash
# Builds the Debian package hp48tools_VERSION_ARCH.deb with dpkg-buildpackage, from a copy of the
# source tree (so that the build leaves nothing in it), and puts it in ${OUT_DIR:-.}, the project's
# folder unless set. Installs what the build needs first (scripts/install-deps.sh package).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
scripts/install-deps.sh package
out=${OUT_DIR:-$root}
mkdir -p "$out"
out=$(cd "$out" && pwd)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The files git knows and the new ones it does not ignore: what a clone of the tree would hold.
mkdir "$work/hp48tools"
git ls-files -z --cached --others --exclude-standard |
  while IFS= read -r -d '' f; do [ -e "$f" ] && printf '%s\0' "$f"; done |
  tar -c --null -T - | tar -x -C "$work/hp48tools"
(
  cd "$work/hp48tools"
  dpkg-checkbuilddeps
  DEB_BUILD_OPTIONS="parallel=${JOBS:-$(nproc)} ${DEB_BUILD_OPTIONS:-}" \
    dpkg-buildpackage -us -uc -b >"$work/build.log" 2>&1 ||
    { tail -n 40 "$work/build.log" >&2; echo "package.sh: dpkg-buildpackage failed" >&2; exit 1; }
)
debs=("$work"/hp48tools_*.deb)
cp "${debs[@]}" "$out/"
for deb in "${debs[@]}"; do echo "$out/$(basename "$deb")"; done
