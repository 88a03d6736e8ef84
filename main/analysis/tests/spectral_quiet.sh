#!/usr/bin/env bash
# Runs the script of the spectral, rate-changing and rosette classes as the
# program's start script without a display (/Q /S... /X): it must end with
# success, print no failure and report each analysis.
set -euo pipefail
stage="$1"
script="$2"
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
export HOME="$home" QT_QPA_PLATFORM=offscreen
if ! "$stage/tazmero" /Q "/S$script" /X >"$home/out" 2>"$home/err"; then
    echo "spectral_classes.bas failed:" >&2
    cat "$home/out" "$home/err" >&2
    exit 1
fi
for line in "failures: 0" "AutoPower: 4 spectra" "Filter: 4 channels" "IFFT: 4 records at 500/s" \
    "FRF: 2 channels" "Rosette: 1 rosette, 41 channels"; do
    if ! grep -qx "$line" "$home/out"; then
        echo "no line '$line'; printed:" >&2
        cat "$home/out" "$home/err" >&2
        exit 1
    fi
done
echo "Spectral classes quiet run: ok"
