#!/usr/bin/env bash
# Starts that cannot do what was asked say why on standard error and end
# with a failure code: a start script that is not there, a start without a
# display that has nothing to run, and a second start while one runs. A quiet
# run ends when its script ends, and a file it cannot read is reported.
set -euo pipefail
stage="$1"
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
# No display and no platform chosen, as on a server or in CI.
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
export HOME="$home"
program="$stage/tazmero"

fail() {
    echo "start failures: $*" >&2
    echo "--- stdout" >&2
    cat "$home/out" >&2
    echo "--- stderr" >&2
    cat "$home/err" >&2
    exit 1
}
# Runs the program; its exit code in $rc, its output in out and err.
start() {
    rc=0
    timeout 60 "$program" "$@" >"$home/out" 2>"$home/err" || rc=$?
    [ "$rc" -ne 124 ] || fail "tazmero $* did not end"
}

start /Q "/S$home/nothere.bas" /X
[ "$rc" -ne 0 ] || fail "a missing start script ended with success"
grep -qx "Tazmero Error: Cannot run the script '$home/nothere.bas': the file does not exist." \
    "$home/err" || fail "no reason for the missing start script"

for args in "/Q" "$stage/Examples/StrainGaugeRecording.quf" "$home/nothere.quf /Q"; do
    # shellcheck disable=SC2086
    start $args
    [ "$rc" -ne 0 ] || fail "tazmero $args without a display ended with success"
    grep -q "^tazmero: no display is available" "$home/err" || fail "tazmero $args: no reason"
done

# A quiet run without /X ends with its script. A script adding a list of
# files goes on past those it cannot read, which add nothing and raise
# nothing; each is reported on standard error, and nothing else is printed
# there.
: >"$home/empty.quf"
printf 'Sub Main()\r\n    Dim f As Variant\r\n    For Each f In Array("%s", "%s", "%s")\r\n        ChannelsList.AddFile f\r\n        Debug.Print "count " & ChannelsList.Count\r\n    Next f\r\nEnd Sub\r\n' \
    "$home/empty.quf" "$home/nothere.quf" "$stage/Examples/StrainGaugeRecording.quf" >"$home/adds.bas"
start /Q "/S$home/adds.bas"
[ "$rc" -eq 0 ] || fail "the quiet run failed"
[ "$(head -n 2 "$home/out")" = "$(printf 'count 0\ncount 0')" ] ||
    fail "the files that cannot be read added something or stopped the script"
sed -n 3p "$home/out" | grep -qx "count [1-9][0-9]*" || fail "the script did not go on to the last file"
[ "$(cat "$home/err")" = "Tazmero Error: Cannot open the data file '$home/empty.quf': the file is empty.
Tazmero Error: Cannot open the data file '$home/nothere.quf': the file does not exist." ] ||
    fail "the unreadable files were not reported, each once and alone"

# A second start while one runs: the first holds on until the test releases
# it (at most a minute), so a slow machine cannot let it end first. The lock
# is in the user's data folder, never in the shared temporary one.
mkdir -m 0700 "$home/run"
mkdir -m 1777 "$home/tmp"
export XDG_RUNTIME_DIR="$home/run" TMPDIR="$home/tmp"
printf 'Sub Main()\r\n    Open "%s" For Output As #1\r\n    Close #1\r\n    Dim i As Integer\r\n    Do While Not Application.FileExists("%s") And i < 600\r\n        Application.Sleep 100\r\n        i = i + 1\r\n    Loop\r\nEnd Sub\r\n' \
    "$home/running" "$home/release" >"$home/wait.bas"
printf 'Sub Main()\r\n    Debug.Print "second ran"\r\nEnd Sub\r\n' >"$home/second.bas"
"$program" /Q "/S$home/wait.bas" /X >/dev/null 2>&1 &
first=$!
# The first start's script runs: it holds the lock.
for _ in $(seq 200); do
    [ -e "$home/running" ] && break
    sleep 0.1
done
[ -e "$home/running" ] || fail "the first start did not run its script"
lock="$home/Documents/Kavro/Tazmero/.tazmero.lock"
[ -f "$lock" ] || fail "the running copy keeps no lock in its data folder"
start /Q "/S$home/second.bas" /X
: >"$home/release"
wait "$first"
[ "$rc" -eq 3 ] || fail "the second start did not end with code 3"
! grep -q "second ran" "$home/out" || fail "the second start ran its script"
grep -qx "tazmero: Tazmero is already running for this user on this machine, '$(hostname)' (process $first), so this start ends here: nothing was opened or run." \
    "$home/err" || fail "the second start gave no reason"
! ls -A "$home/tmp" | grep -q tazmero || fail "a start put its lock in the shared temporary folder"

# What is at the lock's name and is no running copy's lock does not keep the
# program from starting: a link to nowhere, a file of another account, and
# either of them at that name in the shared temporary folder.
old_place="$home/tmp/$(basename "$lock")"
plant() { # what where
    rm -f "$lock" "$old_place"
    case "$1" in
    link) ln -s "$home/nowhere" "$2" ;;
    foreign) echo 1 >"$2" && chown 65534:65534 "$2" ;;
    esac
}
kinds=(link)
if [ "$(id -u)" -eq 0 ]; then
    kinds+=(foreign)
