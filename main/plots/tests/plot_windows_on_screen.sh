#!/usr/bin/env bash
# Plot windows on a real X server with a window manager (Xvfb and openbox,
# started and stopped here): the first start plots the example recording and
# is closed normally, which saves the workspace; the second start brings the
# windows back. After each start every plot window must show its own plot on
# the screen, pixel for pixel.
# $1: plot_windows_on_screen, $2: the stage folder.
set -euo pipefail
driver="$1"
stage="$2"
for tool in Xvfb openbox; do
    if ! command -v "$tool" >/dev/null; then
        echo "plot windows on screen: $tool is missing (scripts/setup installs it)" >&2
        exit 1
    fi
done
home="$(mktemp -d)"
pids=()
cleanup() {
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in "${pids[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$home"
}
trap cleanup EXIT

# Xvfb picks a free display number itself and writes it to the pipe: tests
# that run side by side never meet on one display. TZ_TEST_DISPLAY (":110")
# names one instead, where displays are shared out among people.
exec {displayfd}<> <(:)
Xvfb ${TZ_TEST_DISPLAY:-} -displayfd "$displayfd" -screen 0 1600x1000x24 -nolisten tcp \
    >"$home/xvfb.log" 2>&1 &
pids+=($!)
number=""
read -r -t 20 number <&"$displayfd" || true
exec {displayfd}<&-
if [ -z "$number" ]; then
    echo "plot windows on screen: Xvfb did not start" >&2
    cat "$home/xvfb.log" >&2
    exit 1
fi
export DISPLAY=":$number" HOME="$home/home" QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY
mkdir -p "$HOME"
openbox --sm-disable >"$home/openbox.log" 2>&1 &
pids+=($!)
# The window manager is there once it has taken the root window's selection.
for _ in $(seq 50); do
    if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
        break
    fi
    sleep 0.1
done

# Under the sanitizers (scripts/test-sanitized) this test still looks at the
# pixels, but leaves leaks to the offscreen tests: the X client libraries
# keep allocations for the process's life that LeakSanitizer would count.
if [ -n "${ASAN_OPTIONS:-}" ]; then
    export ASAN_OPTIONS="$ASAN_OPTIONS:detect_leaks=0"
fi
# Each start ends within the driver's own time limits.
"$driver" first "$stage/Examples/StrainGaugeRecording.quf"
"$driver" again
echo "plot windows on screen: ok"
