#!/usr/bin/env bash
# Through the real program (/Q /S<script> /X), every writer (WriteFile,
# SaveChannelsToASCII, a Filter's output, a script's Open For Output) run by
# a second account of a lab group (umask 002, a setgid lab folder) over
# files the first shared with access lists, one table:
#   - 0660 with a named user's entry (carol may read): the list after, by
#     getfacl, is the list before, and carol still reads it;
#   - 0640 with a named group's entry (crew may write);
#   - 0644 shared with the writer alone (user:bob:rw-): the group gets no
#     more than it had;
#   - each rewrite makes the file the writer's, and says so.
# Then the same writers on a share whose server refuses every change of
# mode (the test file system with nochmod): a replaced file keeps its mode,
# or the write says what mode it has now.
# The accounts are made for the test (root only) and removed after; a file
# system without access lists skips it with a message.
set -euo pipefail
stage="$(cd "$1" && pwd)"
program="$stage/tazmero"
if [ "$(id -u)" -ne 0 ] || ! command -v useradd >/dev/null || ! command -v setpriv >/dev/null; then
    echo "access lists as accounts: skipped: making the test accounts needs root, useradd and setpriv"
    exit 77
fi
for tool in setfacl getfacl; do
    command -v "$tool" >/dev/null || { echo "access lists as accounts: skipped: $tool is missing"; exit 77; }
done
base="$(mktemp -d)"
chmod 0755 "$base"
if ! touch "$base/probe" || ! setfacl -m u:root:r "$base/probe" 2>/dev/null; then
    rm -rf "$base"
    echo "access lists as accounts: skipped: the file system of $base keeps no access lists"
    exit 77
fi
tag="$$"
lab="tzal$tag" crew="tzac$tag" alice="tzaa$tag" bob="tzab$tag" carol="tzaz$tag"
# shellcheck source=../../../tests/support/test_share.sh
source "$(dirname "$0")/../../../tests/support/test_share.sh"
cleanup() {
    share_unmount "$base/share"
    for user in "$alice" "$bob" "$carol"; do userdel "$user" >/dev/null 2>&1 || true; done
    for group in "$lab" "$crew"; do groupdel "$group" >/dev/null 2>&1 || true; done
    rm -rf "$base"
}
trap cleanup EXIT
test_name="access lists as accounts"
# shellcheck source=../../../tests/support/accounts.sh
source "$(dirname "$0")/../../../tests/support/accounts.sh"
retry groupadd "$lab"
retry groupadd "$crew"
retry useradd -M -s /bin/sh -G "$lab" "$alice"
retry useradd -M -s /bin/sh -G "$lab,$crew" "$bob"
retry useradd -M -s /bin/sh "$carol"
unset DISPLAY WAYLAND_DISPLAY XDG_RUNTIME_DIR
export QT_QPA_PLATFORM=offscreen
make_homes "$alice" "$bob" "$carol"
copy_recording
# run USER FOLDER STEM: the four writers write FOLDER/STEM-<writer>; what
# the run printed (and said on standard error) in $base/out.
run() {
    as "$1" timeout 120 "$program" /Q "/S$base/writers.bas" /X "$2" "$3" "$base/in.quf" >"$base/out" 2>&1 || true
}
cr 'Sub Main()' \
    '    Dim stem As String, source As String' \
    '    stem = GetParam(1) & "/" & GetParam(2): source = GetParam(3)' \
    '    Dim wf As New WriteFile, s As New ChannelsCollection, f As New Filter' \
    '    wf.OutputType = wfQUF' \
    '    wf.Channels.AddFile source' \
    '    wf.Output = stem & "-writefile.quf"' \
    '    Debug.Print "writefile " & wf.Run()' \
    '    s.Init' \
    '    s.AddFile source' \
    '    Debug.Print "ascii " & Application.SaveChannelsToASCII(s, stem & "-ascii.txt", False)' \
    '    f.Channels.AddFile source' \
    '    f.Output = stem & "-filter.quf"' \
    '    Debug.Print "filter " & f.Run()' \
    '    Open stem & "-output.txt" For Output As #1' \
    '    Print #1, "new"' \
    '    Close #1' \
    '    Debug.Print "output True"' \
    'End Sub' >"$base/writers.bas"
writers=(writefile ascii filter output)
file_of() { case "$1" in ascii | output) echo "$2-$1.txt" ;; *) echo "$2-$1.quf" ;; esac; }
answer() { sed -n "s/^$1 //p" "$base/out" | tr -d '\r' | head -n 1; }
# prepare FOLDER STEM MODE [ACL]: alice's "old" file for each writer.
prepare() {
    for w in "${writers[@]}"; do
        local file
        file="$(file_of "$w" "$1/$2")"
        echo old >"$file"
        chown "$alice:$lab" "$file"
        chmod "$3" "$file"
        [ -z "${4:-}" ] || setfacl -m "$4" "$file"
    done
}

