#!/usr/bin/env bash
# The program's writers on real shares as labs mount them, made by the test:
#   sshfs             sshfs through an sshd of the test's own, default options
#                     (it numbers each name of a hard link apart)
#   sshfs-cached      sshfs as a lab mounts it for speed: the kernel keeps
#                     what it read (kernel_cache) and trusts names and
#                     attributes for 30 minutes, so what another machine
#                     changed shows late, and every file keeps the number
#                     its name had
#   sshfs-idmap-none-cached
#                     that, mounted to cache as sshfs-cached is
#   sshfs-idmap-none  the same, logged in as a server account the test makes,
#                     with -o idmap=none: every file shows as that account's
#   bindfs-nobody     a view that shows every file as nobody's (a squashing
#                     NFS export)
#   bindfs-own        a view that shows every file as the viewer's own (an
#                     SMB mount with uid=), the program run as an account the
#                     test makes
# Two machines are two mounts of one folder, each program run with a machine
# id and host name of its own (as_machine). The part run:
#   writers       one quiet run with its home on the share (its first start
#                 copies the examples there, its end saves the workspace
#                 there) writes WriteFile, SaveChannelsToASCII, Open For
#                 Output, FileCopy, a channel file and a setup into a folder
#                 of the share: every file whole, the run ends with 0, and
#                 nothing is left beside the files;
#   two-copies    while one copy writes a channel file and a text file
#                 slowly, another copy's WriteFile, channel header and Open
#                 For Output of the same files are refused: from the other
#                 machine both ways, and from the same machine; the first's
#                 files whole;
#   unit-setup    a unit's setup (the simulated unit's) loaded from the
#                 windows of a program whose home is on the share, as a user
#                 loads it (unit_setup_window.sh): saved in the data folder
#                 there whole, as the same transfer saves it on a local disk,
#                 and nothing left beside it;
#   taken-over    a script's Open For Output of a new file left unprinted
#                 for 11 minutes (the test sets its stamps back): the
#                 other machine takes its hold over and writes the file,
#                 once before the first ends and once while the first ends;
#                 the first's Close then fails with words that say so,
#                 the other machine's file is whole and nothing is left
#                 beside it (a copy removes no name it no longer holds);
#   workspace-after two copies on one home whose lock is not kept (the
#                 share shows the user's files as another account's): while
#                 one runs, the other saves the workspace; the first's save
#                 at its end goes beside it, and the other's stays whole;
#   killed-writer a copy killed while it writes: the other machine is
#                 refused while its hold is fresh, and takes it over once the
#                 hold went 10 minutes unchanged (the test sets its stamps
#                 back); its file whole, and nothing of the dead write beside
#                 it once its own machine started the program again (what a
#                 copy made is removed only from that copy's own record).
# Root, /dev/fuse, sshd, sshfs, bindfs, unshare and faketime are needed (and
# for unit-setup what reads the windows): skipped (77) with a message
# otherwise.
#   real_share_writes.sh <stage> <share> <part>
set -euo pipefail
stage="$(cd "$1" && pwd)"
kind="$2" part="$3"
program="$stage/tazmero"
# shellcheck source=../../../tests/support/real_shares.sh
source "$(dirname "$0")/../../../tests/support/real_shares.sh"
real_shares_possible || exit $?
machines_possible || exit $?

base="$(mktemp -d)"
chmod 0755 "$base"
server="" viewer=""
cleanup() {
    for pid in $(pgrep -f "S$base/" || true); do kill -9 "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    [ -z "$server" ] || userdel "$server" 2>/dev/null || true
    [ -z "$viewer" ] || userdel "$viewer" 2>/dev/null || true
    rm -rf "$base"
}
trap cleanup EXIT
real_shares_start "$base" || exit $?
export QT_QPA_PLATFORM=offscreen
unset XDG_RUNTIME_DIR XDG_CACHE_HOME XDG_CONFIG_HOME
backing="$base/backing"
mkdir -p "$backing/lab" "$base/home-a" "$base/home-b" "$base/home-c"
# The runs' signals ("ready", "release"), which every account may make.
mkdir -m 1777 "$base/signals"
# The program's runs are root's, or the viewer's: as_user is put before it.
as_user=()
case "$kind" in
sshfs)
    sshfs_mount root "$backing" "$base/mount-a" || exit $?
    sshfs_mount root "$backing" "$base/mount-b" || exit $?
    ;;
