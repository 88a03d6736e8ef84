#!/usr/bin/env bash
# Through the real program (/Q /S<script> /X), the kernel's writers
# (WriteFile, SaveChannelsToASCII, an object's Save) as two accounts
# of one lab group (umask 002, a setgid lab folder), one table:
#   - the user's own read-only file, another member's read-only file: not
#     replaced, the call answers False and the words say read-only or whose;
#   - a group file the user may write: replaced, its group and mode kept;
#   - a new file in the setgid folder: the folder's group.
# Then, in a sticky folder anyone can write, a link the other account put
# there (not followed) and the user's own (followed); in the lab folder
# (2775), the other member's link into the user's private folder (not
# followed, with words) and the user's own (followed); the other account
# swapping an abandoned temporary for a link to the user's folder while the
# user writes (nothing of the user's deleted); and two copies of the program
# on one file (a channel header, the ASCII export): the second
# is refused with words while the first writes, and the first's file is
# whole. The accounts are made for the test (root only) and removed after.
set -euo pipefail
stage="$(cd "$1" && pwd)"
program="$stage/tazmero"
if [ "$(id -u)" -ne 0 ] || ! command -v useradd >/dev/null || ! command -v setpriv >/dev/null; then
    echo "replaced files as accounts: skipped: making the test accounts needs root, useradd and setpriv"
    exit 0
fi
base="$(mktemp -d)"
tag="$$"
lab="tzlab$tag" alice="tza$tag" bob="tzb$tag"
cleanup() {
    for user in "$alice" "$bob"; do userdel "$user" >/dev/null 2>&1 || true; done
    groupdel "$lab" >/dev/null 2>&1 || true
    rm -rf "$base"
}
trap cleanup EXIT
test_name="replaced files as accounts"
# shellcheck source=../../../tests/support/accounts.sh
source "$(dirname "$0")/../../../tests/support/accounts.sh"
retry groupadd "$lab"
retry useradd -M -s /bin/sh -G "$lab" "$alice"
retry useradd -M -s /bin/sh -G "$lab" "$bob"
chmod 0755 "$base"
unset DISPLAY WAYLAND_DISPLAY XDG_RUNTIME_DIR
export QT_QPA_PLATFORM=offscreen
make_homes "$alice" "$bob"
copy_recording
# run USER SCRIPT ARGS...: a quiet run; what it printed in $base/out.
run() {
    local user="$1" script="$2"
    shift 2
    as "$user" timeout 120 "$program" /Q "/S$base/$script" /X "$@" >"$base/out" 2>&1 || true
}

# Each writer writes <folder>/<stem>-<writer> from the channels of in.quf.
cr 'Sub Main()' \
    '    Dim folder As String, stem As String, source As String' \
    '    folder = GetParam(1): stem = folder & "/" & GetParam(2): source = GetParam(3)' \
    '    Dim wf As New WriteFile, s As New ChannelsCollection, r As New Rainflow' \
    '    wf.OutputType = wfQUF' \
    '    wf.Channels.AddFile source' \
    '    wf.Output = stem & "-writefile.quf"' \
    '    Debug.Print "writefile " & wf.Run()' \
    '    s.Init' \
    '    s.AddFile source' \
    '    Debug.Print "ascii " & Application.SaveChannelsToASCII(s, stem & "-ascii.txt", False)' \
    '    r.Save stem & "-object.ana"' \
    '    Debug.Print "object done"' \
    'End Sub' >"$base/writers.bas"
writers=(writefile ascii object)
file_of() { case "$1" in ascii) echo "$2-ascii.txt" ;; object) echo "$2-object.ana" ;; *) echo "$2-$1.quf" ;; esac; }
# answer WRITER: what the run printed for the writer ("-" for the object's Save).
answer() { sed -n "s/^$1 //p" "$base/out" | head -n 1; }

