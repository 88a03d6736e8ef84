#!/usr/bin/env bash
# Runs a script that uses the controls' classes as a start script of the
# staged program without a display: the list, the combo box, the message
# list (answered No by the quiet run, which prints the box), the matrix and
# the ordered list (cancelled: nobody answers it).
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
printf 'list 2 rows, 2 picked, last y\ncombo out_"Run"\nbox answered 7\nmatrix []\nordered Form1 False 2 y [] 2\n' >"$home/expected"
if ! diff "$home/expected" "$home/out" >&2; then
    exit 1
fi
grep -q "^Quiet: first" "$home/err"
echo "quiet controls: ok"