sshfs-cached)
    for point in mount-a mount-b; do
        sshfs_mount root "$backing" "$base/$point" -o kernel_cache,entry_timeout=1800 \
            -o attr_timeout=1800,negative_timeout=1800,dcache_timeout=1800 || exit $?
    done
    ;;
sshfs-idmap-none | sshfs-idmap-none-cached)
    server="tzsrv$$"
    useradd --no-create-home --home-dir "$backing" --shell /bin/sh "$server" >/dev/null
    let_login "$server"
    chown -R "$server:" "$backing"
    cached=()
    [ "$kind" = sshfs-idmap-none ] ||
        cached=(-o "kernel_cache,entry_timeout=1800,attr_timeout=1800,dcache_timeout=1800")
    sshfs_mount "$server" "$backing" "$base/mount-a" -o idmap=none "${cached[@]}" || exit $?
    sshfs_mount "$server" "$backing" "$base/mount-b" -o idmap=none "${cached[@]}" || exit $?
    ;;
bindfs-nobody)
    bindfs_view "$backing" "$base/mount-a" nobody nogroup || exit $?
    bindfs_view "$backing" "$base/mount-b" nobody nogroup || exit $?
    ;;
bindfs-own)
    viewer="tzview$$"
    useradd --user-group --no-create-home --home-dir "$base/home-a" --shell /bin/sh "$viewer" >/dev/null
    chown "$viewer:" "$base/home-a" "$base/home-b"
    as_user=(setpriv --reuid="$viewer" --regid="$viewer" --init-groups)
    bindfs_view "$backing" "$base/mount-a" "$viewer" "$viewer" || exit $?
    bindfs_view "$backing" "$base/mount-b" "$viewer" "$viewer" || exit $?
    ;;
*)
    echo "unknown share '$kind'" >&2
    exit 2
    ;;
esac
cp "$stage/Examples/StrainGaugeRecording.quf" "$base/in.quf"

failures=0
fail() {
    echo "$kind, $part: $*" >&2
    failures=$((failures + 1))
}
bas() {
    local file="$1"
    shift
    { echo "Sub Main()"; printf '    %s\n' "$@"; echo "End Sub"; } | sed 's/$/\r/' >"$file"
}
said='If Err.Number = 0 Then Debug.Print "ok" Else Debug.Print Err.Number & " " & Err.Description: Err.Clear'
# answer FILE CALL: what the run printed after "CALL ".
answer() { tr -d '\r' <"$1" | sed -n "s/^$2 //p" | head -n 1; }
# left_beside FOLDER [NAME]: the hidden entries in a folder of the share
# (holds, temporaries; of the file NAME), but the program's own files there:
# the one-copy lock, its clock and the mark of the examples copied.
left_beside() {
    ls -A "$backing/$1" 2>/dev/null | grep "^\.${2:-}" |
        grep -v '^\.tazmero\.\(lock\|clock\)$\|^\.examples-copied$' || true
}
bas "$base/count.bas" 'Dim l As New ChannelsCollection' 'l.Init' 'l.AddFile GetParam(1)' \
    'If l.Count > 0 Then Debug.Print "points " & l(1).NumPoints & " " & l(1).ChanName'
# points FILE: its first channel's points and name, read by the program.
points() {
    HOME="$base/home-c" "$program" /Q "/S$base/count.bas" /X "$1" 2>/dev/null |
        tr -d '\r' | sed -n 's/^points //p'
}
in_points="$(points "$base/in.quf")"
[ -n "$in_points" ] || { echo "the example recording cannot be read" >&2; exit 1; }