mkdir "$base/lab"
chgrp "$lab" "$base/lab"
chmod 2775 "$base/lab"
# prepare STEM OWNER MODE: an "old" file for each writer.
prepare() {
    for w in "${writers[@]}"; do
        local file
        file="$(file_of "$w" "$base/lab/$1")"
        echo old >"$file"
        chown "$2:$lab" "$file"
        chmod "$3" "$file"
    done
}
prepare own "$alice" 0444
prepare others "$bob" 0644
prepare group "$bob" 0660

echo "Writers as $alice (groups: own, $lab) in the setgid folder $lab 2775:"
printf '  %-34s %-10s %-8s %-9s %s\n' situation writer answer group+mode content
# row SITUATION STEM EXPECT(replaced|kept) WORDS: one run, one line per writer.
row() {
    local situation="$1" stem="$2" expect="$3" words="$4"
    run "$alice" writers.bas "$base/lab" "$stem" "$base/in.quf"
    for w in "${writers[@]}"; do
        local file said mode content
        file="$(file_of "$w" "$base/lab/$stem")"
        said="$(answer "$w")"
        [ "$w" = object ] && said="-"
        mode="$(stat -c '%G %a' "$file" 2>/dev/null || echo none)"
        content=none
        [ ! -e "$file" ] || content="$(grep -qx old "$file" && echo old || echo new)"
        printf '  %-34s %-10s %-8s %-9s %s\n' "$situation" "$w" "$said" "$mode" "$content"
        if [ "$expect" = kept ]; then
            [ "$content" = old ] || fail "$situation, $w: the file was replaced"
            [ "$said" = "-" ] || [ "$said" = False ] || fail "$situation, $w: answered $said"
            # An object's save says it in the words of the object it saves.
            local told="Cannot write $file: $words"
            [ "$w" = object ] && told="was not saved to $file: $words"
            grep -qF "$told" "$base/out" ||
                fail "$situation, $w: no words '$told': $(cat "$base/out")"
        else
            [ "$content" = new ] || fail "$situation, $w: not written: $(cat "$base/out")"
            [ "$said" = "-" ] || [ "$said" = True ] || fail "$situation, $w: answered $said"
            [ "${mode% *}" = "$lab" ] || fail "$situation, $w: group ${mode% *}, not $lab"
        fi
    done
}
row "own read-only file (0444)" own kept "the file is read-only"
row "$bob's read-only file (0644)" others kept "the file is read-only for you: it is $bob's"
row "$bob's group file (0660)" group replaced ""
for w in "${writers[@]}"; do
    [ "$(stat -c %a "$(file_of "$w" "$base/lab/group")")" = 660 ] || fail "group file, $w: mode not kept"
done
row "new file" new replaced ""
for w in "${writers[@]}"; do
    [ "$(stat -c %a "$(file_of "$w" "$base/lab/new")")" = 664 ] || fail "new file, $w: not 0664 under umask 002"
done
[ -z "$(find "$base/lab" -name '.*writing-*')" ] || fail "hidden temporaries left in the lab folder"

echo "Links in a sticky folder anyone can write (1777):"
mkdir -m 1777 "$base/shared"
mkdir -m 0700 "$base/home-$alice/docs"
chown "$alice:" "$base/home-$alice/docs"
# link OWNER STEM FOLDER: links in FOLDER for each writer's file to one of
# alice's own, in her private folder.
link() {
    for w in "${writers[@]}"; do
        local target
        target="$(file_of "$w" "$base/home-$alice/docs/$2")"
        echo precious >"$target"
        chown "$alice:" "$target"
        as "$1" ln -s "$target" "$(file_of "$w" "$3/$2")"
    done
}
link "$bob" planted "$base/shared"
link "$alice" mine "$base/shared"
run "$alice" writers.bas "$base/shared" planted "$base/in.quf"
for w in "${writers[@]}"; do
    [ "$(cat "$(file_of "$w" "$base/home-$alice/docs/planted")")" = precious ] ||
        fail "$bob's link, $w: followed, $alice's file replaced"
    grep -qF "is a link $bob made in '$base/shared', a folder others can write in: a link there is followed only when $alice or the folder's owner made it" "$base/out" ||
        fail "$bob's link, $w: no words: $(cat "$base/out")"
