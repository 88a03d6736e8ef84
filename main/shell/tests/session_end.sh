#!/usr/bin/env bash
# The session ends under quiet runs (no display): SIGTERM, SIGHUP and SIGINT
# stop the script as Stop does, its file For Output is dropped and named, and
# the workspace is saved as at a quiet run's end; an analysis that writes is
# cancelled; a second signal of another kind is part of the close, a second
# Ctrl+C ends the program at once. SIGPIPE and SIGXFSZ end nothing. A process
# killed while it writes leaves no content under the name, and the next write
# of that file takes its hold over and removes its temporary (while another
# copy's write goes on, that write waits its turn: it is refused).
set -euo pipefail
stage="$1"
# shellcheck source=run_helpers.sh
source "$(dirname "$0")/run_helpers.sh"
recording="$stage/Examples/StrainGaugeRecording.quf"

fail() {
    echo "session end: $*" >&2
    for f in out err; do
        [ -f "$home/$f" ] && { echo "--- $f" >&2; cat "$home/$f" >&2; }
    done
    exit 1
}

# No file under the name, no temporary in its folder.
nothing_left() {
    [ ! -e "$home/files/$1" ] || fail "$2: a file was left under the name $1"
    ! ls -A "$home/files" | grep -q "\.writing-\|\.hold$" || fail "$2: a temporary was left: $(ls -A "$home/files")"
}

# A script that changes the workspace, then writes a new file and goes on
# without end.
changes=('ChannelsList.Clear' "ChannelsList.AddFile \"$recording\"")
ready="Open \"$home/ready\" For Output As #2"
bas "$home/writing.bas" "${changes[@]}" "Open \"$home/files/new.txt\" For Output As #1" \
    'Print #1, "half"' "$ready" 'Close #2' 'Dim i As Long' 'Do' '    i = i + 1' 'Loop'
for signal in TERM HUP INT; do
    rm -f "$home/ready"
    forget_workspace
    rc=0
    "$program" /Q "/S$home/writing.bas" /X >"$home/out.run" 2>"$home/err" &
    pid=$!
    wait_file "$home/ready" "$pid"
    kill -"$signal" "$pid"
    wait "$pid" || rc=$?
    [ "$rc" -eq 1 ] || fail "SIG$signal: the run ended with $rc, not 1 (a stopped script)"
    grep -q "Stopped writing.bas before its end" "$home/err" || fail "SIG$signal: no word of the stop"
    grep -q "$home/files/new.txt" "$home/err" || fail "SIG$signal: the file not written is not named"
    nothing_left new.txt "SIG$signal"
    [ "$(next_start_count)" -gt 0 ] || fail "SIG$signal: the workspace was not saved"
    echo "SIG$signal during a quiet script: stopped, file named and dropped, workspace saved"
done

# An analysis writing its output: it is cancelled, its output not put in
# place, and the workspace saved. Two smaller analyses make its input first.
upsample() { # object input output
    printf '%s\n' "$1.Mode = upsFactor" "$1.Factor = 16" "$1.Channels.AddFile \"$2\"" \
        "$1.Output = \"$3\""
}
mapfile -t first < <(upsample a "$recording" "$home/files/up1.quf")
mapfile -t second < <(upsample b "$home/files/up1.quf" "$home/files/up2.quf")
mapfile -t third < <(upsample c "$home/files/up2.quf" "$home/files/up3.quf")
bas "$home/analysis.bas" "${changes[@]}" 'Dim a As New Upsample, b As New Upsample, c As New Upsample' \
    "${first[@]}" 'a.Run' "${second[@]}" 'b.Run' "$ready" 'Close #2' "${third[@]}" \
    'Debug.Print "ran " & c.Run()'
forget_workspace
rm -f "$home/ready"
rc=0
"$program" /Q "/S$home/analysis.bas" /X >"$home/out.run" 2>"$home/err" &
pid=$!
wait_file "$home/ready" "$pid"
sleep 0.5
kill -TERM "$pid"
wait "$pid" || rc=$?
[ "$rc" -eq 1 ] || fail "SIGTERM during an analysis: the run ended with $rc, not 1"
grep -qx "ran False" "$home/out.run" || fail "the analysis was not cancelled: $(cat "$home/out.run")"
nothing_left up3.quf "SIGTERM during an analysis"
[ "$(next_start_count)" -gt 0 ] || fail "SIGTERM during an analysis: the workspace was not saved"
rm -f "$home/files/"*
echo "SIGTERM during an analysis: cancelled, its output not written, workspace saved"

