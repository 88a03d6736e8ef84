#!/usr/bin/env bash
# One copy per user on a network home: two mounts of one share folder are two
# machines' views of the home (flock holds per mount, or the share refuses
# it). A start through the second mount while a copy runs through the first
# is refused (exit 3), naming the machine and process; a lock whose process
# is gone, or that another machine left unrefreshed for 5 minutes, is taken
# over; one another machine keeps fresh is not. Then two machines whose
# clocks differ by half an hour: neither starts beside the other. Needs root
# and /dev/fuse (skips with 77 otherwise; the two machines' part without
# faketime or namespaces). $2 is the test file system's program.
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
    # A copy started as another machine is no child of the shell's.
    for pid in $(pgrep -f "S$home/waits.bas" || true); do kill -9 "$pid" 2>/dev/null; done
    # The mounts first: their file systems may run in the background until then.
    for m in "${mounts[@]}"; do share_unmount "$m"; done
    wait 2>/dev/null || true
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
share_unmount "${mounts[1]}"

# Two machines whose clocks differ by half an hour share the home (each its
# own machine id, host name and clock, its mount stamping touches with that
# clock): neither starts beside the other, in either direction, and the
# lock a killed copy left counts until the share's clock says it went 5
# minutes unchanged.
rc=0
machines_possible || rc=$?
if [ "$rc" -eq 0 ]; then
    share_mount_on -15m "$backing" "${mounts[0]}" flock=local || exit $?
    share_mount_on +15m "$backing" "${mounts[1]}" flock=local || exit $?
    : >"$lock"
    # start_on NAME CLOCK MOUNT SCRIPT: a start of that machine; sets rc.
    start_on() {
        rc=0
        HOME="$3/home" as_machine "$1" "$2" "$program" /Q "/S$home/$4" /X >"$home/b.out" \
            2>"$home/b.err" || rc=$?
    }
    for order in "lab-pc-a -15m ${mounts[0]} lab-pc-b +15m ${mounts[1]}" \
        "lab-pc-b +15m ${mounts[1]} lab-pc-a -15m ${mounts[0]}"; do
        read -r first first_clock first_mount second second_clock second_mount <<<"$order"
        rm -f "$home/ready"
        (HOME="$first_mount/home" as_machine "$first" "$first_clock" "$program" /Q "/S$home/waits.bas" \
            /X >"$home/a.out" 2>"$home/a.err") &
        copy=$!
        wait_file "$home/ready" "$copy"
        running="$(pgrep -n -f "S$home/waits.bas")"
        start_on "$second" "$second_clock" "$second_mount" quick.bas
        [ "$rc" -eq 3 ] || fail "$second started beside $first's copy (exit $rc)"
        grep -q "already running for this user on the machine '$first' (process $running)" \
            "$home/b.err" || fail "$second's refusal does not name $first's copy"
        kill -9 "$running"
        wait "$copy" 2>/dev/null || true
        copy=""
        start_on "$second" "$second_clock" "$second_mount" quick.bas
        [ "$rc" -eq 3 ] || fail "$second took the lock of $first's killed copy at once (exit $rc)"
        touch -d '-6 minutes' "$lock"
        start_on "$second" "$second_clock" "$second_mount" quick.bas
        [ "$rc" -eq 0 ] && grep -qx ran "$home/b.out" ||
            fail "$second was kept out by a lock left 6 minutes unchanged (exit $rc)"
        [ ! -s "$lock" ] || fail "$second left its name in the lock: $(cat "$lock")"
        echo "$first ($first_clock) running: $second ($second_clock) refused, naming it; its killed copy's lock taken over after 5 minutes"
    done
fi
echo "instance lock share: ok"
