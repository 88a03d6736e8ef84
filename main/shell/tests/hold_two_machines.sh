#!/usr/bin/env bash
# A file written on a share that two machines mount, whose clocks differ by
# half an hour: copy A runs as the machine 'lab-pc-a' with its clock 15
# minutes behind, copy B as 'lab-pc-b' with its clock 15 minutes ahead (each
# a machine id and host name of its own in a mount and UTS namespace, its
# clock shifted by libfaketime, its mount of the share stamping a touch with
# that clock, as sshfs does). No copy judges the other's write by its own
# clock:
#   - A writes a channel file slowly and holds a script's file For Output;
#     past A's first rewrite of its holds, B's channel header, WriteFile,
#     ASCII export and Open For Output are refused, naming A's machine; A's
#     files are whole;
#   - A killed while it writes: B is refused while A's hold is fresh by the
#     share's clock, and takes it over once the share says it has gone 10
#     minutes unchanged (the test sets its stamps back); A's temporary goes
#     at A's next start, from A's own record;
#   - A write that went unchanged for that long while its copy lived (as
#     seen from B) is taken over by B; A, going on, is told that B took it
#     and does not put its file in place: B's file is whole;
#   - A hold stamped 10 years ahead counts only until B has watched it
#     unchanged for 10 minutes, over runs one after another.
# Mounting and the namespaces need root and /dev/fuse, the clocks faketime;
# skipped (77) with a message otherwise.
set -euo pipefail
stage="$(cd "$1" && pwd)"
export TESTFS="${2:-}"
# shellcheck source=../../../tests/support/test_share.sh
source "$(dirname "$0")/../../../tests/support/test_share.sh"
machines_possible || exit $?

# shellcheck source=run_helpers.sh
source "$(dirname "$0")/run_helpers.sh"
base="$home"
copies=()
cleanup() {
    for pid in "${copies[@]}"; do kill -9 "$pid" 2>/dev/null || true; done
    for pid in $(pgrep -f "S$base/" || true); do kill -9 "$pid" 2>/dev/null || true; done
    # The mounts first: their file systems run in the background until then.
    for point in "$base"/mount-*; do [ -d "$point" ] && share_unmount "$point"; done
    wait 2>/dev/null || true
    rm -rf "$base"
}
trap cleanup EXIT
export QT_QPA_PLATFORM=offscreen
unset XDG_RUNTIME_DIR XDG_CACHE_HOME
mkdir "$base/home-a" "$base/home-b" "$base/backing"
cp "$stage/Examples/StrainGaugeRecording.quf" "$base/in.quf"
failures=0
fail() {
    echo "hold on two machines: $*" >&2
    failures=$((failures + 1))
}
share_mount_on -15m "$base/backing" "$base/mount-a" || exit $?
share_mount_on +15m "$base/backing" "$base/mount-b" || exit $?
mkdir "$base/mount-a/lab"
said='If Err.Number = 0 Then Debug.Print "ok" Else Debug.Print Err.Number & " " & Err.Description: Err.Clear'

# A: a channel file of 200 points written in two halves, and a file For
# Output, held until the file "release" is there; "ready" once it waited
# GetParam(5) ms, and wrote on (a write rewrites its holds every 15 s as it
# goes on).
bas "$base/slow.bas" 'Dim c As Object, v(0 To 99) As Double, i As Long' \
    'ChannelsList.AddNew "TIMHIS", 2' 'Set c = ChannelsList.Item(ChannelsList.Count)' \
    'c.ChanName = "A": c.SampleRate = 100' \
    'Debug.Print "header " & c.NewWriteHeader(GetParam(1), whWrite)' \
    'c.PutDoubleBuffer v, 100' \
    'Open GetParam(2) For Output As #1' 'Print #1, "first copy"' \
    'Application.Sleep CLng(GetParam(5))' 'c.PutDoubleBuffer v, 50' 'Print #1, "";' \
    'Open GetParam(3) For Output As #2: Close #2' \
    'Do While Dir(GetParam(4)) = "" And i < 2400' '    Application.Sleep 50' '    i = i + 1' 'Loop' \
    'c.PutDoubleBuffer v, 50' 'Close #1' 'Debug.Print "first done"'
# B: every writer onto A's two files.
bas "$base/second.bas" 'On Error Resume Next' 'Dim c As Object, s As New ChannelsCollection' \
    'ChannelsList.AddNew "TIMHIS", 2' 'Set c = ChannelsList.Item(ChannelsList.Count)' \
    'c.ChanName = "B": c.SampleRate = 100' \
    'Debug.Print "header " & c.NewWriteHeader(GetParam(1), whWrite)' \
    'Dim wf As New WriteFile' 'wf.OutputType = wfQUF' 'wf.Channels.AddFile GetParam(3)' \
    'wf.Output = GetParam(1)' 'Debug.Print "writefile " & wf.Run()' \
    's.Init' 's.AddFile GetParam(3)' \
    'Debug.Print "ascii " & Application.SaveChannelsToASCII(s, GetParam(2), False)' \
    'Open GetParam(2) For Output As #1' "$said" 'Print #1, "second copy": Close #1'