writers() {
    local lab="$base/mount-a/lab" data="$backing/home/Documents/Kavro/Tazmero"
    printf '[Main]\r\nDataFormat=QUF\r\nNumNetNodes=1\r\n[NetNode_1]\r\nNodeName=127.0.0.1\r\nNodeType=1\r\n' \
        >"$base/setup.tcn"
    bas "$base/writers.bas" 'On Error Resume Next' \
        'Dim wf As New WriteFile, s As New ChannelsCollection, c As Object, v(0 To 99) As Double, i As Long' \
        'For i = 0 To 99: v(i) = i: Next' \
        'wf.OutputType = wfQUF' 'wf.Channels.AddFile GetParam(1)' "wf.Output = \"$lab/writefile.quf\"" \
        'Debug.Print "writefile " & wf.Run()' \
        's.Init' 's.AddFile GetParam(1)' \
        "Debug.Print \"ascii \" & Application.SaveChannelsToASCII(s, \"$lab/ascii.txt\", False)" \
        "Open \"$lab/notes.txt\" For Output As #1" 'Print #1, "notes"' 'Close #1' \
        "Debug.Print \"open \";: $said" \
        "FileCopy GetParam(1), \"$lab/copy.quf\"" "Debug.Print \"filecopy \";: $said" \
        'ChannelsList.AddNew "TIMHIS", 2' 'Set c = ChannelsList.Item(ChannelsList.Count)' \
        'c.ChanName = "W": c.SampleRate = 100' \
        "Debug.Print \"header \" & c.NewWriteHeader(\"$lab/channel.quf\", whWrite)" \
        'Debug.Print "put " & c.PutDoubleBuffer(v, 100)' \
        'Debug.Print "loaded " & FCNodes.LoadSetup(GetParam(2))' \
        "Debug.Print \"setup \" & FCNodes.SaveSetup(\"$lab/setup.tcn\")" \
        "ChannelsList.AddFile \"$lab/writefile.quf\""
    local rc=0
    HOME="$base/mount-a/home" as_machine lab-pc-a +0 "${as_user[@]}" timeout 120 "$program" \
        /Q "/S$base/writers.bas" /X \
        "$base/in.quf" "$base/setup.tcn" >"$base/out" 2>"$base/err" || rc=$?
    [ "$rc" -eq 0 ] || fail "the run ended with $rc: $(cat "$base/out" "$base/err")"
    for call in "writefile True" "ascii True" "open ok" "filecopy ok" "header 1" "put 100" \
        "loaded True" "setup True"; do
        [ "$(answer "$base/out" "${call% *}")" = "${call#* }" ] ||
            fail "${call% *} answered '$(answer "$base/out" "${call% *}")'"
    done
    [ "$(points "$backing/lab/writefile.quf")" = "$in_points" ] || fail "WriteFile's file is not whole"
    [ -s "$backing/lab/ascii.txt" ] || fail "the ASCII file is not there"
    [ "$(tr -d '\r\n' 2>/dev/null <"$backing/lab/notes.txt")" = notes ] || fail "the text file is not whole"
    cmp -s "$base/in.quf" "$backing/lab/copy.quf" || fail "FileCopy's copy is not whole"
    [ "$(points "$backing/lab/channel.quf")" = "100 W" ] ||
        fail "the channel file is not whole: '$(points "$backing/lab/channel.quf")'"
    grep -q "NodeName=127.0.0.1" "$backing/lab/setup.tcn" 2>/dev/null || fail "the setup is not whole"
    cmp -s "$stage/Examples/StrainGaugeRecording.quf" "$data/Examples/StrainGaugeRecording.quf" ||
        fail "the first start did not copy the examples"
    grep -q "writefile.quf" "$data/Users/"*.cfg 2>/dev/null ||
        fail "the workspace was not saved at the end"
    for folder in lab home/Documents/Kavro/Tazmero home/Documents/Kavro/Tazmero/Users \
        home/Documents/Kavro/Tazmero/Examples; do
        [ -z "$(left_beside "$folder")" ] || fail "left in $folder: $(left_beside "$folder" | tr '\n' ' ')"
    done
    [ "$failures" -ne 0 ] || echo "$kind: WriteFile, the ASCII save, Open For Output, FileCopy, a channel file, a setup, the examples and the workspace written whole, nothing left beside"
}

