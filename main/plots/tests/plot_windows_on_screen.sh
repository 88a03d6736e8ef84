#!/usr/bin/env bash
# Plot windows on a real X server with a window manager: the first start
# plots the example recording and is closed normally, which saves the
# workspace; the second start brings the windows back. After each start every
# plot window must show its own plot on the screen, pixel for pixel.
# $1: plot_windows_on_screen, $2: the stage folder, $3: with_window_manager.sh.
set -euo pipefail
driver="$1"
stage="$2"
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
export HOME="$home"
# Each start ends within the driver's own time limits.
TZ_TEST_SCREEN=1600x1000x24 "$3" bash -c '"$1" first "$2" && "$1" again' _ \
    "$driver" "$stage/Examples/StrainGaugeRecording.quf"
echo "plot windows on screen: ok"
