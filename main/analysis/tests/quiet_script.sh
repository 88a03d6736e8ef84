#!/usr/bin/env bash
# Runs a script as the program's start script without a display
# (/Q /S... /X): it must end with success, print "failures: 0" and print a
# line matching each further argument (an extended regular expression).
#   quiet_script.sh <stage> <script.bas> <pattern>...
set -euo pipefail
stage="$1"
script="$2"
shift 2
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
export HOME="$home" QT_QPA_PLATFORM=offscreen
name="$(basename "$script")"
if ! "$stage/tazmero" /Q "/S$script" /X >"$home/out" 2>"$home/err"; then
    echo "$name failed:" >&2
    cat "$home/out" "$home/err" >&2
    exit 1
fi
for pattern in "failures: 0$" "$@"; do
    if ! grep -Eq "^$pattern" "$home/out"; then
        echo "$name printed no line of '$pattern'; it printed:" >&2
        cat "$home/out" "$home/err" >&2
        exit 1
    fi
done
cat "$home/out"
echo "$name quiet run: ok"