# B's whole write of the channel file: WriteFile of in.quf.
bas "$base/writefile.bas" 'Dim wf As New WriteFile' 'wf.OutputType = wfQUF' \
    'wf.Channels.AddFile GetParam(2)' 'wf.Output = GetParam(1)' \
    'Debug.Print "writefile " & wf.Run()'
bas "$base/count.bas" 'Dim l As New ChannelsCollection' 'l.Init' 'l.AddFile GetParam(1)' \
    'Debug.Print "points " & l(1).NumPoints & " " & l(1).ChanName'

a_file="$base/mount-a/lab/z.quf" b_file="$base/mount-b/lab/z.quf"
# start_a WAIT: A's slow write in the background, rewriting its holds after
# WAIT ms; waits until it is ready.
start_a() {
    rm -f "$base/ready" "$base/release"
    (HOME="$base/home-a" as_machine lab-pc-a -15m "$program" /Q "/S$base/slow.bas" /X "$a_file" \
        "$base/mount-a/lab/notes.txt" "$base/ready" "$base/release" "$1" >"$base/a.out" 2>&1) &
    a=$!
    copies+=("$a")
    for _ in $(seq 1200); do [ -e "$base/ready" ] && return 0; sleep 0.05; done
    fail "copy A did not get ready: $(cat "$base/a.out")"
    return 1
}
# run_b SCRIPT ARGS...: a quiet run of B; what it printed in $base/b.out.
run_b() {
    local script="$1"
    shift
    HOME="$base/home-b" as_machine lab-pc-b +15m timeout 120 "$program" /Q "/S$base/$script" /X "$@" \
        >"$base/b.out" 2>&1 || true
}
answer() { sed -n "s/^$1 //p" "$base/b.out" | tr -d '\r' | head -n 1; }
points() {
    HOME="$base/home-b" "$program" /Q "/S$base/count.bas" /X "$base/backing/lab/z.quf" 2>&1 |
        tr -d '\r' | sed -n 's/^points //p'
}
# left_beside [FILE]: what holds and temporaries (of FILE) are in the lab folder.
left_beside() { ls -A "$base/backing/lab" | grep "^\.${1:-}.*\(\.hold\|\.holding-\|\.writing-\)" || true; }
# The pid of A's program inside its namespaces is the pid of its last process.
a_program() { pgrep -n -f "S$base/slow.bas" || true; }

# 1. Both writes live: B is refused by each writer, in words naming A.
# Past A's first rewrite of its holds (15 s after it began), which its
# mount, as sshfs would, does not stamp with A's clock.
if start_a 16000; then
    run_b second.bas "$b_file" "$base/mount-b/lab/notes.txt" "$base/in.quf"
    for call in header writefile ascii; do
        [ "$(answer "$call")" = 0 ] || [ "$(answer "$call")" = False ] ||
            fail "B's $call while A writes: '$(answer "$call")'"
    done
    holder="another copy of the program (process $(a_program) on the machine 'lab-pc-a') is writing it now"
    for file in z.quf notes.txt; do
        grep -qF "Cannot write $base/mount-b/lab/$file: $holder ('.$file.hold' beside it says so)" "$base/b.out" ||
            fail "B not told who writes $file: $(cat "$base/b.out")"
    done
    grep -q "^70 Cannot write $base/mount-b/lab/notes.txt: $holder" <(tr -d '\r' <"$base/b.out") ||
        fail "B's Open For Output not refused: $(cat "$base/b.out")"
    touch "$base/release"
    wait "$a" || true
    grep -q "first done" "$base/a.out" || fail "copy A did not end: $(cat "$base/a.out")"
    [ "$(points)" = "200 A" ] || fail "A's recording is not whole: $(points)"
    [ "$(tr -d '\r\n' <"$base/backing/lab/notes.txt")" = "first copy" ] ||
        fail "A's notes.txt holds: $(cat "$base/backing/lab/notes.txt")"
    [ -z "$(left_beside)" ] || fail "left beside the files: $(left_beside)"
    echo "two live writes: B's header, WriteFile, ASCII export and Open refused, naming A's machine; A's files whole"
fi