done
echo "  a link $bob made: not followed, $alice's files as they were"
run "$alice" writers.bas "$base/shared" mine "$base/in.quf"
for w in "${writers[@]}"; do
    [ "$(cat "$(file_of "$w" "$base/home-$alice/docs/mine")")" != precious ] ||
        fail "$alice's own link, $w: not followed: $(cat "$base/out")"
done
echo "  $alice's own link: followed, the file it names replaced"

echo "Links in the lab folder (2775, not sticky):"
# Bob's links into alice's private folder are refused by every writer,
# naming the link and bob; alice's own are followed.
link "$bob" nightly "$base/lab"
link "$alice" own-link "$base/lab"
run "$alice" writers.bas "$base/lab" nightly "$base/in.quf"
for w in "${writers[@]}"; do
    link="$(file_of "$w" "$base/lab/nightly")"
    [ "$(cat "$(file_of "$w" "$base/home-$alice/docs/nightly")")" = precious ] ||
        fail "$bob's link in the lab folder, $w: followed, $alice's private file replaced"
    grep -qF "'$link' is a link $bob made in '$base/lab', a folder others can write in, and it leads to '$(file_of "$w" "$base/home-$alice/docs/nightly")', which $bob may not write: it is not followed" "$base/out" ||
        fail "$bob's link in the lab folder, $w: no words: $(cat "$base/out")"
done
echo "  a link $bob made into $alice's private folder: not followed, with words"
run "$alice" writers.bas "$base/lab" own-link "$base/in.quf"
for w in "${writers[@]}"; do
    [ "$(cat "$(file_of "$w" "$base/home-$alice/docs/own-link")")" != precious ] ||
        fail "$alice's own link in the lab folder, $w: not followed: $(cat "$base/out")"
done
echo "  $alice's own link there: followed"

echo "An abandoned temporary swapped for a link to $alice's folder while she writes:"
mkdir -m 0777 "$base/open"
for i in $(seq 20); do echo "mine $i" >"$base/home-$alice/docs/file$i"; done
chown "$alice:" "$base/home-$alice/docs/"file*
as "$bob" ln -s "$base/home-$alice/docs" "$base/open/link"
cat >"$base/swap.sh" <<'SWAP'
open="$1" end=$(($(date +%s) + $2))
while [ "$(date +%s)" -lt "$end" ]; do
    mkdir -p "$open/dir" && : >"$open/dir/file1"
    mv -T "$open/dir" "$open/.w.quf.writing-AAAAAA" 2>/dev/null
    mv -T "$open/.w.quf.writing-AAAAAA" "$open/dir" 2>/dev/null
    mv -T "$open/link" "$open/.w.quf.writing-AAAAAA" 2>/dev/null
    mv -T "$open/.w.quf.writing-AAAAAA" "$open/link" 2>/dev/null
done
SWAP
cr 'Sub Main()' '    Dim i As Integer, wf As New WriteFile' '    wf.OutputType = wfQUF' \
    '    wf.Channels.AddFile GetParam(2)' '    wf.Output = GetParam(1)' \
    '    For i = 1 To 20' '        wf.Run' '    Next i' '    Debug.Print "written"' 'End Sub' >"$base/twenty.bas"
as "$bob" bash "$base/swap.sh" "$base/open" 4 &
swapper=$!
run "$alice" twenty.bas "$base/open/w.quf" "$base/in.quf"
wait "$swapper" || true
grep -q '^written' "$base/out" || fail "the twenty writes did not run: $(cat "$base/out")"
left="$(find "$base/home-$alice/docs" -name 'file*' | wc -l)"
[ "$left" -eq 20 ] || fail "$((20 - left)) of $alice's 20 files were deleted"
echo "  20 WriteFile runs meanwhile: $left of $alice's 20 files left"

