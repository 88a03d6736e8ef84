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
for tool in Xvfb openbox; do
    command -v "$tool" >/dev/null || { echo "with_window_manager: $tool is not installed (scripts/setup installs it)" >&2; exit 1; }
done
# shellcheck disable=SC2086
Xvfb ${TZ_TEST_DISPLAY:-} -displayfd 3 -screen 0 "${TZ_TEST_SCREEN:-1280x1024x24}" -nolisten tcp \
    3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
for _ in $(seq 200); do
    [ -s "$work/display" ] && break
    kill -0 "$xvfb" 2>/dev/null || { cat "$work/xvfb.log" >&2; exit 1; }
    sleep 0.1
done
[ -s "$work/display" ] || { echo "with_window_manager: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n 1 "$work/display")"
export QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY
# openbox runs its start command once it manages the screen.
openbox --sm-disable --startup "touch $work/managing" >"$work/openbox.log" 2>&1 &
wm=$!
for _ in $(seq 100); do
    [ -e "$work/managing" ] && break
    kill -0 "$wm" 2>/dev/null || { cat "$work/openbox.log" >&2; exit 1; }
    sleep 0.1
done
[ -e "$work/managing" ] || { echo "with_window_manager: openbox did not start" >&2; exit 1; }
# Under the sanitizers the windows are still tested, but leaks are left to
# the offscreen tests: the X client libraries keep allocations for the
# process's life that LeakSanitizer would count.
if [ -n "${ASAN_OPTIONS:-}" ]; then
    export ASAN_OPTIONS="$ASAN_OPTIONS:detect_leaks=0"
fi
"$@"