# A slow writer: a channel file of 200 points in two halves and a text file
# held For Output, until the file "release" is there; "ready" once both are
# begun.
bas "$base/slow.bas" 'Dim c As Object, v(0 To 99) As Double, i As Long' \
    'ChannelsList.AddNew "TIMHIS", 2' 'Set c = ChannelsList.Item(ChannelsList.Count)' \
    'c.ChanName = "A": c.SampleRate = 100' \
    'Debug.Print "header " & c.NewWriteHeader(GetParam(1), whWrite)' \
    'c.PutDoubleBuffer v, 100' \
    'Open GetParam(2) For Output As #1' 'Print #1, "first copy"' \
    'Open GetParam(3) For Output As #2: Close #2' \
    'Do While Dir(GetParam(4)) = "" And i < 2400' '    Application.Sleep 50' '    i = i + 1' 'Loop' \
    'c.PutDoubleBuffer v, 100' 'Close #1' 'Debug.Print "first done"'
# The second copy: each writer onto the first's two files.
bas "$base/second.bas" 'On Error Resume Next' 'Dim c As Object, wf As New WriteFile' \
    'wf.OutputType = wfQUF' 'wf.Channels.AddFile GetParam(3)' 'wf.Output = GetParam(1)' \
    'Debug.Print "writefile " & wf.Run()' \
    'ChannelsList.AddNew "TIMHIS", 2' 'Set c = ChannelsList.Item(ChannelsList.Count)' \
    'c.ChanName = "B": c.SampleRate = 100' \
    'Debug.Print "header " & c.NewWriteHeader(GetParam(1), whWrite)' \
    'Open GetParam(2) For Output As #1' "Debug.Print \"open \";: $said" 'Print #1, "second copy": Close #1'

# start_slow MACHINE MOUNT: the slow writer in the background, as that
# machine through that mount, home-a; waits until it is ready.
start_slow() {
    rm -f "$base/signals/"*
    (HOME="$base/home-a" as_machine "$1" +0 "${as_user[@]}" timeout 120 "$program" /Q "/S$base/slow.bas" /X \
        "$base/$2/lab/z.quf" "$base/$2/lab/notes.txt" "$base/signals/ready" "$base/signals/release" \
        >"$base/slow.out" 2>&1) &
    slow=$!
    for _ in $(seq 600); do
        [ -e "$base/signals/ready" ] && return 0
        kill -0 "$slow" 2>/dev/null || break
        sleep 0.05
    done
    fail "the slow writer did not get ready: $(cat "$base/slow.out")"
    return 1
}
# run_second MACHINE MOUNT SCRIPT ARGS...: a quiet run, home-b; its output
# in $base/second.out.
run_second() {
    local machine="$1" mount="$2" script="$3"
    shift 3
    HOME="$base/home-b" as_machine "$machine" +0 "${as_user[@]}" timeout 120 "$program" /Q "/S$base/$script" /X \
        "$base/$mount/lab/z.quf" "$@" >"$base/second.out" 2>&1 || true
}

two_copies() {
    local first first_mount second second_mount
    for pair in "lab-pc-a mount-a lab-pc-b mount-b" "lab-pc-b mount-b lab-pc-a mount-a" \
        "lab-pc-a mount-a lab-pc-a mount-a"; do
        read -r first first_mount second second_mount <<<"$pair"
        rm -rf "$backing/lab"
        mkdir "$backing/lab"
        [ -z "$server" ] || chown "$server:" "$backing/lab"
        start_slow "$first" "$first_mount" || continue
        run_second "$second" "$second_mount" second.bas "$base/$second_mount/lab/notes.txt" "$base/in.quf"
        for call in "writefile False" "header 0" "open 70"; do
            local got
            got="$(answer "$base/second.out" "${call% *}")"
            [ "${got%% *}" = "${call#* }" ] ||
                fail "$second while $first writes: ${call% *} answered '$got': $(cat "$base/second.out")"
        done
        touch "$base/signals/release"
        wait "$slow" || true
        grep -q "first done" "$base/slow.out" || fail "$first's write did not end: $(cat "$base/slow.out")"
        [ "$(points "$backing/lab/z.quf")" = "200 A" ] ||
            fail "$first's channel file is not whole beside $second: '$(points "$backing/lab/z.quf")'"
        [ "$(tr -d '\r\n' 2>/dev/null <"$backing/lab/notes.txt")" = "first copy" ] ||
            fail "$first's text file is not whole"
        [ -z "$(left_beside lab)" ] || fail "left beside the files: $(left_beside lab | tr '\n' ' ')"
        [ "$failures" -ne 0 ] || echo "$kind: $first writes slowly, $second refused by WriteFile, the header and Open; $first's files whole"
    done
}

