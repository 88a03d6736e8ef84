#!/usr/bin/env bash
# Runs a script as the program's start script without a display
# (/Q /S... /X): it must end with success, print "failures: 0" and print a
# line matching each further argument (an extended regular expression);
# "-o PREFIX" also wants a file of OutputFiles whose name begins with PREFIX,
# "-e PATTERN" a line of standard error that matches PATTERN; "-x CODE"
# (first) wants the run to end with that exit code instead: a run that left a
# file it was asked to write unwritten ends with 1.
#   quiet_script.sh <stage> <script.bas> [-x <code>] [<pattern> | -o <prefix> | -e <pattern>]...
set -euo pipefail
stage="$1"
script="$2"
shift 2
expected=0
if [ "${1:-}" = "-x" ]; then
    expected="$2"
    shift 2
fi
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
export HOME="$home" QT_QPA_PLATFORM=offscreen
name="$(basename "$script")"
fail() {
    echo "$name: $1; it printed:" >&2
    cat "$home/out" "$home/err" >&2
    exit 1
}
rc=0
"$stage/tazmero" /Q "/S$script" /X >"$home/out" 2>"$home/err" || rc=$?
[ "$rc" = "$expected" ] || fail "the run ended with $rc, not $expected"
grep -Eq "^failures: 0$" "$home/out" || fail "failures reported"
while (($#)); do
    if [ "$1" = "-o" ]; then
        ls "$home/Documents/Kavro/Tazmero/OutputFiles/" | grep -q "^$2" || fail "no $2 file in OutputFiles"
        shift 2
    elif [ "$1" = "-e" ]; then
        grep -Eq "^$2" "$home/err" || fail "no line of '$2' on standard error"
        shift 2
    else
        grep -Eq "^$1" "$home/out" || fail "no line of '$1'"
        shift
    fi
done
cat "$home/out"
echo "$name quiet run: ok"
