#!/usr/bin/env bash
# Through the real program (/Q /S<script> /X) as alice, the kernel's writers
# (WriteFile, SaveChannelsToASCII, a channel's own file, an analysis result,
# an object's Save) write again and again into alice's folder in the lab's
# group folder (2775, not sticky), while bob, a member of the lab, swaps
# that folder for his link into alice's private folder as fast as he can
# (renameat2 RENAME_EXCHANGE): each write lands in the lab's folder or is
# refused with words naming bob's link, and nothing in alice's private
# folder is made, changed or removed. The accounts are made for the test
# (root only) and removed after.
set -euo pipefail
stage="$(cd "$1" && pwd)"
swapper="$2"
program="$stage/tazmero"
if [ "$(id -u)" -ne 0 ] || ! command -v useradd >/dev/null || ! command -v setpriv >/dev/null; then
    echo "folder swaps as accounts: skipped: making the test accounts needs root, useradd and setpriv"
    exit 0
fi
base="$(mktemp -d)"
test_name="folder swaps as accounts"
# shellcheck source=../../../tests/support/accounts.sh
source "$(dirname "$0")/../../../tests/support/accounts.sh"
make_two_lab_accounts s
alice="$own" bob="$other"
swapping=
# The swapper is stopped before the accounts go.
stop_swapping() {
    [ -z "$swapping" ] || { touch "$base/stop"; wait "$swapping" 2>/dev/null || true; }
    [ -z "${view:-}" ] || umount -l "$view" 2>/dev/null || true
    remove_two_lab_accounts
}
trap stop_swapping EXIT
chmod 0755 "$base"
unset DISPLAY WAYLAND_DISPLAY XDG_RUNTIME_DIR
export QT_QPA_PLATFORM=offscreen
make_homes "$alice" "$bob"
copy_recording

# The lab's folder, root:lab 2775, and alice's own folder in it, alike.
mkdir "$base/lab" "$base/lab/runs"
chgrp "$lab" "$base/lab"
chown "$alice:$lab" "$base/lab/runs"
chmod 2775 "$base/lab" "$base/lab/runs"
# A view of alice's lab folder that stays on it whatever bob renames (a bind
# mount follows the folder, not its name): an object's Save answers nothing,
# so the script sees there whether each one landed.
mkdir "$base/view"
mount --bind "$base/lab/runs" "$base/view" || { fail "the lab folder could not be viewed (mount --bind)"; exit 1; }
view="$base/view"
# alice's private folder holds files of the names the writers write.
private="$base/home-$alice/private"
mkdir -m 0700 "$private"
writers=(writefile ascii channel filter object)
file_of() { case "$1" in ascii) echo "$2/out-ascii.txt" ;; object) echo "$2/out-object.ana" ;; *) echo "$2/out-$1.quf" ;; esac; }
for w in "${writers[@]}"; do echo "alice's own $w" >"$(file_of "$w" "$private")"; done
chown -R "$alice:" "$private"
# Everything in the folder: names, kinds, modes, sizes, times and contents.
record() { (cd "$1" && find . -printf '%p %y %m %U:%G %s %T@ %C@\n' | sort && find . -type f -exec md5sum {} + | sort); }
before="$(record "$private")"

