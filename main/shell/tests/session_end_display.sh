#!/usr/bin/env bash
# The session ends under the program with its windows on an X server of the
# test's own, with a window manager: SIGTERM while it idles with changes,
# SIGHUP while a script writes, SIGINT while a box waits for an answer, and
# SIGTERM with SIGHUP at once, as session managers send them, in each state:
# idle, a script running, a box of the program open, a script in MsgBox and
# in Application.Sleep; and the display lost, also while a form's timer
# writes a file. Each saves the workspace, which the next start brings back;
# a stopped script goes no further than where it waited. Arguments Qt knows
# (-display, -name, -title, -reverse, -style, -session) reach the script.
# TZ_TEST_DISPLAY (":105") names the display number to use.
set -euo pipefail
stage="$1"
# shellcheck source=run_helpers.sh
source "$(dirname "$0")/run_helpers.sh"
# shellcheck source=../../../tests/support/x_server.sh
source "$(dirname "$0")/../../../tests/support/x_server.sh"
xvfb=""
wm=""
finish() {
    [ -n "$wm" ] && kill "$wm" 2>/dev/null
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$home"
}
trap finish EXIT
for tool in Xvfb openbox xdotool; do
    command -v "$tool" >/dev/null || { echo "session end display: $tool is not installed" >&2; exit 1; }
done
recording="$stage/Examples/StrainGaugeRecording.quf"
if [ -n "${ASAN_OPTIONS:-}" ]; then
    export ASAN_OPTIONS="$ASAN_OPTIONS:detect_leaks=0"
fi

fail() {
    echo "session end display: $*" >&2
    for f in out err run.out run.err; do
        [ -f "$home/$f" ] && { echo "--- $f" >&2; cat "$home/$f" >&2; }
    done
    exit 1
}

start_x() {
    start_xvfb "$home" || fail "no X server"
    start_openbox "$home" || fail "no window manager"
}
ready="Open \"$home/ready\" For Output As #2"
changes=('ChannelsList.Clear' "ChannelsList.AddFile \"$recording\"")

