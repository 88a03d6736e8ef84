#!/usr/bin/env bash
# A windowed start with no session bus address (an ssh -X session) starts no
# bus through the X display: once the program ends, no D-Bus process of that
# display is left to hold the display's connection open. Skips (77) where
# D-Bus cannot launch a bus through X (dbus-launch is not installed), since
# there nothing could be left either.
set -euo pipefail
stage="$1"
# shellcheck source=run_helpers.sh
source "$(dirname "$0")/run_helpers.sh"
# shellcheck source=../../../tests/support/x_server.sh
source "$(dirname "$0")/../../../tests/support/x_server.sh"
xvfb=""
finish() {
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
    wait 2>/dev/null || true
    rm -rf "$home"
}
trap finish EXIT
fail() {
    echo "session bus: $*" >&2
    for f in run.out run.err; do
        [ -f "$home/$f" ] && { echo "--- $f" >&2; cat "$home/$f" >&2; }
    done
    exit 1
}
if ! command -v dbus-launch >/dev/null; then
    echo "skipped: dbus-launch is not installed, so no bus can be launched through the display"
    exit 77
fi
start_xvfb "$home" 1024x768x24 || fail "no X server"
unset DBUS_SESSION_BUS_ADDRESS
# A runtime folder without a user bus in it, as an ssh login without a user
# manager has.
export XDG_RUNTIME_DIR="$home/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"

# The D-Bus processes started for this display.
bus_processes() {
    local pid
    for pid in $(pgrep -x 'dbus-daemon|dbus-launch' || true); do
        tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qx "DISPLAY=$DISPLAY" &&
            echo "$pid $(tr '\0' ' ' <"/proc/$pid/cmdline")"
    done
    return 0
}

# A check that it can fail: D-Bus autolaunches through this display when
# asked without an address.
dbus-launch --autolaunch "$(cat /etc/machine-id 2>/dev/null || echo 0)" --binary-syntax \
    </dev/null >/dev/null 2>&1 || true
launched="$(bus_processes)"
[ -n "$launched" ] || fail "dbus-launch left no bus for the display: this check could not see one"
for pid in $(echo "$launched" | cut -d' ' -f1); do kill "$pid" 2>/dev/null || true; done
for _ in $(seq 50); do [ -z "$(bus_processes)" ] && break; sleep 0.1; done
[ -z "$(bus_processes)" ] || fail "the check's own bus did not end"

bas "$home/shows.bas" "Open \"$home/files/ran\" For Output As #1" 'Print #1, "ran"' 'Close #1'
rc=0
timeout 60 "$program" "/S$home/shows.bas" /X >"$home/run.out" 2>"$home/run.err" || rc=$?
[ "$rc" -eq 0 ] || fail "the windowed run ended with $rc"
[ -s "$home/files/ran" ] || fail "the start script did not run"
left="$(bus_processes)"
[ -z "$left" ] || fail "the program left D-Bus processes of its display behind: $left"
echo "session bus: a windowed start without a bus address left no bus behind"