# 2. A killed while it writes: its hold counts until the share's clock
# says it has gone unchanged for 10 minutes.
if start_a 0; then
    kill -9 "$(a_program)"
    wait "$a" 2>/dev/null || true
    run_b writefile.bas "$b_file" "$base/in.quf"
    [ "$(answer writefile)" = False ] || fail "B wrote beside a fresh hold of the killed A: $(cat "$base/b.out")"
    grep -qF "on the machine 'lab-pc-a') is writing it now" "$base/b.out" ||
        fail "B not told of A's hold: $(cat "$base/b.out")"
    touch -h -d '-11 minutes' "$base/backing/lab/.z.quf.hold"
    run_b writefile.bas "$b_file" "$base/in.quf"
    [ "$(answer writefile)" = True ] || fail "B did not take the stale hold over: $(cat "$base/b.out")"
    [ "$(points)" = "$(HOME="$base/home-b" "$program" /Q "/S$base/count.bas" /X "$base/in.quf" 2>&1 |
        tr -d '\r' | sed -n 's/^points //p')" ] || fail "B's file is not whole: $(points)"
    [ -z "$(left_beside z.quf | grep '\.hold')" ] || fail "A's hold stayed: $(left_beside z.quf)"
    # What A made is A's to remove, from its own record: at A's next start.
    HOME="$base/home-a" as_machine lab-pc-a -15m "$program" /Q "/S$base/count.bas" /X "$base/in.quf" \
        >/dev/null 2>&1 || true
    [ -z "$(left_beside z.quf)" ] || fail "A's temporary stayed after A's start: $(left_beside z.quf)"
    echo "a killed writer: its hold counted while fresh by the share's clock, and was taken over after 10 minutes unchanged"
fi

# 3. A's write unchanged for 10 minutes as B sees it: B takes it over; A,
# going on, is told and keeps out.
if start_a 0; then
    touch -h -d '-11 minutes' "$base/backing/lab/.z.quf.hold"
    run_b writefile.bas "$b_file" "$base/in.quf"
    [ "$(answer writefile)" = True ] || fail "B did not take the idle hold over: $(cat "$base/b.out")"
    b_points="$(points)"
    touch "$base/release"
    a_rc=0
    wait "$a" || a_rc=$?
    [ "$a_rc" -ne 0 ] || fail "A's run ended with 0, its file not written"
    grep -qF "Cannot write $a_file: its hold '.z.quf.hold' beside it was removed while it was written" \
        "$base/a.out" || fail "A was not told that its write was taken over: $(cat "$base/a.out")"
    grep -q "does not exist" "$base/a.out" && fail "A was told a folder is missing: $(cat "$base/a.out")"
    [ "$(points)" = "$b_points" ] || fail "A's write replaced B's: $(points)"
    [ -z "$(left_beside)" ] || fail "left beside the files: $(left_beside)"
    echo "a write taken over from an idle copy: that copy is told and keeps out"
fi

# 4. A hold stamped 10 years ahead (planted, or by a server whose clock went
# back) of a machine that writes no more: B is refused while it has watched
# it for less than 10 minutes, and takes it over once it has, in a quiet
# run of its own (B's watching is kept in its cache folder; the test sets
# back when B first saw the hold).
rm -f "$base/backing/lab/z.quf"
printf 'tazmero write hold 2\naccount %s\nhost lab-pc-9\nmachine %s\nboot b\npidns x\nprocess 4242 99\ndraft -\nserial 00000000000000000001\nend\n' \
    "$(id -un)" "$(printf lab-pc-9 | md5sum | cut -c1-32)" >"$base/backing/lab/.z.quf.hold"
touch -h -d '+10 years' "$base/backing/lab/.z.quf.hold"
for run in first second; do
    run_b writefile.bas "$b_file" "$base/in.quf"
    [ "$(answer writefile)" = False ] || fail "B wrote beside a hold stamped ahead ($run run): $(cat "$base/b.out")"
    grep -qF "Cannot write $b_file: another copy of the program (process 4242 on the machine 'lab-pc-9') is writing it now" \
        "$base/b.out" || fail "B not told of the hold stamped ahead: $(cat "$base/b.out")"
done
sightings=("$base/home-b/.cache/tazmero/sightings"/*)
[ -f "${sightings[0]}" ] || fail "B kept no sighting of the hold"
for kept in "${sightings[@]}"; do
    awk 'NR == 3 { $0 = $0 - 601 * 1000000000 } { print }' "$kept" >"$kept.back" && mv "$kept.back" "$kept"
done
run_b writefile.bas "$b_file" "$base/in.quf"
[ "$(answer writefile)" = True ] || fail "B did not take over a hold it watched 10 minutes: $(cat "$base/b.out")"
[ -n "$(points)" ] || fail "B's file is not there"
[ -z "$(left_beside z.quf)" ] || fail "the hold stamped ahead stayed: $(left_beside z.quf)"
echo "a hold stamped 10 years ahead: refused while B watched it for less than 10 minutes, taken over after"

[ "$failures" -eq 0 ] || exit 1
echo "hold on two machines: ok"
