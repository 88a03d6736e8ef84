#!/usr/bin/env bash
# A windowed copy that lost its one-copy lock, on a home on a real share two
# machines mount (sshfs through an sshd of the test's own, default options;
# each machine a mount, a machine id and host name of its own): copy A starts
# with its windows on 'lab-pc-a', opening a.quf, and is stopped (SIGSTOP, as
# a laptop's suspend) for longer than its lock holds (the test sets the
# lock's stamp back 6 minutes); a quiet copy B starts on 'lab-pc-b', takes
# the lock over and opens b.quf. A, continued, says in a box and on its
# status line that B took its lock over, naming B's machine and process: read
# from the screen as a screen reader reads it. B ends, saving the workspace;
# A, its box answered and its main window closed after that, saves nothing
# over it: the next start finds B's file in the list, not A's, and the lock
# as B left it.
# Root, /dev/fuse, sshd, sshfs, unshare, faketime and what reads the windows
# are needed: skipped (77) with a message otherwise.
#   lock_lost_window.sh <stage>
set -euo pipefail
# shellcheck source=../../../tests/support/real_shares.sh
source "$(dirname "$0")/../../../tests/support/real_shares.sh"
# shellcheck source=../../../tests/support/windows_read.sh
source "$(dirname "$0")/../../../tests/support/windows_read.sh"
real_shares_possible || exit $?
machines_possible || exit $?
windows_possible || exit $?
own_session_bus "$@"
stage="$(cd "$1" && pwd)"
program="$stage/tazmero"

base="$(mktemp -d)"
a="" b="" wm="" xvfb=""
cleanup() {
    for copy in $a $b; do
        kill -CONT "$copy" 2>/dev/null || true
        kill -9 "$copy" 2>/dev/null || true
        wait "$copy" 2>/dev/null || true
    done
    stop_windows
    rm -rf "$base"
}
trap cleanup EXIT
real_shares_start "$base" || exit $?
start_windows "$base" || exit 1
unset XDG_RUNTIME_DIR XDG_CACHE_HOME XDG_CONFIG_HOME
mkdir -p "$base/backing/home"
sshfs_mount root "$base/backing" "$base/mount-a" || exit $?
sshfs_mount root "$base/backing" "$base/mount-b" || exit $?
cp "$stage/Examples/StrainGaugeRecording.quf" "$base/backing/a.quf"
cp "$stage/Examples/StrainGaugeRecording.quf" "$base/backing/b.quf"
lock="$base/backing/home/Documents/Kavro/Tazmero/.tazmero.lock"

failures=0
fail() {
    echo "a windowed copy's lock lost on a share: $*" >&2
    failures=$((failures + 1))
}
bas() {
    local file="$1"
    shift
    { echo "Sub Main()"; printf '    %s\n' "$@"; echo "End Sub"; } | sed 's/$/\r/' >"$file"
}
# B: opens its file, says it is ready, and waits to be released.
bas "$base/b.bas" 'Dim i As Long' 'ChannelsList.AddFile GetParam(1)' \
    'Open GetParam(2) For Output As #1: Close #1' \
    'Do While Dir(GetParam(3)) = "" And i < 2400' '    Application.Sleep 50' '    i = i + 1' 'Loop' \
    'Debug.Print "b done"'
bas "$base/list.bas" 'Dim i As Long' 'For i = 1 To ChannelsList.Count' \
    '    Debug.Print "file " & ChannelsList.Item(i).FilePath' 'Next'
# A quiet copy as machine B, through its mount: not on the screen.
quiet_b() {
    HOME="$base/mount-b/home" QT_QPA_PLATFORM=offscreen as_machine lab-pc-b +0 \
        env -u QT_LINUX_ACCESSIBILITY_ALWAYS_ON timeout 120 "$program" /Q "$@"
}

started=$SECONDS
(HOME="$base/mount-a/home" as_machine lab-pc-a +0 timeout 120 "$program" "$base/mount-a/a.quf" \
    >"$base/a.out" 2>"$base/a.err") &
a=$!
if ! wait_for_line "^frame 'Kavro Tazmero.*a\.quf" 90; then
    echo "a windowed copy's lock lost on a share: A's window did not show a.quf: $(cat "$base/a.err")" >&2
    exit 1
fi
a_program="$(pgrep -n -f "$base/mount-a/a.quf")"
[ -s "$lock" ] || fail "A's lock names nobody: '$(cat "$lock")'"
kill -STOP "$a_program"
touch -d '-6 minutes' "$lock"
(quiet_b "/S$base/b.bas" /X "$base/mount-b/b.quf" "$base/b-ready" "$base/b-release" \
    >"$base/b.out" 2>"$base/b.err") &
