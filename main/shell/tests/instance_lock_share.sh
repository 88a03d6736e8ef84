#!/usr/bin/env bash
# One copy per user on a network home: two mounts of one share folder are two
# machines' views of the home (flock holds per mount, or the share refuses
# it). A start through the second mount while a copy runs through the first
# is refused (exit 3), naming the machine and process; a lock whose process
# is gone, or that another machine left unrefreshed for 5 minutes, is taken
# over; one another machine keeps fresh is not. Needs root and /dev/fuse
# (skips with 77 otherwise). $2 is the test file system's program.
set -euo pipefail
stage="$1"
export TESTFS="${2:-}"
# shellcheck source=run_helpers.sh
source "$(dirname "$0")/run_helpers.sh"
# shellcheck source=../../../tests/support/test_share.sh
source "$(dirname "$0")/../../../tests/support/test_share.sh"
backing="$home/backing"
mounts=("$home/machine-a" "$home/machine-b")
finish() {
    [ -n "${copy:-}" ] && kill -9 "$copy" 2>/dev/null
    wait 2>/dev/null || true
    for m in "${mounts[@]}"; do share_unmount "$m"; done
    rm -rf "$home"
}
trap finish EXIT
mkdir -p "$backing/home"
export XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home/runtime"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

fail() {
    echo "instance lock share: $*" >&2
    for f in a.out a.err b.out b.err; do
        [ -f "$home/$f" ] && { echo "--- $f" >&2; cat "$home/$f" >&2; }
    done
    exit 1
}

bas "$home/waits.bas" "Open \"$home/ready\" For Output As #2" 'Close #2' 'Application.Sleep 60000'
bas "$home/quick.bas" 'Debug.Print "ran"'
lock="$backing/home/Documents/Kavro/Tazmero/.tazmero.lock"

# start_b: a quiet start through the second mount; sets rc.
start_b() {
    rc=0
    HOME="${mounts[1]}/home" "$program" /Q "/S$home/quick.bas" /X >"$home/b.out" 2>"$home/b.err" ||
        rc=$?
}

for options in flock=local flock=refuse; do
    for m in "${mounts[@]}"; do
        share_mount "$backing" "$m" "$options" || exit $?
    done
    rm -f "$home/ready"
    HOME="${mounts[0]}/home" "$program" /Q "/S$home/waits.bas" /X >"$home/a.out" 2>"$home/a.err" &
    copy=$!
    wait_file "$home/ready" "$copy"
    start_b
    [ "$rc" -eq 3 ] || fail "$options: a start through the other mount ended with $rc, not 3"
    grep -q "already running for this user on this machine, '$(hostname)' (process $copy)" \
        "$home/b.err" || fail "$options: the refusal does not name the machine and process"
    # The copy is killed: its lock names a process that is gone.
    kill -9 "$copy"
    wait "$copy" 2>/dev/null || true
    copy=""
    start_b
    [ "$rc" -eq 0 ] && grep -qx ran "$home/b.out" ||
        fail "$options: the lock of a killed copy kept the next start out (exit $rc)"
    [ ! -s "$lock" ] || fail "$options: the ended copy left its name in the lock: $(cat "$lock")"
    echo "$options: the second machine's start refused, naming the machine; a killed copy's lock taken over"
    for m in "${mounts[@]}"; do share_unmount "$m"; done
done

# Another machine's lock, seen through a share whose flock holds per mount.
share_mount "$backing" "${mounts[1]}" flock=local || exit $?
printf 'machine=lab-pc-07\nprocess=4242\naccount=alice\n' >"$lock"
start_b
[ "$rc" -eq 3 ] || fail "a fresh lock of another machine: the start ended with $rc, not 3"
grep -q "already running for this user on the machine 'lab-pc-07' (process 4242)" "$home/b.err" ||
    fail "the refusal does not name the other machine"
touch -d '-4 minutes' "$lock"
start_b
[ "$rc" -eq 3 ] || fail "a lock 4 minutes old: the start ended with $rc, not 3"
touch -d '-6 minutes' "$lock"
start_b
[ "$rc" -eq 0 ] && grep -qx ran "$home/b.out" ||
    fail "a lock another machine left for 6 minutes kept the start out (exit $rc)"
[ ! -s "$lock" ] || fail "the copy that took the lock over left its name in it"
echo "another machine's lock: refused while fresh, taken over after 5 minutes unchanged"
echo "instance lock share: ok"
