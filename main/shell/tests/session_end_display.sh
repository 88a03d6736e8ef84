#!/usr/bin/env bash
# The session ends under the program with its windows on an X server of the
# test's own: SIGTERM while it idles with changes, SIGHUP while a script
# writes, SIGINT while a box waits for an answer, and the display lost. Each
# saves the workspace, which the next start brings back. Arguments Qt knows
# (-display, -name, -title, -reverse, -style, -session) reach the script.
# TZ_TEST_DISPLAY (":105") names the display number to use.
set -euo pipefail
stage="$1"
# shellcheck source=run_helpers.sh
source "$(dirname "$0")/run_helpers.sh"
xvfb=""
finish() {
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$home"
}
trap finish EXIT
command -v Xvfb >/dev/null || { echo "session end display: Xvfb is not installed" >&2; exit 1; }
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
    rm -f "$home/display"
    # shellcheck disable=SC2086
    Xvfb ${TZ_TEST_DISPLAY:-} -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$home/display" \
        2>"$home/xvfb.log" &
    xvfb=$!
    for _ in $(seq 100); do
        [ -s "$home/display" ] && break
        sleep 0.1
    done
    [ -s "$home/display" ] || fail "Xvfb did not start: $(cat "$home/xvfb.log")"
    export DISPLAY=":$(head -n 1 "$home/display")"
}
ready="Open \"$home/ready\" For Output As #2"
changes=('ChannelsList.Clear' "ChannelsList.AddFile \"$recording\"")

start_x
# name script signal expected-rc: starts the program with its windows and
# the script, waits for it to be ready, sends the signal and checks the end.
run_case() {
    local name="$1" script="$2" signal="$3" expected="$4"
    shift 4
    forget_workspace
    rm -f "$home/ready"
    local rc=0
    "$program" "/S$script" "$@" >"$home/run.out" 2>"$home/run.err" &
    local pid=$!
    wait_file "$home/ready" "$pid"
    sleep 0.5
    kill -"$signal" "$pid"
    wait "$pid" || rc=$?
    [ "$rc" -eq "$expected" ] || fail "$name: the program ended with $rc, not $expected"
    [ "$(next_start_count)" -gt 0 ] || fail "$name: the workspace was not saved"
    echo "$name: SIG$signal closed the program (exit $rc) and the workspace came back"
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

# The display goes: Qt ends the program (exit 1) and the workspace is saved.
forget_workspace
rm -f "$home/ready"
rc=0
"$program" "/S$home/idle.bas" >"$home/run.out" 2>"$home/run.err" &
pid=$!
wait_file "$home/ready" "$pid"
sleep 0.5
kill "$xvfb"
wait "$xvfb" 2>/dev/null || true
xvfb=""
for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "the program did not end when its display went"
wait "$pid" || rc=$?
unset DISPLAY
[ "$(next_start_count)" -gt 0 ] || fail "the display lost: the workspace was not saved (exit $rc)"
echo "the display lost: the program ended (exit $rc) and the workspace came back"
echo "session end display: ok"