# SIGTERM and SIGHUP at once (a session manager's end) are one close, also
# for a script in a sleep of a minute, which ends at once. Ctrl+C twice ends
# the program at once, without saving.
bas "$home/sleeping.bas" "${changes[@]}" "$ready" 'Close #2' 'Application.Sleep 60000' \
    "Open \"$home/files/after.txt\" For Output As #1" 'Close #1'
for case in "writing TERM HUP 1" "sleeping TERM HUP 1" "writing TERM TERM 1" "writing INT INT 130"; do
    read -r script first second expected <<<"$case"
    rm -f "$home/ready"
    forget_workspace
    rc=0
    "$program" /Q "/S$home/$script.bas" /X >/dev/null 2>"$home/err" &
    pid=$!
    wait_file "$home/ready" "$pid"
    sent=$SECONDS
    kill -"$first" "$pid"
    # Apart, so that two of a kind are not taken as one pending signal. A
    # quiet run may have ended its close already: then there is none to send.
    sleep 0.05
    kill -"$second" "$pid" 2>/dev/null || true
    wait "$pid" || rc=$?
    [ "$rc" -eq "$expected" ] || fail "SIG$first, SIG$second ($script): the run ended with $rc, not $expected"
    [ $((SECONDS - sent)) -le 10 ] || fail "SIG$first, SIG$second ($script): the end took $((SECONDS - sent)) s"
    if [ "$expected" -eq 130 ]; then
        # Ended at once, as a kill ends it: a new file its script opened For
        # Output may stay, as its Open made it (empty), never with content,
        # and so may the hidden temporary of its content and the write's
        # hold, which the next write of the file takes over and removes.
        [ ! -s "$home/files/new.txt" ] || fail "SIG$first, SIG$second: new.txt holds what was written"
        rm -f "$home/files/new.txt" "$home/files/".new.txt.writing-* "$home/files/.new.txt.hold"
    fi
    nothing_left new.txt "SIG$first, SIG$second"
    nothing_left after.txt "SIG$first, SIG$second"
    if [ "$expected" -eq 1 ]; then
        grep -q "Stopped $script.bas before its end" "$home/err" || fail "SIG$first, SIG$second: no word of the stop"
        [ "$(next_start_count)" -gt 0 ] || fail "SIG$first, SIG$second: the workspace was not saved"
    fi
    echo "SIG$first then SIG$second during a quiet script ($script): exit $rc"
done

# Killed while it writes: a new name is left empty at most (its content is
# not written); its hold and temporary go at the next write of that file.
# While another copy's write goes on (its process lives), the next write is
# refused, naming that process. The user's own hidden files, and temporaries
# of the old kind that name no hold, stay.
rm -f "$home/ready" "$home/files/"*
rc=0
"$program" /Q "/S$home/writing.bas" /X >/dev/null 2>"$home/err" &
pid=$!
wait_file "$home/ready" "$pid"
kill -KILL "$pid"
wait "$pid" 2>/dev/null || rc=$?
[ ! -s "$home/files/new.txt" ] || fail "a killed run left content under the name"
left="$(ls -A "$home/files" | grep -c '^\.new\.txt\.\(writing-\|hold$\)' || true)"
[ "$left" -eq 2 ] || fail "the killed run left no hold and temporary to test with: $(ls -A "$home/files")"
mkdir "$home/files/.new.txt.writing-Ab12_z"
echo "half" >"$home/files/.new.txt.writing-Ab12_z/new.txt"
echo "mine" >"$home/files/.new.txt.writing-notes"
bas "$home/write.bas" "Open \"$home/files/new.txt\" For Output As #1" 'Print #1, "whole"' 'Close #1'
# Another copy (another home) writing the file now.
rm -f "$home/ready"
mkdir -p "$home/other"
HOME="$home/other" "$program" /Q "/S$home/writing.bas" /X >/dev/null 2>&1 &
pid=$!
wait_file "$home/ready" "$pid"
rc=0
"$program" /Q "/S$home/write.bas" /X >"$home/out.run" 2>"$home/err" || rc=$?
# The killed run's hold is not the other home's to take over (no record of
# that home names it), so the other copy may hold the file at a spare name.
[ "$rc" -ne 0 ] && grep -qF "Cannot write $home/files/new.txt: another copy of the program (process $pid on this machine, '$(hostname)') is writing it now ('.new.txt.hold" "$home/err" &&
    grep -qE "is writing it now \('\.new\.txt\.hold(-[2-8])?' beside it says so\)" "$home/err" ||
    fail "a write while another copy writes the file was not refused with words (exit $rc)"
