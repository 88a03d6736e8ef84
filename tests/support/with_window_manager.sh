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
# shellcheck source=x_server.sh
source "$(dirname "$0")/x_server.sh"
for tool in Xvfb openbox; do
    command -v "$tool" >/dev/null || { echo "with_window_manager: $tool is not installed (scripts/setup installs it)" >&2; exit 1; }
done
start_xvfb "$work" "${TZ_TEST_SCREEN:-1280x1024x24}" || exit 1
export QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY
start_openbox "$work" || exit 1
# Under the sanitizers the windows are still tested, but leaks are left to
# the offscreen tests: the X client libraries keep allocations for the
# process's life that LeakSanitizer would count.
if [ -n "${ASAN_OPTIONS:-}" ]; then
    export ASAN_OPTIONS="$ASAN_OPTIONS:detect_leaks=0"
fi
"$@"