start_x
# name script signals expected-rc: starts the program with its windows and
# the script, waits for it to be ready (and runs $before then), sends the
# signals ("TERM+HUP": one right after the other) and checks the end, which
# must come within 10 s.
before=""
run_case() {
    local name="$1" script="$2" signals="$3" expected="$4"
    shift 4
    forget_workspace
    rm -f "$home/ready" "$home/files/"*
    local rc=0
    "$program" "/S$script" "$@" >"$home/run.out" 2>"$home/run.err" &
    local pid=$!
    wait_file "$home/ready" "$pid"
    sleep 0.5
    [ -z "$before" ] || eval "$before"
    local sent=$SECONDS
    for signal in ${signals//+/ }; do kill -"$signal" "$pid"; done
    wait "$pid" || rc=$?
    [ "$rc" -eq "$expected" ] || fail "$name: the program ended with $rc, not $expected"
    [ $((SECONDS - sent)) -le 10 ] || fail "$name: the end took $((SECONDS - sent)) s"
    [ "$(next_start_count)" -gt 0 ] || fail "$name: the workspace was not saved"
    echo "$name: SIG$signals closed the program (exit $rc) and the workspace came back"
}

# Idle with changes; the script's parameters are those Qt would take.
bas "$home/idle.bas" "${changes[@]}" "$ready" \
    'Dim i As Integer' 'For i = 1 To Application.NumParams' \
    '    Print #2, "param " & i & ": " & Application.GetParam(i)' 'Next' 'Close #2'
run_case "idle" "$home/idle.bas" TERM 0 -display "$DISPLAY" -name n -title t -reverse -style x \
    -session s
expected="$(printf 'param %s\n' "1: -display" "2: $DISPLAY" "3: -name" "4: n" "5: -title" \
    "6: t" "7: -reverse" "8: -style" "9: x" "10: -session" "11: s")"
[ "$(tr -d '\r' <"$home/ready")" = "$expected" ] ||
    fail "the script was given other parameters: $(cat "$home/ready")"
echo "arguments Qt knows reached the script"

# A script writes a new file and goes on without end.
bas "$home/writing.bas" "${changes[@]}" "Open \"$home/files/new.txt\" For Output As #1" \
    'Print #1, "half"' "$ready" 'Close #2' 'Dim i As Long' 'Do' '    i = i + 1' 'Loop'
run_case "a script writing" "$home/writing.bas" HUP 1
grep -q "$home/files/new.txt" "$home/run.err" || fail "the file the script did not write is not named"
[ ! -e "$home/files/new.txt" ] || fail "the stopped script's file was left"
! ls -A "$home/files" | grep -q writing- || fail "a temporary was left: $(ls -A "$home/files")"

# A box waits for an answer.
bas "$home/box.bas" "${changes[@]}" "$ready" 'Close #2' 'MsgBox "Waiting"' 'Dim i As Long' 'Do' \
    '    i = i + 1' 'Loop'
run_case "a box open" "$home/box.bas" INT 1

# SIGTERM and SIGHUP at once, as a session manager ends a session: one close.
run_case "idle, two signals" "$home/idle.bas" TERM+HUP 0
run_case "a script writing, two signals" "$home/writing.bas" TERM+HUP 1
[ ! -e "$home/files/new.txt" ] || fail "two signals: the stopped script's file was left"
# A box of the program's own (File > Open) while no script runs: cancelled.
before='main="$(timeout 10 xdotool search --sync --onlyvisible --name "Tazmero - " | head -n 1)"
    [ -n "$main" ] || fail "no main window"
    xdotool key --window "$main" ctrl+o
    timeout 10 xdotool search --sync --onlyvisible --name "^Load Channels List" >/dev/null ||
        fail "File > Open did not open"'
run_case "the program's box open, two signals" "$home/idle.bas" TERM+HUP 0
before=""
# A script waiting in MsgBox or in a sleep is stopped there: the box's Cancel
# is no answer it goes on with, and a sleep of a minute ends at once.
after="Open \"$home/files/after\" For Output As #3"
bas "$home/asks.bas" "${changes[@]}" "$ready" 'Close #2' \
    'If MsgBox("Go on?", vbYesNo) = vbNo Then' "    $after" '    Print #3, "answered No"' \
    '    Close #3' 'End If' "$after" 'Print #3, "went on"' 'Close #3'
run_case "a script in MsgBox, two signals" "$home/asks.bas" TERM+HUP 1
[ ! -e "$home/files/after" ] || fail "the script went on after its box: $(cat "$home/files/after")"
bas "$home/sleeps.bas" "${changes[@]}" "$ready" 'Close #2' 'Application.Sleep 60000' "$after" \
    'Print #3, "went on"' 'Close #3'
run_case "a script in Application.Sleep, two signals" "$home/sleeps.bas" TERM+HUP 1
[ ! -e "$home/files/after" ] || fail "the script went on after its sleep"
run_case "a script in Application.Sleep, SIGINT" "$home/sleeps.bas" INT 1
[ ! -e "$home/files/after" ] || fail "the script went on after its sleep"

# Ctrl+C twice ends the program at once, without saving.
rm -f "$home/ready"
rc=0
"$program" "/S$home/writing.bas" >"$home/run.out" 2>"$home/run.err" &
pid=$!
wait_file "$home/ready" "$pid"
kill -INT "$pid"
sleep 0.05
kill -INT "$pid"
wait "$pid" || rc=$?
[ "$rc" -eq 130 ] || fail "Ctrl+C twice: the program ended with $rc, not 130"
# Ended as a kill ends it: the hidden temporary of a file being written may
# stay (the next write of that file removes it).
rm -f "$home/files/".*.writing-*
echo "Ctrl+C twice ends the program at once"

# A form's timer writes into a file its Main opened; the form stays open.
{
    echo 'Dim uf As Object, ticks As Long'
    echo 'Sub Main()'
    printf '    %s\n' "${changes[@]}" "Open \"$home/files/ticks.txt\" For Output As #1" \
        'Set uf = UserForms.Add()' 'uf.UserDialog 150, 60, "Writer"' 'uf.Timer "Tick"' \
        'uf.Controls("Tick").Interval = 100' 'uf.Controls("Tick").Enabled = True' 'uf.Show'
    echo 'End Sub'
    echo 'Sub Tick_Timer()'
    printf '    %s\n' 'ticks = ticks + 1' 'Print #1, "tick " & ticks' 'If ticks = 3 Then' \
        "    Open \"$home/ready\" For Output As #2" '    Close #2' 'End If'
    echo 'End Sub'
} | sed 's/$/\r/' >"$home/timer.bas"
run_case "a form's timer writing, SIGTERM" "$home/timer.bas" TERM 0
grep -q "^tick 3" "$home/files/ticks.txt" || fail "SIGTERM did not keep the timer's file"

# The display goes: Qt ends the program (exit 1) and the workspace is saved;
# the file the form's timer writes is kept as SIGTERM keeps it.
for script in idle timer; do
    forget_workspace
    rm -f "$home/ready" "$home/files/"*
    "$program" "/S$home/$script.bas" >"$home/run.out" 2>"$home/run.err" &
    pid=$!
    wait_file "$home/ready" "$pid"
    sleep 0.5
    stop_x_server
    wait_end "$pid"
    unset DISPLAY
    [ "$(next_start_count)" -gt 0 ] || fail "the display lost: the workspace was not saved (exit $rc)"
    if [ "$script" = timer ]; then
        grep -q "^tick 3" "$home/files/ticks.txt" ||
            fail "the display lost: the timer's file was not kept: $(ls -A "$home/files")"
        ! ls -A "$home/files" | grep -q writing- || fail "a temporary was left: $(ls -A "$home/files")"
    fi
    echo "the display lost ($script): the program ended (exit $rc) and the workspace came back"
    [ "$script" = timer ] || start_x
done
echo "session end display: ok"