else
    echo "start failures: files of another account left out (only root can make them)"
fi
for kind in "${kinds[@]}"; do
    for where in "$lock" "$old_place"; do
        plant "$kind" "$where"
        start /Q "/S$home/second.bas" /X
        [ "$rc" -eq 0 ] || fail "with a $kind at $where the start ended with $rc"
        grep -qx "second ran" "$home/out" || fail "with a $kind at $where the script did not run"
    done
done
# What a cleaner, a sync tool or the user does to a running copy's lock:
# it is emptied, removed, or removed and a second copy started. None of it
# is another running copy: the copy makes its lock again when it looks (it
# looks when continued), the refused start writes nothing into it, and the
# copy's end saves its workspace in its place and says nothing of a lock
# taken over.
printf 'Sub Main()\r\n    ChannelsList.AddFile "%s"\r\n    Open "%s" For Output As #1\r\n    Close #1\r\n    Dim i As Integer\r\n    Do While Not Application.FileExists("%s") And i < 600\r\n        Application.Sleep 100\r\n        i = i + 1\r\n    Loop\r\nEnd Sub\r\n' \
    "$stage/Examples/StrainGaugeRecording.quf" "$home/running" "$home/release" >"$home/keep.bas"
for case in emptied removed "removed, then a second start"; do
    rm -f "$home/running" "$home/release" "$home"/Documents/Kavro/Tazmero/Users/*.cfg
    "$program" /Q "/S$home/keep.bas" /X >"$home/keep.out" 2>"$home/keep.err" &
    first=$!
    for _ in $(seq 200); do
        [ -e "$home/running" ] && break
        sleep 0.1
    done
    [ -e "$home/running" ] || fail "$case: the first start did not run its script"
    case "$case" in
    emptied) : >"$lock" ;;
    removed) rm "$lock" ;;
    *)
        rm "$lock"
        start /Q "/S$home/second.bas" /X
        [ "$rc" -eq 3 ] || fail "$case: the second start ended with $rc"
        [ ! -s "$lock" ] || fail "$case: the refused start wrote into the lock: $(cat "$lock")"
        ;;
    esac
    kill -CONT "$first"
    for _ in $(seq 100); do
        grep -q "^process=$first$" "$lock" 2>/dev/null && break
        sleep 0.1
    done
    grep -q "^process=$first$" "$lock" || fail "$case: the running copy did not make its lock again"
    : >"$home/release"
    keep_rc=0
    wait "$first" || keep_rc=$?
    [ "$keep_rc" -eq 0 ] || fail "$case: the copy ended with $keep_rc: $(cat "$home/keep.err")"
    [ ! -s "$home/keep.err" ] || fail "$case: the copy said: $(cat "$home/keep.err")"
    grep -qs "StrainGaugeRecording" "$home"/Documents/Kavro/Tazmero/Users/*.cfg ||
        fail "$case: the workspace was not saved"
    ! ls "$home"/Documents/Kavro/Tazmero/Users | grep -q beside ||
        fail "$case: the workspace was saved beside"
done
echo "start failures: ok"
