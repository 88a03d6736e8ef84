#!/usr/bin/env bash
# The display lost while a windowed start script writes, through the program
# on an X server of the test's own with a window manager: the program ends
# (1) after the workspace is saved; the recording the script was rewriting
# and its file For Output keep their old bytes and are named on standard
# error, no temporary stays beside them, nothing after the script's wait
# runs, and the program does not abort; and so for a Filter's result, where
# the hold, the temporaries and the partial result of its write go as well.
# TZ_TEST_DISPLAY (":105") names the display number to use.
set -euo pipefail
stage="$1"
helpers="$2"
# shellcheck source=run_helpers.sh
source "$(dirname "$0")/run_helpers.sh"
# shellcheck source=../../../tests/support/x_server.sh
source "$(dirname "$0")/../../../tests/support/x_server.sh"
xvfb=""
wm=""
pid=""
finish() {
    [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null
    [ -n "$wm" ] && kill "$wm" 2>/dev/null
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$home"
}
trap finish EXIT
for tool in Xvfb openbox; do
    command -v "$tool" >/dev/null || { echo "display lost during script: $tool is not installed" >&2; exit 1; }
done
if [ -n "${ASAN_OPTIONS:-}" ]; then
    export ASAN_OPTIONS="$ASAN_OPTIONS:detect_leaks=0"
fi

fail() {
    echo "display lost during script: $*" >&2
    for f in run.out run.err; do
        [ -f "$home/$f" ] && { echo "--- $f" >&2; cat "$home/$f" >&2; }
    done
    exit 1
}

start_x() {
    start_xvfb "$home" || fail "no X server"
    start_openbox "$home" || fail "no window manager"
}

files="$home/files"
rec="$files/rec.quf"
out="$files/out.txt"
after="$files/after.txt"
# The recording to keep: 10,000 points, written by a quiet run that ends whole.
{
    tr -d '\r' <"$helpers"
    printf '%s\n' 'Sub Main()' '    Dim cc As New ChannelsCollection, c As Object' '    cc.Init' \
        '    cc.AddNew "TIMHIS", 2' '    Set c = cc.Item(1)' '    c.ChanName = "W"' \
        '    c.SampleRate = 100' "    c.NewWriteHeader \"$rec\", whWrite" '    Fill c, 0, 10000' \
        'End Sub'
} | sed 's/$/\r/' >"$home/make.bas"
"$program" /Q "/S$home/make.bas" /X >"$home/run.out" 2>"$home/run.err" || fail "the recording was not made"
cp "$rec" "$home/rec.old"
[ "$(stat -c %s "$rec")" -gt 40000 ] || fail "the recording is too small: $(stat -c %s "$rec")"
printf 'old text\r\n' >"$home/out.old"

# writer NAME WAIT...: a script that rewrites the recording with 100 points
# and the text file with a line, says it is ready, then waits as WAIT does;
# what follows the wait writes a file of its own.
writer() {
    local name="$1"
    shift
    {
        tr -d '\r' <"$helpers"
        printf '%s\n' 'Sub Main()' '    Dim cc As New ChannelsCollection, c As Object, i As Long' \
            '    cc.Init' '    cc.AddNew "TIMHIS", 2' '    Set c = cc.Item(1)' '    c.ChanName = "W"' \
            '    c.SampleRate = 100' "    c.NewWriteHeader \"$rec\", whWrite" '    Fill c, 0, 100' \
            "    Open \"$out\" For Output As #1" '    Print #1, "partial"' \
            "    Open \"$home/ready\" For Output As #2" '    Close #2'
        printf '    %s\n' "$@"
        printf '%s\n' "    Open \"$after\" For Output As #3" '    Print #3, "went on"' '    Close #3' \
            '    Close #1' 'End Sub'
    } | sed 's/$/\r/' >"$home/$name.bas"
}
writer loops 'Do' '    i = i + 1' 'Loop'

# The files as they were, named on standard error, no temporaries.
check_kept() {
    local name="$1"
    cmp -s "$rec" "$home/rec.old" || fail "$name: the recording was changed ($(stat -c %s "$rec") bytes)"
    cmp -s "$out" "$home/out.old" || fail "$name: the text file was changed: $(head -c 200 "$out")"
    [ ! -e "$after" ] || fail "$name: the script went on after it was stopped"
    grep -q "$rec" "$home/run.err" || fail "$name: the recording is not named"
    grep -q "$out" "$home/run.err" || fail "$name: the text file is not named"
    ! ls -A "$files" | grep -q "\.writing-" || fail "$name: a temporary was left: $(ls -A "$files")"
    ! grep -q "terminate called" "$home/run.err" || fail "$name: the program aborted"
}

start_x
# The display lost while a script writes: the program ends (1), the files
# are kept and named, and no temporary stays.
cp "$home/rec.old" "$rec"
cp "$home/out.old" "$out"
rm -f "$after" "$home/ready"
"$program" "/S$home/loops.bas" >"$home/run.out" 2>"$home/run.err" &
pid=$!
wait_file "$home/ready" "$pid"
sleep 0.5
stop_x_server
wait_end "$pid"
pid=""
[ "$rc" -eq 1 ] || fail "the display lost: the program ended with $rc, not 1"
grep -q "the display is gone" "$home/run.err" || fail "the display lost: not said in the program's words"
check_kept "the display lost"
echo "the display lost during a script: files kept and named, no temporaries (exit $rc)"

# The display lost while the script's Filter of 8 million points writes its
# result (under a name of the run's own, through a hidden folder): the old
# result stays, nothing the write made stays beside it (its hold, its
# temporaries, the partial result) and the words name the user's file.
big="$home/big.quf"
res="$files/res.quf"
bas "$home/make-big.bas" 'Dim c As Object, v(0 To 99999) As Double, i As Long' \
    'ChannelsList.AddNew "TIMHIS", 2' 'Set c = ChannelsList.Item(ChannelsList.Count)' \
    'c.ChanName = "Big": c.SampleRate = 1000' 'For i = 0 To 99999' '    v(i) = Sin(i / 100)' 'Next' \
    "c.NewWriteHeader \"$big\", whWrite" 'For i = 1 To 80' '    c.PutDoubleBuffer v, 100000' 'Next'
"$program" /Q "/S$home/make-big.bas" /X >"$home/run.out" 2>"$home/run.err" || fail "the Filter's input was not made"
rm -f "$files"/* "$files"/.[!.]*
printf 'old result' >"$home/res.old"
cp "$home/res.old" "$res"
# A FIR of the highest order: the run takes seconds (a low order ends in a
# tenth of a second, before a loaded machine's look at the folder sees it).
bas "$home/filter.bas" 'Dim f As New Filter' 'f.FilterType = fltFIR: f.PassType = fltLowPass' \
    'f.Order = 1000: f.Cutoff1 = 0.2: f.ZeroPhase = False' "f.Channels.AddFile \"$big\"" \
    "f.Output = \"$res\"" 'Debug.Print "filter " & f.Run()' "Open \"$after\" For Output As #3" 'Close #3'
[ -n "$xvfb" ] || start_x
"$program" "/S$home/filter.bas" >"$home/run.out" 2>"$home/run.err" &
pid=$!
# The display goes once the run has written some of its partial result (a
# file in a hidden folder beside the result): the program is stopped there
# (SIGSTOP) so that the run cannot end first, and goes on without display.
# A loaded machine (or the sanitized program) may take long to start the
# run: the wait ends with the partial result or with the program, given two
# minutes at most.
partial=""
deadline=$((SECONDS + 120))
while [ "$SECONDS" -lt "$deadline" ]; do
    partial="$(find "$files" -mindepth 2 -type f -size +64k 2>/dev/null | head -n 1)"
    [ -n "$partial" ] && break
    kill -0 "$pid" 2>/dev/null || fail "the Filter: the program ended before it wrote"
    cmp -s "$res" "$home/res.old" || fail "the Filter ended before the test could stop it"
    sleep 0.01
done
[ -n "$partial" ] && kill -STOP "$pid" || fail "the Filter made no partial result: $(ls -A "$files")"
stop_x_server
kill -CONT "$pid"
wait_end "$pid"
pid=""
[ "$rc" -eq 1 ] || fail "the display lost during the Filter: the program ended with $rc, not 1"
cmp -s "$res" "$home/res.old" || fail "the Filter: the old result was not kept ($(stat -c %s "$res") bytes)"
[ ! -e "$after" ] || fail "the Filter: the script went on after it was stopped"
left="$(ls -A "$files")"
[ "$left" = res.quf ] || fail "the Filter: left beside the result: $(echo "$left" | tr '\n' ' ')"
grep -qF "$res" "$home/run.err" || fail "the Filter: the result is not named"
! grep -qE '\.writing-|/proc/self/fd' "$home/run.err" || fail "the Filter: the words name the run's own file"
echo "the display lost during a Filter's write: the old result kept and named, nothing left beside it (exit $rc)"
echo "display lost during script: ok"
