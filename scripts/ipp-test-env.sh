#!/usr/bin/env bash
# Runs a command (the IPP tests) where ippeveprinter can start: it registers with avahi-daemon over
# the D-Bus system bus, and ends at once without them. Where no avahi-daemon runs, a private system
# bus (where none answers) and a private avahi-daemon, on the loopback interface only, are started
# for the command and stopped by their pids after it. The command's exit status is the script's;
# when the services cannot be started the script fails and says why.
set -uo pipefail

fail() {
  echo "ipp-test-env: $*" >&2
  exit 1
}
[ $# -gt 0 ] || fail "usage: $0 COMMAND [ARGUMENT...]"

# avahi-daemon is one per machine: test runs of several build folders take turns.
exec {lock}>"${TMPDIR:-/tmp}/hp48tools-ipp-test.lock" || fail "cannot open the lock file"
flock -w 900 "$lock" || fail "another IPP test run holds the lock for 15 minutes"

work=$(mktemp -d) || fail "cannot make a temporary folder"
started=()
cleanup() {
  local pid
  for pid in "${started[@]}"; do
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  rm -rf "$work"
}
trap cleanup EXIT

# Waits up to 10 s for a condition (a command) to hold.
await() {
  local i
  for i in $(seq 100); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

bus_answers() {
  dbus-send --system --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.GetId >/dev/null 2>&1
}

if ! avahi-daemon --check 2>/dev/null; then
  for tool in dbus-daemon dbus-send avahi-daemon ippeveprinter; do
    command -v "$tool" >/dev/null || [ -x "/usr/sbin/$tool" ] ||
      fail "$tool is not installed: run scripts/install-deps.sh"
  done
  [ "$(id -u)" -eq 0 ] ||
    fail "no avahi-daemon runs, and only root can start one: start avahi-daemon or test as root"
  if ! bus_answers; then
    cat >"$work/bus.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=$work/system_bus_socket</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
  </policy>
</busconfig>
EOF
    dbus-daemon --config-file="$work/bus.conf" --nofork --nopidfile 2>"$work/dbus.log" &
    started+=($!)
    export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$work/system_bus_socket"
    await bus_answers || fail "the private D-Bus system bus does not start: $(cat "$work/dbus.log")"
  fi
  cat >"$work/avahi.conf" <<EOF
[server]
use-ipv4=yes
use-ipv6=no
allow-interfaces=lo
[wide-area]
enable-wide-area=no
[publish]
publish-addresses=no
publish-hinfo=no
publish-workstation=no
EOF
  /usr/sbin/avahi-daemon -f "$work/avahi.conf" --no-drop-root --no-chroot --no-rlimits \
    >"$work/avahi.log" 2>&1 &
  started+=($!)
  await avahi-daemon --check 2>/dev/null ||
    fail "avahi-daemon does not start: $(cat "$work/avahi.log")"
fi

"$@"
