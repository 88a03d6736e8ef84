#!/usr/bin/env bash
# Runs the RelativeDamage script as the program's start script without a
# display (/Q /S... /X): it must end with success and print no failure.
set -euo pipefail
stage="$1"
script="$2"
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
export HOME="$home" QT_QPA_PLATFORM=offscreen
if ! "$stage/tazmero" /Q "/S$script" /X >"$home/out" 2>"$home/err"; then
    echo "relative_damage.bas failed:" >&2
    cat "$home/out" "$home/err" >&2
    exit 1
fi
if ! grep -qx "failures: 0" "$home/out" || ! grep -q "^Relative damage of " "$home/out"; then
    echo "printed:" >&2
    cat "$home/out" "$home/err" >&2
    exit 1
fi
echo "RelativeDamage quiet run: ok"
