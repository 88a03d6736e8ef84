#!/usr/bin/env bash
# What a quiet run meets in the files it reads and writes is told on its
# console once, in words, naming the file: a text file whose header gives
# more points than its data hold (read as far as they go), and a channel
# file that could not be written (the size limit of `ulimit -f`), which
# also ends the run with a failure code and leaves no file.
set -euo pipefail
stage="$1"
# shellcheck source=run_helpers.sh
source "$(dirname "$0")/run_helpers.sh"

fail() {
    echo "quiet files told: $*" >&2
    for f in out err; do
        [ -f "$home/$f" ] && { echo "--- $f" >&2; cat "$home/$f" >&2; }
    done
    exit 1
}

# times TEXT FILE: how many lines of FILE hold TEXT.
times() { grep -cF -- "$1" "$2" || true; }

claims="$home/files/claims.txt"
{
    printf 'DM_NumLogChans=1\nDM_LogicalChan=1\nDM_NumPoints=5000\nDM_Start=\n'
    seq 0 999
} >"$claims"
told="$claims: its header gives 5000 points to channel 1 where its data hold 1000 points. The 1000 points are read."
# Read twice by one run: told once.
bas "$home/claims.bas" "ChannelsList.AddFile \"$claims\"" "ChannelsList.AddFile \"$claims\"" \
    'Debug.Print "points " & ChannelsList.Item(ChannelsList.Count).NumPoints'
"$program" /Q "/S$home/claims.bas" /X >"$home/out" 2>"$home/err" || fail "the run that reads the file failed"
grep -qx "points 1000" "$home/out" || fail "the points the data hold were not read"
[ "$(times "$told" "$home/err")" -eq 1 ] || fail "the header's claim was not told once"
echo "a header that claims more points than the data hold: told once, the points read"

# A channel written in 100 puts past the size limit.
target="$home/files/limit.quf"
bas "$home/limit.bas" 'Dim c As Object, v() As Double, i As Long, k As Long, r As Long' \
    'ReDim v(0 To 999)' 'ChannelsList.AddNew "TIMHIS", 2' \
    'Set c = ChannelsList.Item(ChannelsList.Count)' 'c.ChanName = "W"' 'c.SampleRate = 100' \
    "Debug.Print \"header \" & c.NewWriteHeader(\"$target\", 0)" \
    'For k = 1 To 100' '    For i = 0 To 999' '        v(i) = k * 1000 + i' '    Next i' \
    '    r = c.PutDoubleBuffer(v, 1000)' 'Next k' 'Debug.Print "last put " & r'
rc=0
(ulimit -f 64 && exec "$program" /Q "/S$home/limit.bas" /X) >"$home/out" 2>"$home/err" || rc=$?
[ "$rc" -ne 0 ] || fail "the run whose file was not written ended with 0"
[ "$rc" -ne 153 ] || fail "the write past the limit killed the program"
grep -qx "last put 0" "$home/out" || fail "the puts after the limit did not answer 0"
[ "$(times "Cannot write $target: the file would be larger than the program may write (ulimit -f" "$home/err")" -eq 1 ] ||
    fail "the failure was not told once in words with the file's name"
! grep -qF "keloChannelSetDataDouble" "$home/out" "$home/err" || fail "the kernel's raw lines were shown"
[ ! -e "$target" ] || fail "a file was left under the name"
! ls -A "$home/files" | grep -q "\.writing-" || fail "a temporary was left: $(ls -A "$home/files")"
echo "a channel file past the size limit: told once, exit $rc, no file"
echo "quiet files told: ok"
