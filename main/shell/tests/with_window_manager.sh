#!/usr/bin/env bash
# Runs a command on an X server of its own (Xvfb on the first free display,
# 1280 x 1024) with the openbox window manager, which places and stacks the
# windows as a user's desktop does; both end with the command.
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
    command -v "$tool" >/dev/null || { echo "with_window_manager: $tool is not installed" >&2; exit 1; }
done
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    kill -0 "$xvfb" 2>/dev/null || { cat "$work/xvfb.log" >&2; exit 1; }
    sleep 0.1
done
export DISPLAY=":$(head -n 1 "$work/display")"
export QT_QPA_PLATFORM=xcb
# openbox runs its start command once it manages the screen.
openbox --sm-disable --startup "touch $work/managing" >"$work/openbox.log" 2>&1 &
wm=$!
for _ in $(seq 100); do
    [ -e "$work/managing" ] && break
    kill -0 "$wm" 2>/dev/null || { cat "$work/openbox.log" >&2; exit 1; }
    sleep 0.1
done
[ -e "$work/managing" ] || { echo "with_window_manager: openbox did not start" >&2; exit 1; }
"$@"
