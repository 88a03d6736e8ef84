#!/usr/bin/env bash
# Runs the shipped example script as a start script without a display:
# it must end with success, print its line, and write the summary of the
# example recording (four strain gauges of 10000 points at 500 samples/s,
# as the recording's generator wrote them) with CR LF line ends. A script
# that fails must end with a failure code and its error on standard error.
# Paths on the command line reach a script as its parameters.
set -euo pipefail
stage="$1"
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
export HOME="$home" QT_QPA_PLATFORM=offscreen
data="$home/Documents/Kavro/Tazmero"
recording="$stage/Examples/StrainGaugeRecording.quf"
result="$data/OutputFiles/ReadExample_result.txt"

"$stage/tazmero" /Q "/S$stage/Examples/ReadExample.bas" /X >"$home/out" 2>"$home/err" || {
    echo "ReadExample.bas failed:" >&2
    cat "$home/err" >&2
    exit 1
}
expected_line="ReadExample: 4 channels in $recording; summary in $data/OutputFiles/ReadExample_result.txt"
if [ "$(cat "$home/out")" != "$expected_line" ]; then
    echo "printed: $(cat "$home/out")" >&2
    echo "wanted:  $expected_line" >&2
    exit 1
fi
printf 'File: %s\r\nChannels: 4\r\n' "$recording" >"$home/expected"
for gauge in SG1_Axial SG2_Bending SG3_Torsion SG4_Bushing; do
    printf '%s\t10000 points\t500 samples/s\r\n' "$gauge" >>"$home/expected"
done
if ! cmp -s "$home/expected" "$result"; then
    echo "the summary differs:" >&2
    diff <(cat -A "$home/expected") <(cat -A "$result") >&2 || true
    exit 1
fi

# A failing script: its error, number, text and line, reaches standard error.
printf 'Sub Main()\r\n    Debug.Print "before"\r\n    Open "%s/none.txt" For Input As #1\r\nEnd Sub\r\n' \
    "$home" >"$home/fails.bas"
if "$stage/tazmero" /Q "/S$home/fails.bas" /X >"$home/out" 2>"$home/err"; then
    echo "a failing script ended with success" >&2
    exit 1
fi
grep -qx "before" "$home/out"
grep -q "^Tazmero Error: Error 53 in fails.bas at line 3: File not found$" "$home/err"
# Paths after the switches are the script's parameters, however they begin:
# /sys is there on every Linux machine, /sys/results is not. /Xtra is the
# switch /X.
printf 'Sub Main()\r\n    Dim i As Integer\r\n    For i = 1 To Application.NumParams\r\n        Debug.Print "param " & i & ": " & Application.GetParam(i)\r\n    Next\r\nEnd Sub\r\n' \
    >"$home/params.bas"
"$stage/tazmero" /Q "/S$home/params.bas" /sys/results/out.txt /Xtra /sys >"$home/out" 2>"$home/err" || {
    echo "the parameter script failed:" >&2
    cat "$home/err" >&2
    exit 1
}
printf 'param 1: /sys/results/out.txt\nparam 2: /sys\n' >"$home/expected"
if ! cmp -s "$home/expected" "$home/out"; then
    echo "the script was given other parameters:" >&2
    diff "$home/expected" "$home/out" >&2 || true
    exit 1
fi
echo "read example: ok"