echo "Two copies of the program on one file:"
mkdir -m 2775 "$base/two"
chgrp "$lab" "$base/two"
# The first copy writes w.quf channel by channel until it is released.
cr 'Sub Main()' '    Dim c As Object, v(0 To 99) As Double, i As Integer' \
    '    ChannelsList.AddNew "TIMHIS", 2' '    Set c = ChannelsList.Item(ChannelsList.Count)' \
    '    c.ChanName = "W": c.SampleRate = 100' \
    '    Debug.Print "header " & c.NewWriteHeader(GetParam(1), whWrite)' \
    '    c.PutDoubleBuffer v, 100' '    Open GetParam(2) For Output As #1' '    Close #1' \
    '    Do While Not Application.FileExists(GetParam(3)) And i < 600' \
    '        Application.Sleep 100' '        i = i + 1' '    Loop' \
    '    c.PutDoubleBuffer v, 100' '    Debug.Print "first done"' 'End Sub' >"$base/first.bas"
cr 'Sub Main()' '    Dim c As Object, s As New ChannelsCollection' \
    '    ChannelsList.AddNew "TIMHIS", 2' '    Set c = ChannelsList.Item(ChannelsList.Count)' \
    '    c.ChanName = "X": c.SampleRate = 100' \
    '    Debug.Print "header " & c.NewWriteHeader(GetParam(1), whWrite)' \
    '    s.Init' '    s.AddFile GetParam(2)' \
    '    Debug.Print "ascii " & Application.SaveChannelsToASCII(s, GetParam(1), False)' \
    '    Dim f As New Filter' '    f.Channels.AddFile GetParam(2)' '    f.Output = GetParam(1)' \
    '    Debug.Print "analysis " & f.Run()' 'End Sub' >"$base/second.bas"
cr 'Sub Main()' '    Dim l As New ChannelsCollection' '    l.Init' '    l.AddFile GetParam(1)' \
    '    Debug.Print "points " & l(1).NumPoints & " " & l(1).ChanName' 'End Sub' >"$base/count.bas"
for second in "$alice" "$bob"; do
    rm -f "$base/two/"*
    as "$alice" timeout 120 "$program" /Q "/S$base/first.bas" /X "$base/two/w.quf" "$base/two/running" \
        "$base/two/release" >"$base/first.out" 2>&1 &
    first=$!
    for _ in $(seq 600); do [ -e "$base/two/running" ] && break; sleep 0.05; done
    if [ -e "$base/two/running" ]; then
        # Another home: another copy of the program, of the same or the other account.
        mkdir -p "$base/home-$second/other"
        as "$second" env HOME="$base/home-$second/other" timeout 120 "$program" /Q "/S$base/second.bas" /X \
            "$base/two/w.quf" "$base/in.quf" >"$base/out" 2>&1 || true
        for call in header ascii analysis; do
            said="$(answer "$call")"
            [ "$said" = 0 ] || [ "$said" = False ] || fail "a copy of $second, $call while written: answered '$said'"
        done
        who="$alice's copy of the program \\(process [0-9]+ on this machine, '$(hostname)'\\) is writing it now"
        [ "$second" = "$alice" ] && who="another copy${who#"$alice's copy"}"
        n="$(grep -cE "Cannot write $base/two/w.quf: $who \('\.w\.quf\.hold' beside it says so\)" "$base/out" || true)"
        [ "$n" -ge 2 ] || fail "a copy of $second: $n of 2 refusals in words: $(cat "$base/out")"
        grep -qE "Cannot write the result to $base/two/w.quf: $who" "$base/out" ||
            fail "a copy of $second: the analysis not refused in words: $(cat "$base/out")"
    else
        fail "the first copy did not start: $(cat "$base/first.out")"
    fi
    as "$alice" touch "$base/two/release"
    wait "$first" || true
    grep -q "first done" "$base/first.out" || fail "the first copy did not end: $(cat "$base/first.out")"
    run "$alice" count.bas "$base/two/w.quf"
    grep -qx "points 200 W" "$base/out" || fail "the first copy's file is not whole: $(cat "$base/out")"
    echo "  a second copy as $second: header, ASCII export and analysis refused while the first writes; its file whole"
done

exit_with_failures
echo "replaced files as accounts: ok"