b=$!
for _ in $(seq 600); do
    [ -e "$base/b-ready" ] && break
    kill -0 "$b" 2>/dev/null || break
    sleep 0.05
done
[ -e "$base/b-ready" ] || fail "B did not take over the lock of the stopped A: $(cat "$base/b.out" "$base/b.err")"
b_program="$(pgrep -n -f "S$base/b.bas")"
kill -CONT "$a_program"

# The words say what A measured: how long ago it last wrote its lock (at
# most its minute between writes and the stop), not the 6 minutes the test
# set the stamp back by.
words="Another copy of Tazmero started for this user on the machine 'lab-pc-b' \(process $b_program\) and its name is now in this copy's lock '[^']*/\.tazmero\.lock', which this copy last wrote [0-9]+ seconds? ago, so that copy keeps the workspace: this copy saves its workspace beside that copy's at its end\."
# The box, and the main window's status line behind it.
wait_for_line "its name is now in this copy's lock" 20 || true
screen_picture lock_lost_window
shown="$(window_lines)"
grep "^alert message " <<<"$shown" | grep -qE "$words" ||
    fail "A, continued, showed no box that B took its lock over: $(grep -E "^(dialog|alert)" <<<"$shown")"
grep "^frame 'Kavro Tazmero" <<<"$shown" | grep -v "layered pane" | grep -qE "$words" ||
    fail "A's status line does not say that B took its lock over: $(grep -F "label" <<<"$shown" | grep "^frame 'Kavro")"

# B ends first and saves its workspace; then A, its box answered with a
# click on its OK and its main window closed (Alt+F4), as a user does.
touch "$base/b-release"
b_rc=0
wait "$b" || b_rc=$?
b=""
[ "$b_rc" -eq 0 ] && grep -q "b done" "$base/b.out" ||
    fail "B did not end well (exit $b_rc): $(cat "$base/b.out" "$base/b.err")"
box="^alert message 'Tazmero'"
if window_lines | grep -Eq "$box"; then
    click_on "alert message 'Tazmero'" "push button" OK || fail "A's box has no OK button"
    for _ in $(seq 50); do
        window_lines | grep -Eq "$box" || break
        sleep 0.1
    done
fi
window_lines | grep -Eq "$box" && fail "A's box stayed after its OK"
# Its end saves the workspace beside B's, and a box names the file.
users="$base/mount-a/home/Documents/Kavro/Tazmero/Users"
xdotool search --name "^Kavro Tazmero" windowactivate --sync key alt+F4 >/dev/null 2>&1 || true
if wait_for_line "^alert message 'Tazmero Warning'" 30; then
    sleep 0.5
    window_lines | grep -qF "The workspace was saved as $users/" ||
        fail "A's end box does not name where it saved: $(window_lines | grep -F "Tazmero Warning")"
    click_on "alert message 'Tazmero Warning'" "push button" OK || fail "A's end box has no OK button"
else
    fail "A's end said nowhere where it saved its workspace: $(window_lines | grep -E "^(dialog|alert)")"
fi
close_main_window "$a_program" || fail "closing A's main window did not end it"
a_rc=0
wait "$a" || a_rc=$?
a=""
[ "$a_rc" -eq 0 ] || fail "A ended with $a_rc"
[ "$(grep -c "its name is now in this copy's lock" "$base/a.err")" -eq 1 ] ||
    fail "A did not say it once on its standard error (exit $a_rc): $(cat "$base/a.err")"
[ ! -s "$lock" ] || fail "A's end wrote into the lock B left: $(cat "$lock")"

quiet_b "/S$base/list.bas" /X >"$base/list.out" 2>&1 || fail "the next start failed: $(cat "$base/list.out")"
listed="$(tr -d '\r' <"$base/list.out" | sed -n 's/^file //p')"
grep -q "/b.quf$" <<<"$listed" || fail "B's file is gone from the workspace: '$listed'"
grep -q "/a.quf$" <<<"$listed" && fail "A saved its workspace over B's: '$listed'"
grep -qs "a.quf" "$base/backing/home/Documents/Kavro/Tazmero/Users/"*.beside.cfg ||
    fail "A's workspace was not saved beside: $(ls "$base/backing/home/Documents/Kavro/Tazmero/Users")"

[ "$failures" -eq 0 ] || exit 1
echo "a windowed copy's lock lost on a share (sshfs): A, stopped and taken over, said so in a box and on its status line and saved its workspace beside B's ($((SECONDS - started)) s)"