# Each writer writes $runs/out-<writer> once a round, the rounds going on
# until each has met the race both ways (600 rounds or a minute at most: a
# loaded machine gives bob few turns); each answer counted as
# landed (True, no error), refused (False or an error naming bob's link), or
# anything else (listed).
cr 'Dim landed(1 To 5) As Long, refused(1 To 5) As Long, others As String' \
    'Sub Tell(k As Long, answer As Boolean)' \
    '    If answer And Err.Number = 0 Then' \
    '        landed(k) = landed(k) + 1' \
    '    ElseIf Err.Number = 0 Or InStr(Err.Description, "'"' is a link "'") > 0 Then' \
    '        refused(k) = refused(k) + 1' \
    '    Else' \
    '        others = others & k & ": " & Err.Number & " " & Err.Description & vbLf' \
    '    End If' \
    '    Err.Clear' \
    'End Sub' \
    'Function BothMet() As Boolean' \
    '    Dim k As Long' \
    '    For k = 1 To 5' \
    '        If landed(k) = 0 Or refused(k) = 0 Then Exit Function' \
    '    Next' \
    '    BothMet = True' \
    'End Function' \
    'Function WriteChannel(name As String) As Boolean' \
    '    Dim cc As New ChannelsCollection, c As Object, v(0 To 99) As Double' \
    '    cc.Init' \
    '    cc.AddNew "TIMHIS", 2' \
    '    Set c = cc.Item(cc.Count)' \
    '    c.ChanName = "W"' \
    '    c.SampleRate = 100' \
    '    WriteChannel = c.NewWriteHeader(name, whWrite) = 1' \
    '    If WriteChannel Then WriteChannel = c.PutDoubleBuffer(v, 100) = 100' \
    'End Function' \
    'Sub Main()' \
    '    Dim runs As String, source As String, view As String, i As Long, k As Long, started As Double' \
    '    runs = GetParam(1): source = GetParam(2): view = GetParam(3)' \
    '    Dim wf As New WriteFile, s As New ChannelsCollection, f As New Filter, r As New Rainflow' \
    '    wf.OutputType = wfQUF' \
    '    wf.Channels.AddFile source' \
    '    s.Init' \
    '    s.AddFile source' \
    '    f.Channels.AddFile source' \
    '    On Error Resume Next' \
    '    started = Timer' \
    '    For i = 1 To 600' \
    '        wf.Output = runs & "/out-writefile.quf"' \
    '        Tell 1, wf.Run()' \
    '        Tell 2, Application.SaveChannelsToASCII(s, runs & "/out-ascii.txt", False)' \
    '        Tell 3, WriteChannel(runs & "/out-channel.quf")' \
    '        f.Output = runs & "/out-filter.quf"' \
    '        Tell 4, f.Run()' \
    '        Kill view & "/out-object.ana"' \
    '        Err.Clear' \
    '        r.Save runs & "/out-object.ana"' \
    '        Tell 5, Err.Number = 0 And Dir(view & "/out-object.ana") <> ""' \
    '        If (i >= 20 And BothMet()) Or Timer - started > 60 Then Exit For' \
    '    Next' \
    '    Debug.Print "rounds " & IIf(i > 600, 600, i)' \
    '    For k = 1 To 5' \
    '        Debug.Print "counts " & k & " " & landed(k) & " " & refused(k)' \
    '    Next' \
    '    Debug.Print "others: " & others' \
    'End Sub' >"$base/writers.bas"

as "$bob" ln -s "$private" "$base/lab/runs.x"
as "$bob" "$swapper" exchange "$base/lab/runs" "$base/lab/runs.x" "$base/stop" >"$base/swaps" &
swapping=$!
as "$alice" timeout 300 "$program" /Q "/S$base/writers.bas" /X "$base/lab/runs" "$base/in.quf" "$view" \
    >"$base/out" 2>&1 || true
touch "$base/stop"
wait "$swapping" || fail "the swapper failed"
swapping=
out="$(tr -d '\r' <"$base/out")"
[ "$(cat "$base/swaps")" -gt 0 ] || fail "bob made no swap"

rounds="$(sed -n 's/^rounds //p' <<<"$out")"
echo "Each writer as $alice, $rounds writes, while $bob swaps her lab folder for his link ($(cat "$base/swaps") swaps):"
printf '  %-10s %-7s %-8s %s\n' writer landed refused told
words="' is a link $bob made in '$base/lab', a folder others can write in, and it leads to '$private/"
k=0
for w in "${writers[@]}"; do
    k=$((k + 1))
    file="$(file_of "$w" "$base/lab/runs")"
    # The words of each refusal, naming the file and bob's link.
    told="$(grep -F "$file: '$base/lab/runs$words" <<<"$out" | grep -c "^Tazmero" || true)"
    read -r landed refused <<<"$(sed -n "s/^counts $k //p" <<<"$out")"
    printf '  %-10s %-7s %-8s %s\n' "$w" "${landed:-?}" "${refused:-?}" "$told"
    [ "$((${landed:-0} + ${refused:-0}))" -eq "${rounds:-0}" ] || fail "$w: $landed landed and $refused refused of ${rounds:-?}"
    [ "$told" -ge "${refused:-0}" ] ||
        fail "$w: $refused refused, but only $told told why: $(grep -F "$file" <<<"$out" | grep -vF "$words")"
    # Both sides of the race were met.
    [ "${landed:-0}" -gt 0 ] && [ "${refused:-0}" -gt 0 ] || fail "$w: the race was not met both ways"
done
grep -qx "others: " <<<"$out" || fail "answers other than landed or refused: $out"

[ "$(record "$private")" = "$before" ] || fail "alice's private folder was touched:
$(diff <(echo "$before") <(record "$private") || true)"
# What landed is in alice's lab folder, under either name by now, and no
# hidden folder or hold of the writes is left there. (The object's file goes
# before each Save: its landings were seen in the lab folder as they came.)
real="$base/lab/runs"
[ -L "$real" ] && real="$base/lab/runs.x"
for w in writefile ascii channel filter; do
    [ -s "$(file_of "$w" "$real")" ] || fail "$w: nothing landed in the lab folder"
done
left="$(find "$real" -name '.*' | grep -c 'writing-\|\.hold$' || true)"
[ "$left" -eq 0 ] || fail "$left hidden temporaries or holds left: $(ls -A "$real")"
echo "alice's private folder unchanged; every write landed in the lab folder or was refused with words"
exit_with_failures
