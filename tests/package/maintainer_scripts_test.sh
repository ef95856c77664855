#!/usr/bin/env bash
# The package's postinst and postrm run as dpkg runs them, against stand-ins for systemctl and
# invoke-rc.d that write down what they are asked: a running CUPS is sent SIGHUP, a stopped one is
# left alone, and CUPS is never started or restarted by installing or removing the package.
# Usage: maintainer_scripts_test.sh SOURCE_DIR
set -uo pipefail
src=$(cd "${1:?usage: $0 SOURCE_DIR}" && pwd)

tmp=$(mktemp -d) || { echo "FAIL: no temporary folder" >&2; exit 1; }
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/bin"
# Each stand-in writes its arguments as a line of calls.log; systemctl says cups.service is
# active when CUPS_STATE is "active".
cat >"$tmp/bin/systemctl" <<'STANDIN'
#!/bin/sh
echo "systemctl $*" >>"$CALLS"
case " $* " in *" is-active "*) [ "$CUPS_STATE" = active ] ;; esac
STANDIN
cat >"$tmp/bin/invoke-rc.d" <<'STANDIN'
#!/bin/sh
echo "invoke-rc.d $*" >>"$CALLS"
STANDIN
chmod +x "$tmp/bin/systemctl" "$tmp/bin/invoke-rc.d"

failures=0
# script, its argument, CUPS's state, the line that must be among the calls ("" for none)
cases=(
  "postinst configure active|systemctl kill --kill-whom=main --signal=HUP cups.service"
  "postrm remove active|systemctl kill --kill-whom=main --signal=HUP cups.service"
  "postinst configure inactive|"
  "postrm remove inactive|"
  "postrm purge active|"
  "postinst abort-upgrade active|"
)
for row in "${cases[@]}"; do
  read -r script argument state <<<"${row%%|*}"
  wanted=${row#*|}
  : >"$tmp/calls.log"
  if ! CALLS="$tmp/calls.log" CUPS_STATE=$state PATH="$tmp/bin:$PATH" \
      sh "$src/debian/hp48tools.$script" "$argument" >"$tmp/out.log" 2>&1; then
    echo "FAIL: $script $argument ($state) failed: $(cat "$tmp/out.log")" >&2
    failures=$((failures + 1))
  fi
  if grep -Eqw 'start|restart|try-restart|reload-or-restart|force-reload' \
      <(grep '^systemctl' "$tmp/calls.log"); then
    echo "FAIL: $script $argument ($state) asked systemctl: $(cat "$tmp/calls.log")" >&2
    failures=$((failures + 1))
  fi
  if grep -Eqw 'start|restart' <(grep '^invoke-rc.d' "$tmp/calls.log"); then
    echo "FAIL: $script $argument ($state) asked invoke-rc.d: $(cat "$tmp/calls.log")" >&2
    failures=$((failures + 1))
  fi
  if [ -n "$wanted" ] && ! grep -qxF "$wanted" "$tmp/calls.log"; then
    echo "FAIL: $script $argument ($state) did not call '$wanted': $(cat "$tmp/calls.log")" >&2
    failures=$((failures + 1))
  fi
  if [ -z "$wanted" ] && grep -q 'kill' "$tmp/calls.log"; then
    echo "FAIL: $script $argument ($state) signalled CUPS: $(cat "$tmp/calls.log")" >&2
    failures=$((failures + 1))
  fi
done
[ "$failures" -eq 0 ] && echo "maintainer scripts: all cases passed"
exit $((failures > 0))
