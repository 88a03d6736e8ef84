#!/usr/bin/env bash
# A start script that leaves its form open writes a channel file in its Main;
# the quiet run ends after Main, and the file is finished as the program
# ends. Whole, it holds byte for byte what the same writes give without a
# form; on a disk that cannot take it, the console names the file, the run
# exits with 1, the old file stays and no raw callback line is printed.
#   quiet_form_files.sh <stage>
set -euo pipefail
stage="$1"
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
export HOME="$home" QT_QPA_PLATFORM=offscreen

fail() {
    echo "quiet_form_files: $1; it printed:" >&2
    cat "$home/out" "$home/err" >&2
    exit 1
}

# script <file> <target> <form: True|False>
script() {
    cat >"$1" <<EOF
Dim uf As Object
Sub Main()
    Dim c As Object, v(0 To 9999) As Double, i As Long
    ChannelsList.AddNew "TIMHIS", 2
    Set c = ChannelsList.Item(ChannelsList.Count)
    c.ChanName = "W"
    c.SampleRate = 100
    For i = 0 To 9999
        v(i) = i
    Next i
    Debug.Print "header " & c.NewWriteHeader("$2", whWrite)
    Debug.Print "put " & c.PutDoubleBuffer(v, 10000)
    If $3 Then
        Set uf = UserForms.Add()
        uf.UserDialog 150, 60, "Writer"
        uf.Timer "Tick"
        uf.Controls("Tick").Interval = 1000
        uf.Controls("Tick").Enabled = True
        uf.Show
    End If
End Sub
Sub Tick_Timer()
End Sub
EOF
}

# run <script> [<file size limit in 512-byte blocks>]: the exit code
run() {
    local code=0
    (
        # A write past the limit fails with EFBIG, instead of ending the
        # program, and says which limit it met.
        trap '' XFSZ
        [ -z "${2:-}" ] || ulimit -f "$2"
        exec "$stage/tazmero" /Q "/S$1" /X
    ) >"$home/out" 2>"$home/err" || code=$?
    grep -q "Callback=" "$home/out" "$home/err" && fail "a raw callback line"
    grep -qx "header 1" "$home/out" || fail "no header written"
    grep -qx "put 10000" "$home/out" || fail "the put did not answer 10000"
    return "$code"
}

script "$home/reference.bas" "$home/reference.quf" False
run "$home/reference.bas" || fail "the reference run failed"

echo -n "old file" >"$home/whole.quf"
script "$home/whole.bas" "$home/whole.quf" True
run "$home/whole.bas" || fail "the run with its form open failed"
cmp "$home/whole.quf" "$home/reference.quf" || fail "whole.quf is not the reference"

# Room for the program's own files, not for the 10000 points.
echo -n "old file" >"$home/full.quf"
script "$home/full.bas" "$home/full.quf" True
code=0
run "$home/full.bas" 40 || code=$?
[ "$code" = 1 ] || fail "exit code $code, not 1"
grep -q "Cannot write $home/full.quf: the file would be larger than the program may write (ulimit -f" "$home/out" "$home/err" ||
    fail "no line names full.quf"
[ "$(cat "$home/full.quf")" = "old file" ] || fail "full.quf lost its old bytes"
ls -A "$home" | grep -q '^\.full' && fail "a hidden file left beside full.quf"
echo "quiet_form_files: ok"
