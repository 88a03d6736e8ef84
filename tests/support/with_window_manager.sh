#!/usr/bin/env bash
# Runs a command on an X server of its own with the openbox window manager,
# which places and stacks the windows as a user's desktop does; both end with
# the command. Xvfb picks a free display number itself, so tests that run side
# by side never meet on one display; TZ_TEST_DISPLAY (":110") names one
# instead, where displays are shared out among people. TZ_TEST_SCREEN sets the
# screen (1280x1024x24 by default).
set -euo pipefail
work="$(mktemp -d)"
xvfb=""
wm=""
finish() {
    [ -n "$wm" ] && kill "$wm" 2>/dev/null
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap finish EXIT
# wait_for NAME PID LOG TENTHS TEST...: waits up to TENTHS tenths of a second
# for `[ TEST... ]` to hold while the process PID runs; its log is shown if it
# ends first.
wait_for() {
    local name="$1" pid="$2" log="$3" tenths="$4"
    shift 4
    for _ in $(seq "$tenths"); do
        [ "$@" ] && return 0
        kill -0 "$pid" 2>/dev/null || { cat "$log" >&2; exit 1; }
        sleep 0.1
    done
    [ "$@" ] || { echo "with_window_manager: $name did not start" >&2; exit 1; }
}
for tool in Xvfb openbox; do
    command -v "$tool" >/dev/null || { echo "with_window_manager: $tool is not installed (scripts/setup installs it)" >&2; exit 1; }
done
# shellcheck disable=SC2086
Xvfb ${TZ_TEST_DISPLAY:-} -displayfd 3 -screen 0 "${TZ_TEST_SCREEN:-1280x1024x24}" -nolisten tcp \
    3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
wait_for Xvfb "$xvfb" "$work/xvfb.log" 200 -s "$work/display"
export DISPLAY=":$(head -n 1 "$work/display")"
export QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY
# openbox runs its start command once it manages the screen.
openbox --sm-disable --startup "touch $work/managing" >"$work/openbox.log" 2>&1 &
wm=$!
wait_for openbox "$wm" "$work/openbox.log" 100 -e "$work/managing"
# Under the sanitizers the windows are still tested, but leaks are left to
# the offscreen tests: the X client libraries keep allocations for the
# process's life that LeakSanitizer would count.
if [ -n "${ASAN_OPTIONS:-}" ]; then
    export ASAN_OPTIONS="$ASAN_OPTIONS:detect_leaks=0"
fi
"$@"
