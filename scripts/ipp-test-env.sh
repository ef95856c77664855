#!/usr/bin/env bash
# Runs a command (the IPP tests) where ippeveprinter can start: it registers its printers with
# avahi-daemon over the D-Bus system bus (DBUS_SYSTEM_BUS_ADDRESS, else the machine's), and ends
# at once when no avahi-daemon answers there. An avahi-daemon that runs on some other bus is of no
# use, so the test is whether one answers on the bus the command will use. Where none does, a
# private system bus and a private avahi-daemon, on the loopback interface only, are started for
# the command and stopped by their pids after it; the daemon gets a /run/avahi-daemon of its own
# (in a mount namespace of its own), so that one running elsewhere does not keep it from starting.
# The command's exit status is the script's; when the services cannot be started the script fails
# and says why.
set -uo pipefail

fail() {
  echo "ipp-test-env: $*" >&2
  exit 1
}
[ $# -gt 0 ] || fail "usage: $0 COMMAND [ARGUMENT...]"

# avahi-daemon is one per machine: test runs of several build folders take turns, on a lock in
# the system's folder for locks where there is one (not in /tmp, where it would stay).
locks=/run/lock
[ -d "$locks" ] && [ -w "$locks" ] || locks=${TMPDIR:-/tmp}
exec {lock}>"$locks/hp48tools-ipp-test.lock" || fail "cannot open the lock file"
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

# avahi-daemon's state on the command's system bus, as ippeveprinter asks for it: 2 is running.
avahi_answers() {
  dbus-send --system --print-reply --reply-timeout=2000 --dest=org.freedesktop.Avahi / \
    org.freedesktop.Avahi.Server.GetState 2>/dev/null | grep -q 'int32 2'
}

if ! avahi_answers; then
  for tool in dbus-daemon dbus-send avahi-daemon ippeveprinter unshare; do
    command -v "$tool" >/dev/null || [ -x "/usr/sbin/$tool" ] ||
      fail "$tool is not installed: run scripts/install-deps.sh test"
  done
  bus=${DBUS_SYSTEM_BUS_ADDRESS:-"the machine's system bus"}
  [ "$(id -u)" -eq 0 ] ||
    fail "no avahi-daemon answers on $bus," \
      "and only root can start one: start avahi-daemon there, point DBUS_SYSTEM_BUS_ADDRESS" \
      "at the bus of one that runs, or test as root"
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
  # avahi-daemon refuses to start while its pid file names a running one: then the private daemon
  # writes its own into a fresh /run/avahi-daemon that only it sees. The shell execs the daemon,
  # so that the pid started is the daemon's. Where none runs (a chroot, whose root is no mount
  # point, has no private mounts) the daemon starts as it is.
  daemon=(/usr/sbin/avahi-daemon -f "$work/avahi.conf" --no-drop-root --no-chroot --no-rlimits)
  mkdir -p /run/avahi-daemon || fail "cannot make /run/avahi-daemon"
  other=$(cat /run/avahi-daemon/pid 2>/dev/null)
  if [ -n "$other" ] && kill -0 "$other" 2>/dev/null; then
    unshare --mount --propagation private sh -c \
      'mount -t tmpfs -o mode=0755 hp48tools-avahi /run/avahi-daemon && exec "$@"' sh \
      "${daemon[@]}" >"$work/avahi.log" 2>&1 &
  else
    "${daemon[@]}" >"$work/avahi.log" 2>&1 &
  fi
  started+=($!)
  await avahi_answers ||
    fail "avahi-daemon does not start on $DBUS_SYSTEM_BUS_ADDRESS: $(cat "$work/avahi.log")"
fi

"$@"
