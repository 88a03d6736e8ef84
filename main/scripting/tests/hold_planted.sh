#!/usr/bin/env bash
# Through the real program (/Q /S<script> /X): what another account (bob)
# puts at the name of the hold of the user's (alice's) own file, in a sticky
# folder anyone writes (1777) and in the lab's setgid folder (2775): a hold
# of a write of his that ended, a stale hold of his from another machine, a
# fresh one, a link, a named pipe, a folder, a file of notes; and alice's own
# notes at that name. Bob may not write her files, so none of it counts:
# her Open For Output, SaveChannelsToASCII, WriteFile and FileCopy write
# them, and nothing planted is changed or removed, whatever its age. Her
# group file (0664) that bob may write is his to hold: his fresh hold there
# refuses her writes, in words that name him; so does root's write of a
# group file where /proc hides root's processes from her (hidepid=2). The
# accounts are made for the test (root only) and removed after.
set -euo pipefail
stage="$(cd "$1" && pwd)"
program="$stage/tazmero"
if [ "$(id -u)" -ne 0 ] || ! command -v useradd >/dev/null || ! command -v setpriv >/dev/null; then
    echo "holds planted by another account: skipped: making the test accounts needs root, useradd and setpriv"
    exit 77
fi
base="$(mktemp -d)"
test_name="holds planted by another account"
# shellcheck source=../../../tests/support/accounts.sh
source "$(dirname "$0")/../../../tests/support/accounts.sh"
make_two_lab_accounts hp
alice="$own" bob="$other"
chmod 0755 "$base"
unset DISPLAY WAYLAND_DISPLAY XDG_RUNTIME_DIR
export QT_QPA_PLATFORM=offscreen
make_homes "$alice" "$bob"
copy_recording

writers=(open ascii writefile copy)
file_of() { case "$1" in writefile) echo "$2-$1.quf" ;; *) echo "$2-$1.txt" ;; esac; }
# Every writer writes <folder>/<stem>-<writer> for each stem given.
cr 'Sub Main()' \
    '    On Error Resume Next' \
    '    Dim folder As String, source As String, stems() As String, i As Integer' \
    '    folder = GetParam(1): source = GetParam(2): stems = Split(GetParam(3), ",")' \
    '    Dim s As New ChannelsCollection, wf As Object, stem As String' \
    '    s.Init' \
    '    s.AddFile source' \
    '    For i = 0 To UBound(stems)' \
    '        Set wf = New WriteFile' \
    '        stem = folder & "/" & stems(i)' \
    '        Open stem & "-open.txt" For Output As #1' \
    '        Debug.Print stems(i) & " open " & Err.Number & " " & Err.Description: Err.Clear' \
    '        Print #1, "new"' \
    '        Close #1' \
    '        Err.Clear' \
    '        Debug.Print stems(i) & " ascii " & Application.SaveChannelsToASCII(s, stem & "-ascii.txt", False)' \
    '        wf.OutputType = wfQUF' \
    '        wf.Channels.AddFile source' \
    '        wf.Output = stem & "-writefile.quf"' \
    '        Debug.Print stems(i) & " writefile " & wf.Run()' \
    '        FileCopy source, stem & "-copy.txt"' \
    '        Debug.Print stems(i) & " copy " & Err.Number & " " & Err.Description: Err.Clear' \
    '    Next' \
    'End Sub' >"$base/writers.bas"

machine_id="$(cat /etc/machine-id)"
boot="$(cat /proc/sys/kernel/random/boot_id)"
space="$(readlink /proc/self/ns/pid)"
as "$bob" true &
ended=$!
wait "$ended"
# hold_of PROCESS START MACHINE BOOT: a hold as the program writes one.
hold_of() {
    printf 'tazmero write hold 2\naccount %s\nhost %s\nmachine %s\nboot %s\npidns %s\nprocess %s %s\ndraft -\nserial 00000000000000000001\nend\n' \
        "$bob" "$5" "$3" "$4" "$space" "$1" "$2"
}
# plant SHAPE AT: bob's SHAPE at the path AT.
plant() {
    case "$1" in
    ended) hold_of "$ended" 12345 "$machine_id" "$boot" "$(hostname)" | as "$bob" sh -c 'cat >"$1"' sh "$2" ;;
    stale)
        hold_of 4242 99 0123456789abcdef0123456789abcdef b lab-pc-9 | as "$bob" sh -c 'cat >"$1"' sh "$2"
        touch -h -d '-1 day' "$2"
        ;;
    fresh) hold_of 4242 99 0123456789abcdef0123456789abcdef b lab-pc-9 | as "$bob" sh -c 'cat >"$1"' sh "$2" ;;
    link) as "$bob" ln -s "$base/home-$alice" "$2" ;;
    pipe) as "$bob" mkfifo "$2" ;;
    folder) as "$bob" mkdir "$2" ;;
    notes) echo "my notes" | as "$bob" sh -c 'cat >"$1"' sh "$2" ;;
    own-notes) echo "my notes" | as "$alice" sh -c 'cat >"$1"' sh "$2" ;;
    esac
}
shapes=(ended stale fresh link pipe folder notes own-notes)
# seen AT: what an entry is, to see that it stays as it was.
seen() { stat -c '%i %F %U %s %Y' "$1" 2>/dev/null && { [ -f "$1" ] && md5sum <"$1" || true; } || echo gone; }

