#!/usr/bin/env bash
# A write going on holds its file for every copy of the program that sees it:
# on a share whose locks are per mount (two mounts of one backing folder, as
# two machines see one sshfs or SMB share) and on one that refuses locks.
# Copy A (its own home, through one mount) writes a channel file slowly and
# holds a script's file For Output; copy B (another home, through the other
# mount) tries the same two files meanwhile with a channel header, WriteFile,
# SaveChannelsToASCII and Open For Output: every one is refused with words
# naming A's process and machine, and A's files are whole after. Mounting
# needs root and /dev/fuse; skipped (77) with a message otherwise.
set -euo pipefail
stage="$(cd "$1" && pwd)"
program="$stage/tazmero"
# shellcheck source=../../../tests/support/test_share.sh
source "$(dirname "$0")/../../../tests/support/test_share.sh"

base="$(mktemp -d)"
cleanup() {
    for point in "$base"/mount-*; do [ -d "$point" ] && share_unmount "$point"; done
    rm -rf "$base"
}
trap cleanup EXIT
unset DISPLAY WAYLAND_DISPLAY XDG_RUNTIME_DIR
export QT_QPA_PLATFORM=offscreen
mkdir "$base/home-a" "$base/home-b"
cp "$stage/Examples/StrainGaugeRecording.quf" "$base/in.quf"
host="$(hostname)"
failures=0
fail() {
    echo "shared writes: $*" >&2
    failures=$((failures + 1))
}
bas() {
    local file="$1"
    shift
    {
        echo "Sub Main()"
        printf '    %s\n' "$@"
        echo "End Sub"
    } | sed 's/$/\r/' >"$file"
}
said='If Err.Number = 0 Then Debug.Print "ok" Else Debug.Print Err.Number & " " & Err.Description: Err.Clear'

# A: a channel file written in two halves, and a text file For Output, both
# held until the file "release" is there.
bas "$base/slow.bas" 'Dim c As Object, v(0 To 99) As Double, i As Long' \
    'ChannelsList.AddNew "TIMHIS", 2' 'Set c = ChannelsList.Item(ChannelsList.Count)' \
    'c.ChanName = "W": c.SampleRate = 100' \
    'Debug.Print "header " & c.NewWriteHeader(GetParam(1), whWrite)' \
    'c.PutDoubleBuffer v, 100' \
    'Open GetParam(2) For Output As #1' 'Print #1, "first copy"' \
    'Open GetParam(3) For Output As #2: Close #2' \
    'Do While Dir(GetParam(4)) = "" And i < 1200' '    Application.Sleep 50' '    i = i + 1' 'Loop' \
    'c.PutDoubleBuffer v, 100' 'Close #1' 'Debug.Print "first done"'
# B: every writer onto A's two files.
bas "$base/second.bas" 'On Error Resume Next' 'Dim c As Object, s As New ChannelsCollection' \
    'ChannelsList.AddNew "TIMHIS", 2' 'Set c = ChannelsList.Item(ChannelsList.Count)' \
    'c.ChanName = "X": c.SampleRate = 100' \
    'Debug.Print "header " & c.NewWriteHeader(GetParam(1), whWrite)' \
    'Dim wf As New WriteFile' 'wf.OutputType = wfQUF' 'wf.Channels.AddFile GetParam(3)' \
    'wf.Output = GetParam(1)' 'Debug.Print "writefile " & wf.Run()' \
    's.Init' 's.AddFile GetParam(3)' \
    'Debug.Print "ascii " & Application.SaveChannelsToASCII(s, GetParam(2), False)' \
    'Open GetParam(2) For Output As #1' "$said" 'Print #1, "second copy": Close #1'
bas "$base/count.bas" 'Dim l As New ChannelsCollection' 'l.Init' 'l.AddFile GetParam(1)' \
    'Debug.Print "points " & l(1).NumPoints & " " & l(1).ChanName'

for locks in local refuse; do
    rm -rf "${base:?}/backing" && mkdir "$base/backing"
    rc=0
    share_mount "$base/backing" "$base/mount-a" "flock=$locks" || rc=$?
    [ "$rc" -eq 0 ] || exit "$rc"
    share_mount "$base/backing" "$base/mount-b" "flock=$locks" || rc=$?
    [ "$rc" -eq 0 ] || exit "$rc"
    mkdir "$base/mount-a/lab"
    rm -f "$base/ready" "$base/release"
    (HOME="$base/home-a" exec "$program" /Q "/S$base/slow.bas" /X "$base/mount-a/lab/w.quf" \
        "$base/mount-a/lab/notes.txt" "$base/ready" "$base/release" >"$base/first.out" 2>&1) &
    first=$!
    for _ in $(seq 600); do [ -e "$base/ready" ] && break; sleep 0.05; done
    if [ ! -e "$base/ready" ]; then
        fail "flock=$locks: copy A did not start writing: $(cat "$base/first.out")"
    else
        HOME="$base/home-b" timeout 120 "$program" /Q "/S$base/second.bas" /X "$base/mount-b/lab/w.quf" \
            "$base/mount-b/lab/notes.txt" "$base/in.quf" >"$base/out" 2>&1 || true
        holder="another copy of the program (process $first on this machine, '$host') is writing it now"
        for call in header writefile ascii; do
            answer="$(sed -n "s/^$call //p" "$base/out" | tr -d '\r' | head -n 1)"
            [ "$answer" = 0 ] || [ "$answer" = False ] || fail "flock=$locks: B's $call while A writes: '$answer'"
        done
        for file in w.quf notes.txt; do
            hold=".${file}.hold"
            grep -qF "Cannot write $base/mount-b/lab/$file: $holder ('$hold' beside it says so)" "$base/out" ||
                fail "flock=$locks: B not told who writes $file: $(cat "$base/out")"
        done
        grep -q "^70 Cannot write $base/mount-b/lab/notes.txt: $holder" <(tr -d '\r' <"$base/out") ||
            fail "flock=$locks: B's Open For Output not refused: $(cat "$base/out")"
    fi
    touch "$base/release"
    wait "$first" || true
    grep -q "first done" "$base/first.out" || fail "flock=$locks: copy A did not end: $(cat "$base/first.out")"
    HOME="$base/home-b" "$program" /Q "/S$base/count.bas" /X "$base/mount-b/lab/w.quf" >"$base/out" 2>&1 || true
    grep -q "^points 200 W" <(tr -d '\r' <"$base/out") || fail "flock=$locks: A's recording is not whole: $(cat "$base/out")"
    [ "$(tr -d '\r\n' <"$base/backing/lab/notes.txt")" = "first copy" ] ||
        fail "flock=$locks: A's notes.txt holds: $(cat "$base/backing/lab/notes.txt")"
    left="$(ls -A "$base/backing/lab" | grep -c '\.hold$\|\.writing-' || true)"
    [ "$left" -eq 0 ] || fail "flock=$locks: left beside the files: $(ls -A "$base/backing/lab")"
    echo "flock=$locks: B's header, WriteFile, ASCII export and Open refused, naming A's process; A's files whole"
    share_unmount "$base/mount-a"
    share_unmount "$base/mount-b"
done

[ "$failures" -eq 0 ] || exit 1
echo "shared writes: ok"
