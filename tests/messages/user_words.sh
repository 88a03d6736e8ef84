#!/usr/bin/env bash
# The table of messages: each row makes its situation for real (a process
# that may open no more files, a file name with a comma) in a quiet run of the
# program and wants the exact lines the user reads.
#   user_words.sh <stage> <script.bas> <a Quf file>
set -euo pipefail
stage="$1"
script="$2"
recording="$3"
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
export HOME="$home" QT_QPA_PLATFORM=offscreen
work="$home/work"
mkdir -p "$work"
# A run that uses up its descriptors leaves UBSan none for its own checks:
# it takes their false reports away, and with them the suppressions of the
# leak check (one file serves both), so it is checked for leaks elsewhere.
without_descriptors="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/fuzz/ubsan_without_descriptors.supp"
passed=0
failed=0
# row <name> <descriptor limit> <wanted line>...
row() {
    local name="$1" limit="$2"
    shift 2
    (ulimit -n "$limit" &&
        UBSAN_OPTIONS="${UBSAN_OPTIONS:+$UBSAN_OPTIONS:}suppressions=$without_descriptors:detect_leaks=0" \
            exec "$stage/tazmero" /Q "/S$script" /X "$name" "$work" "$recording") \
        >"$home/said" 2>&1 || true
    local wanted
    for wanted in "$@"; do
        if ! grep -Fxq -- "$wanted" "$home/said"; then
            echo "row $name: no line \"$wanted\"; the run said:" >&2
            cat "$home/said" >&2
            failed=$((failed + 1))
            return
        fi
    done
    passed=$((passed + 1))
}
row open 100 "Open: error 67 Too many files"
row addfile 100 \
    "Tazmero Error: Cannot open the data file '$recording': too many files are open. Close files or windows you no longer need and try again." \
    "listed 0"
row save 100 \
    "Tazmero Error: Cannot write $work/saved.quf: too many files are open. Close files or windows you no longer need and try again" \
    "saved False"
row comma 1024 \
    "Tazmero Error: Cannot open the data file '$work/run 7, which failed.quf': the file does not exist." \
    "listed 0"
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