kill -KILL "$pid"
wait "$pid" 2>/dev/null || true
# What the killed copy left is its own home's record to clear: the next start
# there removes it.
bas "$home/nothing.bas" 'Debug.Print "started"'
HOME="$home/other" "$program" /Q "/S$home/nothing.bas" /X >/dev/null 2>&1 || fail "the other home's next start failed"
"$program" /Q "/S$home/write.bas" /X >"$home/out.run" 2>"$home/err" || fail "the next write failed"
[ "$(tr -d '\r' <"$home/files/new.txt")" = "whole" ] || fail "the next write did not write the file"
# The other home's copy took the killed run's hold over (the user's own,
# its process dead) before this home's record could name it: the killed
# run's temporary, whose name carries its hold's token, went with the hold;
# the hidden folder of the old kind and the user's own file stay.
remaining="$(ls -A "$home/files" | sort | tr '\n' ' ')"
[ "$remaining" = ".new.txt.writing-Ab12_z .new.txt.writing-notes new.txt " ] ||
    fail "after the next write: $remaining"
echo "a killed write: no content under the name; its hold and temporary taken over by the next write once its process is gone"

# SIGPIPE: the reader of the messages is gone; the run goes on to its end.
lines=()
for i in $(seq 200); do lines+=("ChannelsList.AddFile \"$home/none$i.quf\""); done
bas "$home/pipe.bas" 'Application.Sleep 300' "${lines[@]}" \
    "Open \"$home/files/after.txt\" For Output As #1" 'Print #1, "after"' 'Close #1'
rm -f "$home/files/after.txt"
set +o pipefail
"$program" /Q "/S$home/pipe.bas" /X 2>&1 | true
rc=${PIPESTATUS[0]}
set -o pipefail
[ "$rc" -eq 0 ] || fail "with its reader gone the run ended with $rc"
[ -f "$home/files/after.txt" ] || fail "with its reader gone the script did not go on"
echo "SIGPIPE: the run goes on to its end"

# SIGXFSZ: a write past the size limit fails with its reason.
bas "$home/big.bas" 'On Error Resume Next' "Open \"$home/files/big.txt\" For Output As #1" \
    'Print #1, String(20000, "x")' 'Close #1' 'Debug.Print "error " & Err.Number & ": " & Err.Description'
rc=0
(ulimit -f 8 && exec "$program" /Q "/S$home/big.bas" /X) >"$home/out.run" 2>"$home/err" || rc=$?
[ "$rc" -ne 153 ] || fail "a write past the limit killed the program"
grep -qF "error 61: Cannot write $home/files/big.txt: the file would be larger than the program may write (ulimit -f" "$home/out.run" || fail "no reason for the write past the limit: $(cat "$home/out.run")"
[ ! -e "$home/files/big.txt" ] || fail "the file past the limit was left"
echo "SIGXFSZ: the write fails and says why (exit $rc)"

# The same limit at a first start, whose copies of the examples are the
# program's first writes: they fail and are named, and the script runs.
fresh="$home/fresh"
mkdir -p "$fresh"
rc=0
(export HOME="$fresh" && ulimit -f 8 && exec "$program" /Q "/S$home/big.bas" /X) >"$home/out.run" 2>"$home/err" || rc=$?
[ "$rc" -ne 153 ] || fail "a first start's write past the limit killed the program"
grep -qF "error 61: Cannot write $home/files/big.txt: the file would be larger than the program may write (ulimit -f" "$home/out.run" || fail "the script did not run at a first start past the limit: $(cat "$home/out.run" "$home/err")"
echo "SIGXFSZ at a first start: the copies fail, the script runs (exit $rc)"
echo "session end: ok"
