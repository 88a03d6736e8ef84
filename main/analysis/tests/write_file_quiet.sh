#!/usr/bin/env bash
# Runs the WriteFile script as the program's start script without a display
# (/Q /S... /X): it must end with success and print no failure.
set -euo pipefail
stage="$1"
script="$2"
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
export HOME="$home" QT_QPA_PLATFORM=offscreen
if ! "$stage/tazmero" /Q "/S$script" /X >"$home/out" 2>"$home/err"; then
    echo "write_file.bas failed:" >&2
    cat "$home/out" "$home/err" >&2
    exit 1
fi
if ! grep -qx "failures: 0" "$home/out" || ! grep -q "^Tolva: 4 files" "$home/out"; then
    echo "printed:" >&2
    cat "$home/out" "$home/err" >&2
    exit 1
fi
ls "$home/Documents/Kavro/Tazmero/OutputFiles/" | grep -q "^WriteFileScript_" || {
    echo "no Quf file in OutputFiles" >&2
    exit 1
}
echo "WriteFile quiet run: ok"