killed_writer() {
    bas "$base/writefile.bas" 'Dim wf As New WriteFile' 'wf.OutputType = wfQUF' \
        'wf.Channels.AddFile GetParam(2)' 'wf.Output = GetParam(1)' 'Debug.Print "writefile " & wf.Run()'
    start_slow lab-pc-a mount-a || return 0
    kill -9 "$(pgrep -n -f "S$base/slow.bas")"
    wait "$slow" 2>/dev/null || true
    run_second lab-pc-b mount-b writefile.bas "$base/in.quf"
    [ "$(answer "$base/second.out" writefile)" = False ] ||
        fail "the other machine wrote beside a fresh hold of the killed copy: $(cat "$base/second.out")"
    # Every hold and temporary the killed copy left, 11 minutes old.
    find "$backing/lab" -mindepth 1 -name '.*' -exec touch -h -d '-11 minutes' {} +
    run_second lab-pc-b mount-b writefile.bas "$base/in.quf"
    [ "$(answer "$base/second.out" writefile)" = True ] ||
        fail "the other machine did not take the dead hold over: $(cat "$base/second.out")"
    [ "$(points "$backing/lab/z.quf")" = "$in_points" ] || fail "the file taken over is not whole"
    [ -z "$(left_beside lab z.quf | grep '\.hold')" ] || fail "the dead hold stayed: $(left_beside lab z.quf | tr '\n' ' ')"
    # What the dead write made is its copy's to remove, from that copy's own
    # record (another home's): at the next start on its machine.
    (HOME="$base/home-a" as_machine lab-pc-a +0 "${as_user[@]}" timeout 120 "$program" /Q \
        "/S$base/count.bas" /X "$base/in.quf" >/dev/null 2>&1) || true
    [ -z "$(left_beside lab z.quf)" ] || fail "the dead write left: $(left_beside lab z.quf | tr '\n' ' ')"
    [ "$failures" -ne 0 ] || echo "$kind: a killed writer's hold counted while fresh and was taken over after 10 minutes, nothing of it left after its machine's next start"
}

# A script's text file held For Output until "release" is there, then
# written and closed: "ready" once it is open; "close" says how Close went.
bas "$base/held.bas" 'Dim i As Long' 'Open GetParam(1) For Output As #1' \
    'Open GetParam(2) For Output As #2: Close #2' \
    'Do While Dir(GetParam(3)) = "" And i < 2400' '    Application.Sleep 50' '    i = i + 1' 'Loop' \
    'On Error Resume Next' 'Print #1, GetParam(4)' 'Close #1' "Debug.Print \"close \";: $said"

# held MACHINE MOUNT TEXT TAG: held.bas in the background as that machine
# through that mount, its signals named by TAG, its output in TAG.out;
# waits until it is ready.
held() {
    local machine="$1" mount="$2" text="$3" tag="$4" pid
    (HOME="$base/home-$tag" as_machine "$machine" +0 "${as_user[@]}" timeout 120 "$program" /Q \
        "/S$base/held.bas" /X "$base/$mount/lab/new.txt" "$base/signals/$tag-ready" \
        "$base/signals/$tag-release" "$text" >"$base/$tag.out" 2>&1) &
    pid=$!
    for _ in $(seq 600); do
        [ -e "$base/signals/$tag-ready" ] && { held_pid=$pid; return 0; }
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.05
    done
    fail "$machine's Open For Output did not get ready: $(cat "$base/$tag.out")"
    return 1
}

