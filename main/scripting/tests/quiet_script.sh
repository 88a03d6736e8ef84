#!/usr/bin/env bash
# Runs a script as the start script of the staged program without a display
# (tazmero /Q /S<script> /X) and compares what it prints with the expected
# output beside it (<script>.out).
set -euo pipefail
stage="$1"
script="$2"
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
export HOME="$home" QT_QPA_PLATFORM=offscreen
"$stage/tazmero" /Q "/S$script" /X >"$home/out" 2>"$home/err" || {
    echo "the script failed:" >&2
    cat "$home/err" >&2
    exit 1
}
if ! diff "${script%.bas}.out" "$home/out" >&2; then
    cat "$home/err" >&2
    exit 1
fi
echo "$(basename "$script"): ok"