mkdir "$base/lab"
chgrp "$lab" "$base/lab"
chmod 2775 "$base/lab"
echo "$bob rewrites $alice's shared files in the setgid folder $lab 2775:"
printf '  %-26s %-10s %-6s %-5s %s\n' file writer answer mode "access list after"
# A row: its stem, the mode and the entry alice gave it.
rows=(
    "reader 0660 u:$carol:r"
    "crew 0640 g:$crew:rw"
    "bobonly 0644 u:$bob:rw"
)
for row in "${rows[@]}"; do
    read -r stem mode entry <<<"$row"
    prepare "$base/lab" "$stem" "$mode" "$entry"
    declare -A before=()
    for w in "${writers[@]}"; do before[$w]="$(getfacl -c -p "$(file_of "$w" "$base/lab/$stem")")"; done
    run "$bob" "$base/lab" "$stem"
    for w in "${writers[@]}"; do
        file="$(file_of "$w" "$base/lab/$stem")"
        said="$(answer "$w")"
        after="$(getfacl -c -p "$file")"
        printf '  %-26s %-10s %-6s %-5s %s\n' "$stem ($mode $entry)" "$w" "$said" "$(stat -c %a "$file")" \
            "$(tr '\n' ' ' <<<"$after")"
        [ "$said" = True ] || fail "$stem, $w: answered '$said': $(cat "$base/out")"
        grep -qvx old "$file" || fail "$stem, $w: not written"
        [ "$after" = "${before[$w]}" ] || fail "$stem, $w: the access list changed: ${before[$w]} -> $after"
        [ "$(stat -c '%U %G' "$file")" = "$bob $lab" ] || fail "$stem, $w: owner and group $(stat -c '%U %G' "$file")"
        grep -qF "$file" <<<"$(grep -F "now belongs to $bob, not to $alice as before" "$base/out")" ||
            fail "$stem, $w: no word that the file is now $bob's: $(cat "$base/out")"
    done
    unset before
done
for w in "${writers[@]}"; do
    file="$(file_of "$w" "$base/lab/reader")"
    as "$carol" cat "$file" >/dev/null 2>&1 || fail "reader, $w: $carol can no longer read it"
    file="$(file_of "$w" "$base/lab/bobonly")"
    getfacl -c -p "$file" | grep -qx 'group::r--' || fail "bobonly, $w: the group may now write it"
done
echo "  $carol still reads every rewritten file; the bob-only files give the group no write"

echo "The same writers on a share that refuses every change of mode (nochmod):"
mkdir -m 0755 "$base/backing"
status=0
share_mount "$base/backing" "$base/share" nochmod || status=$?
if [ "$status" -ne 0 ]; then
    echo "  the share: $(share_mount "$base/backing" "$base/share" nochmod 2>&1 || true)"
else
    mkdir "$base/backing/lab"
    chgrp "$lab" "$base/backing/lab"
    chmod 2775 "$base/backing/lab"
    printf '  %-10s %-10s %-6s %s\n' file writer mode said
    for mode in 0664 0660; do
        prepare "$base/backing/lab" "m$mode" "$mode"
        run "$bob" "$base/share/lab" "m$mode"
        for w in "${writers[@]}"; do
            file="$(file_of "$w" "$base/share/lab/m$mode")"
            got="$(stat -c %a "$file")"
            said="$(answer "$w")"
            [ "$said" = True ] || fail "share, $mode, $w: answered '$said': $(cat "$base/out")"
            grep -qvx old "$file" || fail "share, $mode, $w: not written"
            words="-"
            if [ "$got" != "${mode#0}" ]; then
                words="$(grep -F "$file" "$base/out" | grep -o "has the mode [0-7]*, not $mode as before: the file system refused the change\|its mode is now [0-7]*, not $mode as before: the file system refused the change" | head -n 1 || true)"
                [ -n "$words" ] || fail "share, $mode, $w: mode $got, not $mode, and nothing said: $(cat "$base/out")"
            fi
            # The lab's own mode, 0664 under its umask, comes through whole.
            [ "$mode" = 0660 ] || [ "$got" = 664 ] || fail "share, $mode, $w: mode $got"
            printf '  %-10s %-10s %-6s %s\n' "$mode" "$w" "$got" "$words"
        done
    done
    # A script's Open For Output makes its temporary with the old mode.
    [ "$(stat -c %a "$base/backing/lab/m0660-output.txt")" = 660 ] || fail "share: Open For Output lost 0660"
fi

exit_with_failures
echo "access lists as accounts: ok"