taken_over() {
    local order first second
    for order in "before" "while"; do
        rm -rf "$backing/lab" "$base/signals/"*
        mkdir "$backing/lab"
        held lab-pc-a mount-a "first copy" a || continue
        first=$held_pid
        # Left unprinted for 11 minutes, as the other machine sees its hold.
        find "$backing/lab" -mindepth 1 -name '.new.txt.hold*' -exec touch -h -d '-11 minutes' {} +
        held lab-pc-b mount-b "second copy" b || { touch "$base/signals/a-release"; continue; }
        second=$held_pid
        if [ "$order" = before ]; then
            touch "$base/signals/b-release"
            wait "$second" || true
        fi
        touch "$base/signals/a-release"
        wait "$first" || true
        if [ "$order" = while ]; then
            touch "$base/signals/b-release"
            wait "$second" || true
        fi
        local a b
        a="$(answer "$base/a.out" close)" b="$(answer "$base/b.out" close)"
        [ "$b" = ok ] || fail "the other machine's Close ($order) answered '$b': $(cat "$base/b.out")"
        case "$a" in
        ok | "") fail "the first copy's Close ($order) answered '$a' after its hold was taken over: $(cat "$base/a.out")" ;;
        *"took it over"* | *"was removed while it was written"*) ;;
        *) fail "the first copy's Close ($order) did not say its hold was taken over: '$a'" ;;
        esac
        [ "$(tr -d '\r\n' 2>/dev/null <"$backing/lab/new.txt")" = "second copy" ] ||
            fail "the other machine's file ($order the first's end) holds '$(cat "$backing/lab/new.txt" 2>&1)'"
        [ -z "$(left_beside lab)" ] || fail "left beside the file ($order): $(left_beside lab | tr '\n' ' ')"
    done
    [ "$failures" -ne 0 ] || echo "$kind: an Open For Output taken over after 11 minutes unprinted: its Close refused, the other machine's file whole, both before and while the first ends"
}

workspace_after() {
    local users="$backing/home/Documents/Kavro/Tazmero/Users" rc=0
    bas "$base/adds.bas" 'ChannelsList.AddFile GetParam(1)'
    bas "$base/adds_waits.bas" 'Dim i As Long' 'ChannelsList.AddFile GetParam(1)' \
        'Open GetParam(2) For Output As #2: Close #2' \
        'Do While Dir(GetParam(3)) = "" And i < 2400' '    Application.Sleep 50' '    i = i + 1' 'Loop'
    cp "$base/in.quf" "$base/first.quf"
    cp "$base/in.quf" "$base/a.quf"
    cp "$base/in.quf" "$base/b.quf"
    # An earlier run's workspace, which both copies read at their start.
    HOME="$base/mount-a/home" as_machine lab-pc-a +0 "${as_user[@]}" timeout 120 "$program" /Q \
        "/S$base/adds.bas" /X "$base/first.quf" >/dev/null 2>&1 || true
    grep -qs "first.quf" "$users/"*.cfg || { fail "the first run saved no workspace"; return 0; }
    rm -f "$base/signals/"*
    (HOME="$base/mount-a/home" as_machine lab-pc-a +0 "${as_user[@]}" timeout 120 "$program" /Q \
        "/S$base/adds_waits.bas" /X "$base/a.quf" "$base/signals/ready" "$base/signals/release" \
        >"$base/a.out" 2>&1) &
    local first=$!
    for _ in $(seq 600); do
        [ -e "$base/signals/ready" ] && break
        sleep 0.05
    done
    [ -e "$base/signals/ready" ] || fail "lab-pc-a's run did not get ready: $(cat "$base/a.out")"
    HOME="$base/mount-b/home" as_machine lab-pc-b +0 "${as_user[@]}" timeout 120 "$program" /Q \
        "/S$base/adds.bas" /X "$base/b.quf" >"$base/b.out" 2>&1 || rc=$?
    [ "$rc" -eq 0 ] || fail "lab-pc-b's run ended with $rc: $(cat "$base/b.out")"
    touch "$base/signals/release"
    wait "$first" || true
    local saved beside
    saved="$(find "$users" -maxdepth 1 -name '*.cfg' ! -name '*.beside*' -printf '%f\n' | head -n 1)"
    beside="$(find "$users" -maxdepth 1 -name '*.beside*.cfg' -printf '%f\n' | head -n 1)"
    grep -qs "b.quf" "$users/$saved" ||
        fail "lab-pc-b's workspace was saved over: $(grep -o '[a-z]*\.quf' "$users/$saved" | sort -u | tr '\n' ' ')"
    [ -n "$beside" ] && grep -qs "a.quf" "$users/$beside" ||
        fail "lab-pc-a's workspace was not saved beside: $(ls "$users" | tr '\n' ' '): $(cat "$base/a.out")"
    grep -q "saved .*/Users/$saved after this copy read it" "$base/a.out" ||
        fail "lab-pc-a did not say why it saved beside: $(cat "$base/a.out")"
    [ "$failures" -ne 0 ] || echo "$kind: a workspace saved by another copy while this one ran stays; this one's goes beside, and it says why"
}

