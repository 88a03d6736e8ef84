#!/usr/bin/env bash
# A copy that lost its one-copy lock, on a home on a real share that two
# machines mount (sshfs through an sshd of the test's own; each machine a
# mount of its own, a machine id and host name of its own): copy A runs a
# script on 'lab-pc-a' and is stopped (SIGSTOP, as a laptop's suspend) for
# longer than its lock holds (the test sets the lock's stamp back 6
# minutes); copy B starts on 'lab-pc-b', takes the lock over and opens a
# file into the channel list. A, continued, says that B took its lock over,
# naming B's machine and process. B ends, saving the workspace; A, ending
# after it, saves nothing over it (its own goes beside it): B's file is in the list the next start
# finds, A's is not, and A's end leaves the lock as B left it.
# Mounting and the namespaces need root, /dev/fuse, sshd, sshfs, unshare and
# faketime: skipped (77) with a message otherwise.
#   lock_lost_share.sh <stage> [SSHFS OPTION...]
set -euo pipefail
stage="$(cd "$1" && pwd)"
shift
options=("$@")
program="$stage/tazmero"
# shellcheck source=../../../tests/support/real_shares.sh
source "$(dirname "$0")/../../../tests/support/real_shares.sh"
real_shares_possible || exit $?
machines_possible || exit $?

base="$(mktemp -d)"
a="" b=""
cleanup() {
    for pid in $(pgrep -f "S$base/" || true); do
        kill -CONT "$pid" 2>/dev/null || true
        kill -9 "$pid" 2>/dev/null || true
    done
    for copy in $a $b; do wait "$copy" 2>/dev/null || true; done
    rm -rf "$base"
}
trap cleanup EXIT
real_shares_start "$base" || exit $?
export QT_QPA_PLATFORM=offscreen
unset XDG_RUNTIME_DIR XDG_CACHE_HOME XDG_CONFIG_HOME
mkdir -p "$base/backing/home"
sshfs_mount root "$base/backing" "$base/mount-a" "${options[@]}" || exit $?
sshfs_mount root "$base/backing" "$base/mount-b" "${options[@]}" || exit $?
cp "$stage/Examples/StrainGaugeRecording.quf" "$base/backing/a.quf"
cp "$stage/Examples/StrainGaugeRecording.quf" "$base/backing/b.quf"
lock="$base/backing/home/Documents/Kavro/Tazmero/.tazmero.lock"

failures=0
fail() {
    echo "lock lost on a share: $*" >&2
    failures=$((failures + 1))
}
bas() {
    local file="$1"
    shift
    { echo "Sub Main()"; printf '    %s\n' "$@"; echo "End Sub"; } | sed 's/$/\r/' >"$file"
}
# A copy: opens its file, says it is ready, and waits to be released.
bas "$base/a.bas" 'Dim i As Long' 'ChannelsList.AddFile GetParam(1)' \
    'Open GetParam(2) For Output As #1: Close #1' \
    'Do While Dir(GetParam(3)) = "" And i < 2400' '    Application.Sleep 50' '    i = i + 1' 'Loop' \
    'Debug.Print "a done"'
bas "$base/list.bas" 'Dim i As Long' 'For i = 1 To ChannelsList.Count' \
    '    Debug.Print "file " & ChannelsList.Item(i).FilePath' 'Next'

# start_copy X MACHINE: copy X (a or b) of the waiting script as that
# machine, its home and its file x.quf through its own mount; sets $X to
# its process and waits until it is ready, or returns 1.
start_copy() {
    local x="$1" machine="$2"
    (HOME="$base/mount-$x/home" as_machine "$machine" +0 timeout 120 "$program" /Q "/S$base/a.bas" /X \
        "$base/mount-$x/$x.quf" "$base/$x-ready" "$base/$x-release" >"$base/$x.out" 2>"$base/$x.err") &
    printf -v "$x" '%s' "$!"
    for _ in $(seq 600); do
        [ -e "$base/$x-ready" ] && return 0
        kill -0 "${!x}" 2>/dev/null || break
        sleep 0.05
    done
    return 1
}
if ! start_copy a lab-pc-a; then
    echo "lock lost on a share: copy A did not get ready: $(cat "$base/a.out" "$base/a.err")" >&2
    exit 1
fi
# The pid of A's program inside its namespaces is that of its last process.
a_program="$(pgrep -n -f "S$base/a.bas")"
[ -s "$lock" ] || fail "A's lock names nobody: '$(cat "$lock")'"
kill -STOP "$a_program"
touch -d '-6 minutes' "$lock"
start_copy b lab-pc-b ||
    fail "B did not take over the lock of the stopped A: $(cat "$base/b.out" "$base/b.err")"
b_program="$(pgrep -n -f "S$base/a.bas")"
kill -CONT "$a_program"
# A says so when it is continued, before its script ends, naming B.
for _ in $(seq 200); do
    grep -q "its name is now in this copy's lock" "$base/a.err" && break
    sleep 0.05
done
# What A measured: how long ago it last wrote its lock, not the 6 minutes
# the test set the stamp back by.
grep -qE "Another copy of Tazmero started for this user on the machine 'lab-pc-b' \(process $b_program\) and its name is now in this copy's lock '[^']*/\.tazmero\.lock', which this copy last wrote [0-9]+ seconds? ago, so that copy keeps the workspace: this copy saves its workspace beside that copy's at its end\." \
    "$base/a.err" || fail "A, continued, did not say that B took its lock over: $(cat "$base/a.err")"
# B ends first and saves its workspace; then A.
touch "$base/b-release"
b_rc=0
wait "$b" || b_rc=$?
[ "$b_rc" -eq 0 ] && grep -q "a done" "$base/b.out" ||
    fail "B did not end well (exit $b_rc): $(cat "$base/b.out" "$base/b.err")"
touch "$base/a-release"
a_rc=0
wait "$a" || a_rc=$?
a=""
grep -q "a done" "$base/a.out" || fail "A's script did not end (exit $a_rc): $(cat "$base/a.out" "$base/a.err")"
[ "$(grep -c "its name is now in this copy's lock" "$base/a.err")" -eq 1 ] ||
    fail "A did not say it once: $(cat "$base/a.err")"
[ ! -s "$lock" ] || fail "A's end wrote into the lock B left: $(cat "$lock")"

HOME="$base/mount-b/home" as_machine lab-pc-b +0 "$program" /Q "/S$base/list.bas" /X >"$base/list.out" 2>&1 ||
    fail "the next start failed: $(cat "$base/list.out")"
listed="$(tr -d '\r' <"$base/list.out" | sed -n 's/^file //p')"
grep -q "/b.quf$" <<<"$listed" || fail "B's file is gone from the workspace: '$listed'"
grep -q "/a.quf$" <<<"$listed" && fail "A saved its workspace over B's: '$listed'"
grep -qs "a.quf" "$base/backing/home/Documents/Kavro/Tazmero/Users/"*.beside.cfg ||
    fail "A's workspace was not saved beside: $(cat "$base/a.err")"

[ "$failures" -eq 0 ] || exit 1
echo "lock lost on a share (sshfs ${options[*]:-default}): A, stopped and taken over, said so and saved nothing over B's workspace"