mkdir -m 1777 "$base/sticky"
mkdir "$base/lab"
chgrp "$lab" "$base/lab"
chmod 2775 "$base/lab"
for place in sticky lab; do
    folder="$base/$place"
    declare -A before=()
    for shape in "${shapes[@]}"; do
        for w in "${writers[@]}"; do
            file="$(file_of "$w" "$folder/$shape")"
            echo old | as "$alice" sh -c 'cat >"$1" && chmod 0644 "$1"' sh "$file"
            at="$folder/.$(basename "$file").hold"
            plant "$shape" "$at"
            before[$at]="$(seen "$at")"
        done
    done
    as "$alice" timeout 300 "$program" /Q "/S$base/writers.bas" /X "$folder" "$base/in.quf" \
        "$(IFS=,; echo "${shapes[*]}")" >"$base/out" 2>&1 || true
    for shape in "${shapes[@]}"; do
        for w in "${writers[@]}"; do
            file="$(file_of "$w" "$folder/$shape")"
            said="$(tr -d '\r' <"$base/out" | sed -n "s/^$shape $w //p" | head -n 1)"
            case "$said" in "0 "* | True) ;; *) fail "$place, $shape, $w: answered '$said'" ;; esac
            grep -qx old "$file" && fail "$place, $shape, $w: her file was not written"
            at="$folder/.$(basename "$file").hold"
            [ "$(seen "$at")" = "${before[$at]}" ] || fail "$place, $shape, $w: what was at the hold's name changed"
        done
    done
    extra="$(ls -A "$folder" | grep -v -- '-\(open\|ascii\|copy\)\.txt$\|-writefile\.quf$\|\.hold$' || true)"
    [ -z "$extra" ] || fail "$place: left beside the files: $(echo "$extra" | tr '\n' ' ')"
    echo "$place: each of ${#shapes[@]} kinds of entry at the hold's name, $((${#shapes[@]} * ${#writers[@]})) writes of her files: all written, nothing planted changed"
    unset before
done

# Her group file that bob may write: his fresh hold there is a write of his.
for w in "${writers[@]}"; do
    file="$(file_of "$w" "$base/lab/group")"
    echo old | as "$alice" sh -c 'cat >"$1" && chmod 0664 "$1"' sh "$file"
    plant fresh "$base/lab/.$(basename "$file").hold"
done
as "$alice" timeout 300 "$program" /Q "/S$base/writers.bas" /X "$base/lab" "$base/in.quf" group \
    >"$base/out" 2>&1 || true
for w in "${writers[@]}"; do
    file="$(file_of "$w" "$base/lab/group")"
    grep -qx old "$file" || fail "group file, $w: written beside bob's live hold"
    grep -qF "Cannot write $file: $bob's copy of the program (process 4242 on the machine 'lab-pc-9') is writing it now" "$base/out" ||
        fail "group file, $w: not told whose write goes on: $(cat "$base/out")"
done
echo "her group file: bob's live hold refuses her writes, naming him"

# Root writes a group file slowly (a lab's service keeping a log); where
# /proc hides root's processes from her (hidepid=2), her write is refused
# all the same: a process she cannot see is not taken for one that ended.
if unshare -m sh -c 'mount -t proc -o hidepid=2 proc /proc' 2>/dev/null; then
    file="$base/lab/root-open.txt"
    echo old >"$file"
    chgrp "$lab" "$file"
    chmod 0664 "$file"
    mkdir -m 0700 "$base/home-root"
    cr 'Sub Main()' '    Dim i As Long' '    Open GetParam(1) For Output As #1' '    Print #1, "root"' \
        '    Open GetParam(2) For Output As #2: Close #2' \
        '    Do While Dir(GetParam(3)) = "" And i < 2400' '        Application.Sleep 50' \
        '        i = i + 1' '    Loop' '    Close #1' 'End Sub' >"$base/slow.bas"
    HOME="$base/home-root" "$program" /Q "/S$base/slow.bas" /X "$file" "$base/ready" \
        "$base/release" >"$base/root.out" 2>&1 &
    root_copy=$!
    for _ in $(seq 600); do [ -e "$base/ready" ] && break; sleep 0.05; done
    unshare -m sh -c 'mount -t proc -o hidepid=2 proc /proc && exec "$@"' sh \
        setpriv --reuid="$alice" --regid="$alice" --init-groups env HOME="$base/home-$alice" \
        timeout 300 "$program" /Q "/S$base/writers.bas" /X "$base/lab" "$base/in.quf" root \
        >"$base/out" 2>&1 || true
    grep -qF "root open 70 Cannot write $file: root's copy of the program (process $root_copy on this machine" \
        <(tr -d '\r' <"$base/out") || fail "root's hidden write: her Open For Output was not refused: $(cat "$base/out")"
    touch "$base/release"
    wait "$root_copy" || true
    [ "$(tr -d '\r\n' <"$file")" = root ] || fail "root's hidden write: the file holds $(cat "$file")"
    echo "root's write, hidden from her by /proc: her Open For Output refused, naming root; root's file whole"
else
    echo "root's hidden write skipped: /proc with hidepid=2 cannot be mounted here"
fi
exit_with_failures
echo "holds planted by another account: ok"