unit_setup() {
    local data="home/Documents/Kavro/Tazmero" local_home="$base/home-local" rc=0 name sim
    mkdir -p "$local_home" "$base/window"
    [ -z "$viewer" ] || chown "$viewer:" "$local_home" "$base/window"
    "$stage/ruxa_sim" --test-port 0 --web-port 0 --udp-port 0 >"$base/sim.out" 2>&1 &
    sim=$!
    for _ in $(seq 100); do
        [ -s "$base/sim.out" ] && break
        sleep 0.05
    done
    local ports
    ports="$(sed -n 's/^ruxa_sim test=\([0-9]*\) web=\([0-9]*\) udp=\([0-9]*\)$/\1 \2 \3/p' "$base/sim.out")"
    [ -n "$ports" ] || { fail "the simulated unit did not start: $(cat "$base/sim.out")"; return 0; }
    read -r test web udp <<<"$ports"
    # The same transfer into a home on a local disk first: what the share
    # must hold.
    "${as_user[@]}" env TZ_RUXA_TEST_PORT="$test" TZ_RUXA_WEB_PORT="$web" TZ_RUXA_UDP_PORT="$udp" \
        "$(dirname "$0")/unit_setup_window.sh" "$stage" "$base/window" "$local_home" \
        "$base/mount-a/home" >"$base/window.out" 2>&1 || rc=$?
    kill "$sim" 2>/dev/null || true
    wait "$sim" 2>/dev/null || true
    if [ "$rc" -eq 77 ]; then
        grep skipped "$base/window.out"
        exit 77
    fi
    [ "$rc" -eq 0 ] || fail "the unit's setup was not loaded from the windows (exit $rc): $(grep -v 'dbus-daemon\|SpiRegistry' "$base/window.out")"
    name="$(cd "$local_home/Documents/Kavro/Tazmero" 2>/dev/null && ls -- *.yol 2>/dev/null | head -n 1)"
    [ -n "$name" ] && grep -q '^\[Main\]' "$local_home/Documents/Kavro/Tazmero/$name" ||
        { fail "no setup of the unit's on the local disk"; return 0; }
    cmp -s "$local_home/Documents/Kavro/Tazmero/$name" "$backing/$data/$name" ||
        fail "the unit's setup $name on the share is not what the local disk holds: $(ls -la "$backing/$data")"
    for folder in "$data" "$data/Users"; do
        [ -z "$(left_beside "$folder")" ] || fail "left in $folder: $(left_beside "$folder" | tr '\n' ' ')"
    done
    [ "$failures" -ne 0 ] || echo "$kind: the unit's setup $name loaded from the windows, saved on the share whole as on a local disk, nothing left beside"
}

case "$part" in
writers) writers ;;
unit-setup) unit_setup ;;
two-copies) two_copies ;;
killed-writer) killed_writer ;;
taken-over) taken_over ;;
workspace-after) workspace_after ;;
*)
    echo "unknown part '$part'" >&2
    exit 2
    ;;
esac
[ "$failures" -eq 0 ] || exit 1
echo "$kind, $part: ok"
