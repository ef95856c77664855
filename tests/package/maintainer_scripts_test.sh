#!/usr/bin/env bash
# The package's postinst and postrm run as dpkg runs them, on a system with systemd and on one
# without (DPKG_ROOT, the root of the system the package goes to, with or without
# run/systemd/system), against stand-ins for systemctl and invoke-rc.d that write down what they are
# asked: a running CUPS is sent SIGHUP, a stopped one is left alone and nothing is said of it, and
# CUPS is never started or restarted by installing or removing the package.
# Usage: maintainer_scripts_test.sh SOURCE_DIR
set -uo pipefail
src=$(cd "${1:?usage: $0 SOURCE_DIR}" && pwd)

tmp=$(mktemp -d) || { echo "FAIL: no temporary folder" >&2; exit 1; }
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/bin" "$tmp/sysv" && mkdir -p "$tmp/systemd/run/systemd/system"
# Each stand-in writes its arguments as a line of calls.log; systemctl says cups.service is
# active, and invoke-rc.d's status says cupsd runs, when CUPS_STATE is "active". invoke-rc.d's
# force-reload answers as CUPS's init script does, which reports a reload of a stopped cupsd as a
# failure.
cat >"$tmp/bin/systemctl" <<'STANDIN'
#!/bin/sh
echo "systemctl $*" >>"$CALLS"
case " $* " in *" is-active "*) [ "$CUPS_STATE" = active ] ;; esac
STANDIN
cat >"$tmp/bin/invoke-rc.d" <<'STANDIN'
#!/bin/sh
echo "invoke-rc.d $*" >>"$CALLS"
case " $* " in
  *" status "*) [ "$CUPS_STATE" = active ] || exit 3 ;;
  *" force-reload "*)
    if [ "$CUPS_STATE" = active ]; then
      echo "Reloading Common Unix Printing System: cupsd."
    else
      echo "Reloading Common Unix Printing System: cupsd failed!"
    fi ;;
esac
STANDIN
chmod +x "$tmp/bin/systemctl" "$tmp/bin/invoke-rc.d"

failures=0
# the init system, the script, its argument, CUPS's state, the line that must be among the calls
# ("" for none)
cases=(
  "systemd postinst configure active|systemctl kill --kill-whom=main --signal=HUP cups.service"
  "systemd postrm remove active|systemctl kill --kill-whom=main --signal=HUP cups.service"
  "systemd postinst configure inactive|"
  "systemd postrm remove inactive|"
  "systemd postrm purge active|"
  "systemd postinst abort-upgrade active|"
  "sysv postinst configure active|invoke-rc.d --quiet cups force-reload"
  "sysv postrm remove active|invoke-rc.d --quiet cups force-reload"
  "sysv postinst configure inactive|"
  "sysv postrm remove inactive|"
  "sysv postrm purge active|"
)
for row in "${cases[@]}"; do
  read -r init script argument state <<<"${row%%|*}"
  wanted=${row#*|}
  : >"$tmp/calls.log"
  if ! CALLS="$tmp/calls.log" CUPS_STATE=$state DPKG_ROOT="$tmp/$init" PATH="$tmp/bin:$PATH" \
      sh "$src/debian/hp48tools.$script" "$argument" >"$tmp/out.log" 2>&1; then
    echo "FAIL: $script $argument ($init, $state) failed: $(cat "$tmp/out.log")" >&2
    failures=$((failures + 1))
  fi
  if grep -Eqw 'start|restart|try-restart|reload-or-restart|force-reload' \
      <(grep '^systemctl' "$tmp/calls.log"); then
    echo "FAIL: $script $argument ($init, $state) asked systemctl: $(cat "$tmp/calls.log")" >&2
    failures=$((failures + 1))
  fi
  if grep -Eqw 'start|restart' <(grep '^invoke-rc.d' "$tmp/calls.log"); then
    echo "FAIL: $script $argument ($init, $state) asked invoke-rc.d: $(cat "$tmp/calls.log")" >&2
    failures=$((failures + 1))
  fi
  if [ -n "$wanted" ] && ! grep -qxF "$wanted" "$tmp/calls.log"; then
    echo "FAIL: $script $argument ($init, $state) did not call '$wanted':" \
      "$(cat "$tmp/calls.log")" >&2
    failures=$((failures + 1))
  fi
  if [ -z "$wanted" ] && grep -Eq 'kill|force-reload' "$tmp/calls.log"; then
    echo "FAIL: $script $argument ($init, $state) signalled CUPS: $(cat "$tmp/calls.log")" >&2
    failures=$((failures + 1))
  fi
  # A stopped CUPS is nobody's failure: the scripts say nothing of it.
  if [ "$state" = inactive ] && [ -s "$tmp/out.log" ]; then
    echo "FAIL: $script $argument ($init, $state) said: $(cat "$tmp/out.log")" >&2
    failures=$((failures + 1))
  fi
done
[ "$failures" -eq 0 ] && echo "maintainer scripts: all cases passed"
exit $((failures > 0))
